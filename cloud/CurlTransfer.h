#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <QUrl>


class QSocketNotifier;

// The handles a chain of requests keeps between them: the multi handle holds the connection
// cache, so the next request to the same server goes out on the open connection. It holds no Qt
// object, so the runs of a worker thread that is started again for each request can pass it on;
// one thread uses it at a time.
class CurlLink
{
    Q_DISABLE_COPY_MOVE(CurlLink)
public:
    CurlLink() = default;
    ~CurlLink() { close(); }
    bool isOpen() const { return m_multi != nullptr; }
    void close();

private:
    friend class CurlTransfer;
    friend struct CurlCallbacks;
    void *m_multi = nullptr; // CURLM
    void *m_easy = nullptr;  // CURL
};

// One HTTP(S) request on libcurl, driven by the event loop of the thread that makes it (socket
// notifiers and a timer), so each body piece goes from the socket straight to the reader's sink
// in that thread: a slow sink holds the socket back (TCP flow control) rather than growing
// memory.
//
// TLS 1.2 or later, verified against the system store plus the configured CA file; redirects are
// never followed; a server silent for the cloud transfer timeout ends it with TimeoutError; TLS
// sessions are shared by every transfer of the program.
//
// Like a network reply: readyRead for each piece of the body, errorOccurred before finished
// when it failed. finished comes once, from the event loop; abort() ends it at once without
// any further signal.
class CurlTransfer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CurlTransfer)
public:
    enum Error {
        NoError,
        ConnectError,
        TlsError,
        TimeoutError,
        ProtocolError,
        ClosedError,
        AbortedError,
        SourceError,
        RefusedError, // the head or the sink said no
    };
    Q_ENUM(Error)
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // A request body: prefix, then fileLength bytes of the file from fileOffset, then suffix.
    struct Body
    {
        QByteArray prefix;
        QString filePath;
        qint64 fileOffset = 0;
        qint64 fileLength = 0;
        QByteArray suffix;
        qint64 size() const { return prefix.size() + fileLength + suffix.size(); }
    };

    static constexpr qint64 kMaxHead = 64 * 1024;

    explicit CurlTransfer(QObject *parent = nullptr);
    ~CurlTransfer() override;

    void get(const QUrl &url, const Headers &headers);
    // With a link, its connection is used again and left open in it for the next request.
    void send(const QByteArray &method, const QUrl &url, const Headers &headers, const Body &body,
              CurlLink *link = nullptr);

    int statusCode() const { return m_status; } // 0 until the final head is in
    // Inside readyRead: the piece of the body that has come, without a copy. It is valid only
    // until the slot returns, so a reader takes it there or refuses it.
    QByteArray piece() const { return QByteArray::fromRawData(m_piece, int(m_pieceSize)); }
    // Ends the transfer from inside readyRead (errorOccurred with RefusedError follows).
    void refuse() { m_refused = true; }
    QByteArray rawHeader(const QByteArray &name) const; // case-insensitive, first of its name
    Error error() const { return m_error; }
    bool isRunning() const { return m_running; }
    void abort();

Q_SIGNALS:
    // Each piece of the body, from inside the transfer: connect it directly.
    void readyRead();
    // Before finished, when the transfer failed.
    void errorOccurred(CurlTransfer::Error error);
    void finished();

private:
    struct Watch
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    void begin(const QByteArray &method, const QUrl &url, const Headers &headers, const Body *body, CurlLink *link);
    void fail(Error error);
    void detach();
    void act(int fd, int flags);
    void watch(int fd, int what);
    void checkDone();
    void dropWatches();
    void touch() { m_activity.start(); }

    friend struct CurlCallbacks;

    CurlLink m_own;
    CurlLink *m_link = &m_own;
    void *m_headerList = nullptr; // curl_slist
    QHash<int, Watch> m_watches;
    QTimer m_curlTimer;
    QTimer m_idle;
    QElapsedTimer m_activity;
    int m_timeoutMs = 0;
    QByteArray m_caFile;

    Body m_body;
    QFile m_source;
    qint64 m_bodyAt = 0;
    bool m_sourceFailed = false;

    int m_status = 0;
    Headers m_headers;
    qint64 m_headBytes = 0;
    bool m_headDone = false;
    const char *m_piece = nullptr;
    qint64 m_pieceSize = 0;
    bool m_refused = false;
    bool m_headTooLarge = false;
    bool m_running = false;
    bool m_inCurl = false;
    Error m_error = NoError;
};
