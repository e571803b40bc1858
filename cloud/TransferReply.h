#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <QUrl>

class QFile;
class QSocketNotifier;
typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

// A connection that can outlive the reply that opened it, so the next request of a chain goes
// out on it without a new handshake. It holds no Qt object, so the runs of a worker thread that
// is started again for each request can pass it on; one thread uses it at a time.
class TransferLink
{
    Q_DISABLE_COPY_MOVE(TransferLink)
public:
    TransferLink() = default;
    ~TransferLink() { close(); }
    bool isOpen() const { return m_fd >= 0; }
    void close();

private:
    friend class TransferReply;
    int m_fd = -1;
    SSL_CTX *m_ctx = nullptr;
    SSL *m_ssl = nullptr;
    void *m_socket = nullptr; // the TLS layer's view of the socket
    QByteArray m_endpoint;    // scheme://host:port it is connected to
};

// One request over HTTP/1.1, driven by the event loop of the thread that makes it: a GET on a
// connection of its own, or a request whose body is streamed from a file between two byte runs,
// optionally on a kept link. The body is decrypted straight into the reader's buffer: no copy through a socket
// buffer and no hand-off to another thread, so a download moves each byte as few times as curl
// does; and since only the reading thread takes data from the kernel, a slow disk holds it back
// there (TCP flow control) rather than in memory.
//
// TLS (1.2 or later) is verified against the system store plus the configured CA file, with the
// host name or address of the URL; redirects are never followed; a server that stays silent for
// the cloud transfer timeout ends the reply with TimeoutError.
//
// Like QNetworkReply: errorOccurred is followed by finished; body bytes that came before an
// error stay readable; abort() ends it at once without any further signal.
class TransferReply final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransferReply)
public:
    enum Error { NoError, ConnectError, TlsError, TimeoutError, ProtocolError, ClosedError, AbortedError, SourceError };
    Q_ENUM(Error)
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // A body sent as prefix, then fileLength bytes of the file from fileOffset, then suffix.
    struct Body
    {
        QByteArray prefix;
        QString filePath;
        qint64 fileOffset = 0;
        qint64 fileLength = 0;
        QByteArray suffix;
    };

    // Both start once control is back in the event loop, so signals connected right after reach.
    TransferReply(const QUrl &url, const Headers &headers, QObject *parent = nullptr);
    // With a link, an open connection to the same server is used again and one the server keeps
    // open is left in it for the next request; without, the connection closes with the reply.
    TransferReply(const QByteArray &method, const QUrl &url, const Headers &headers, const Body &body,
                  TransferLink *link, QObject *parent = nullptr);
    ~TransferReply() override;

    int statusCode() const { return m_status; } // 0 until the head has come
    QByteArray rawHeader(const QByteArray &name) const; // case-insensitive, first of its name
    // Body bytes that can be read now without waiting.
    qint64 bytesAvailable() const;
    // Up to maxSize body bytes; 0 when none are there yet, -1 once the body is over.
    qint64 read(char *data, qint64 maxSize);
    QByteArray readAll();
    Error error() const { return m_error; }
    bool isRunning() const { return !m_ended; }
    void abort();

Q_SIGNALS:
    void readyRead();
    void finished();
    void errorOccurred(TransferReply::Error error);

private:
    enum class Phase { Idle, Connecting, Handshake, SendHead, ReadHead, Body };
    enum class Io { Done, Wait, End, Error }; // Wait: the socket would block

    void start();
    bool openSocket();
    bool reuseLink();
    bool rewindRequest();
    bool retryFresh();
    bool nextBodyPiece();
    void dropNotifiers();
    void pump();
    void watch(bool read, bool write);
    Io rawRead(char *data, qint64 maxSize, qint64 *got);
    Io rawWrite(const char *data, qint64 size, qint64 *put);
    Io tlsResult(int n, qint64 *count, bool reading);
    bool parseHead(qint64 headEnd);
    bool decodeChunks();
    qint64 readBody(char *data, qint64 maxSize);
    void bodyEnded();
    void touch() { m_activity.start(); }
    void fail(Error error);
    void finish();
    void finishLater();
    void announceLater();
    void closeConnection();

    QUrl m_url;
    QByteArray m_method = "GET";
    Headers m_requestHeaders;
    Body m_body;
    QFile *m_source = nullptr;
    qint64 m_sourceLeft = 0;
    int m_bodyStep = 0; // 0 file, 1 suffix, 2 sent
    bool m_tls = false;
    TransferLink m_own;
    TransferLink *m_link = &m_own;
    bool m_reused = false;   // the request went out on a kept connection
    bool m_retried = false;
    bool m_http11 = false;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    Phase m_phase = Phase::Idle;
    bool m_wantWrite = false; // the TLS layer waits for the socket to take data
    QTimer m_idle;
    QElapsedTimer m_activity;
    int m_timeoutMs = 0;

    QByteArray m_head;     // the request head and the body's prefix
    QByteArray m_endpoint;
    QByteArray m_out;      // what goes out next, sent from m_outAt
    qint64 m_outAt = 0;
    QByteArray m_in;       // head bytes, then body bytes read past the head (from m_inAt)
    qint64 m_inAt = 0;
    int m_status = 0;
    Headers m_headers;
    qint64 m_left = -1;    // body bytes still to come; -1 = until the server closes
    bool m_chunked = false;
    qint64 m_chunkLeft = 0;
    int m_chunkStep = 0;   // 0 size line, 1 data, 2 CRLF after data, 3 trailer
    QByteArray m_decoded;  // a chunked body, decoded
    bool m_eof = false;    // the server has closed
    bool m_bodyDone = false;
    bool m_ended = false;
    bool m_finishQueued = false;
    bool m_announceQueued = false;
    Error m_error = NoError;
};
