/*
 * Sends files and folders over TCP, or receives them into a folder; in both directions this side
 * opens the connection. The stream is a row of items, each a text header with a hex length in
 * front, and a file's header is followed by its raw content. For sending, addTree() flattens the
 * paths into pieces which a SendSession pushes out as the socket drains; a RecvSession parses the
 * same format and rebuilds the tree. Each session belongs to the BoardTcp, reports its outcome
 * once through the owner's signals and then deletes itself.
 */
#include "sim/board/BoardTcp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTcpSocket>
#include <QTextCodec>

namespace
{

// Looked up once and kept; Qt owns the codec. Names travel in this encoding, so lengths in headers
// count encoded bytes and not characters.
QTextCodec *gbk()
{
    static QTextCodec *c = QTextCodec::codecForName("GBK");
    return c;
}

constexpr qint64 kChunk = 512 * 1024;

// One piece of what is to be sent: header bytes, or the content of a file.
struct Piece {
    // Used when file is empty; otherwise the content comes from the file.
    QByteArray bytes;
    QString file;
    // The length announced in the file's header. Reading stops there, so a file that grows
    // meanwhile does not spill into the next item.
    qint64 size = 0;
};

// Runs one outgoing connection. The socket's signals drive pump(), which takes its bytes from
// nextBytes().
class SendSession final : public QObject
{
public:
    SendSession(BoardTcp *owner, QList<Piece> pieces, bool bytePerWrite)
        : QObject(owner), m_owner(owner), m_pieces(std::move(pieces)), m_slow(bytePerWrite)
    {
    }

    void start(const QHostAddress &local, const QString &host, quint16 port)
    {
        m_socket = new QTcpSocket(this);
        // Binding must come before connecting; port 0 lets the system pick one. A null address
        // leaves the source address to the system too.
        if (!local.isNull())
            m_socket->bind(local, 0);
        if (m_slow)
            m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); // each byte its own segment
        connect(m_socket, &QTcpSocket::connected, this, [this] { pump(); });
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { pump(); });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] {
            end(m_done ? "sent" : "failed", m_done ? QString::number(m_total) : QStringLiteral("peer closed"));
        });
        // A refused connection emits no disconnected signal, so it has to end here. Errors
        // reported while still connected are left to the other handlers.
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                end(m_done ? "sent" : "failed", m_done ? QString::number(m_total) : m_socket->errorString());
        });
        // Unbuffered: content goes from the read buffer straight into the kernel and Qt keeps only
        // what the kernel did not take. The one-byte mode stays buffered: it waits for every byte.
        m_socket->connectToHost(host, port,
                                m_slow ? QIODevice::ReadWrite : QIODevice::ReadWrite | QIODevice::Unbuffered);
    }

private:
    void pump()
    {
        if (m_ended || m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        // Written only while Qt holds nothing: Qt signals bytesWritten only for what it kept, so the
        // loop goes on by itself while the kernel takes whole pieces, and in flight stays bounded by
        // the kernel's buffer plus one piece.
        while (m_socket->bytesToWrite() == 0) {
            // Fetches new bytes only when the current ones are used up, since nextBytes()
            // overwrites the buffer that m_data points into.
            if (m_off >= m_len && !nextBytes())
                break;
            // One-byte mode writes a single byte and leaves the loop; the bytesWritten signal for
            // it brings the next call.
            const qint64 n = m_slow ? 1 : m_len - m_off;
            if (m_socket->write(m_data + m_off, n) != n) {
                // An unbuffered write reports a broken connection only here.
                const QString why = m_socket->errorString();
                m_socket->abort();
                end("failed", why);
                return;
            }
            m_total += n;
            m_off += n;
            if (m_slow)
                break;
        }
        if (m_off >= m_len && m_pieces.isEmpty() && !m_file && m_socket->bytesToWrite() == 0) {
            // Set before disconnecting, because the disconnected handler reads it to tell "sent"
            // from "failed" and may run inside the call below.
            m_done = true;
            m_socket->disconnectFromHost();
        }
    }

    // Makes the next run of bytes pending: a chunk of the open file if there is one, else the next
    // piece. A file piece is opened first, and the call then repeats itself to read from it. A
    // file of 1200000 bytes is handed out as 524288, 524288 and 151424 bytes.
    bool nextBytes()
    {
        if (m_file) {
            // One buffer for all content: the socket copies what it is given.
            if (m_chunk.size() < kChunk)
                m_chunk.resize(int(kChunk));
            const qint64 got = m_file->read(m_chunk.data(), qMin(kChunk, m_left));
            m_left -= qMax<qint64>(got, 0);
            if (got <= 0 || m_left == 0) {
                // The file can be closed with its last chunk still unsent, as those bytes are
                // already in m_chunk.
                delete m_file;
                m_file = nullptr;
            }
            setPending(m_chunk.constData(), qMax<qint64>(got, 0));
            return got > 0;
        }
        if (m_pieces.isEmpty())
            return false;
        Piece p = m_pieces.takeFirst();
        if (!p.file.isEmpty()) {
            m_file = new QFile(p.file);
            if (!m_file->open(QIODevice::ReadOnly)) {
                delete m_file;
                m_file = nullptr;
                return nextBytes();
            }
            m_left = p.size;
            return nextBytes() || true;
        }
        // Kept in a member because m_data points into it after the local piece is gone.
        m_header = p.bytes;
        setPending(m_header.constData(), m_header.size());
        return true;
    }

    void end(const char *what, const QString &detail)
    {
        if (m_ended)
            return;
        // An error and a disconnect can both arrive for one connection; the flag lets the first
        // one count. Deletion is deferred because this runs inside the socket's own signal
        // handlers.
        m_ended = true;
        Q_EMIT m_owner->finished(QString::fromLatin1(what), detail);
        Q_EMIT m_owner->sessionFinished(this, QString::fromLatin1(what), detail);
        deleteLater();
    }

    BoardTcp *m_owner;
    QList<Piece> m_pieces;
    bool m_slow;
    QTcpSocket *m_socket = nullptr;
    void setPending(const char *data, qint64 len)
    {
        m_data = data;
        m_len = len;
        m_off = 0;
    }

    QByteArray m_header;
    QByteArray m_chunk;
    // Points into m_header or m_chunk, so neither may change until m_off reaches m_len.
    const char *m_data = nullptr;
    qint64 m_len = 0;
    qint64 m_off = 0;
    QFile *m_file = nullptr;
    // Bytes of the open file still to be read, not those still to be sent.
    qint64 m_left = 0;
    // Counts headers as well as content; it is the detail reported with "sent".
    qint64 m_total = 0;
    bool m_done = false;
    bool m_ended = false;
};

// Runs one incoming transfer. While m_file is set the stream is file content, otherwise it is
// headers; m_stack holds the folders currently open.
class RecvSession final : public QObject
{
public:
    RecvSession(BoardTcp *owner, const QString &folder) : QObject(owner), m_owner(owner), m_root(folder)
    {
        QDir().mkpath(folder);
    }

    void start(const QHostAddress &local, const QString &host, quint16 port)
    {
        m_socket = new QTcpSocket(this);
        if (!local.isNull())
            m_socket->bind(local, 0);
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { onData(); });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] {
            // The last bytes may still sit in the socket when the peer closes, so they are parsed
            // before the outcome is decided.
            onData();
            end(m_complete ? "received" : "failed", m_complete ? m_root : QStringLiteral("closed early"));
        });
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                end(m_complete ? "received" : "failed", m_complete ? m_root : m_socket->errorString());
        });
        m_socket->connectToHost(host, port);
    }

private:
    // With folders a and b open this is root/a/b.
    QString here() const
    {
        return m_stack.isEmpty() ? m_root : m_root + QLatin1Char('/') + m_stack.join(QLatin1Char('/'));
    }

    // Works through whatever has arrived and returns when it needs more; all state is in members,
    // so the next call resumes at that point. Content already in m_buf came in behind a header and
    // must be written before more is taken from the socket, or the file's bytes would be out of
    // order.
    void onData()
    {
        // Consumed bytes are only counted; the buffer is cut once per read, not once per item.
        if (m_pos > 0) {
            m_buf.remove(0, m_pos);
            m_pos = 0;
        }
        for (;;) {
            const int avail = m_buf.size() - m_pos;
            if (m_file && avail == 0) {
                // File content straight from the socket: asking for all it holds (when that is all
                // this file's) hands over the block it read into rather than a copy.
                const qint64 n = qMin<qint64>(m_left, m_socket->bytesAvailable());
                if (n <= 0)
                    return;
                const QByteArray piece = m_socket->read(n);
                if (piece.isEmpty())
                    return;
                const qint64 got = piece.size();
                m_file->write(piece);
                m_left -= got;
                if (m_left == 0) {
                    delete m_file;
                    m_file = nullptr;
                }
                continue;
            }
            // Four hex digits can state at most 65535, so with fewer bytes than this an item may
            // be cut short and more are fetched first.
            if (!m_file && avail < 4 + 65535 && m_socket->bytesAvailable() > 0) {
                // Headers: take what has come, in bounded pieces.
                if (m_pos > 0) {
                    m_buf.remove(0, m_pos);
                    m_pos = 0;
                }
                m_buf.append(m_socket->read(qMin<qint64>(m_socket->bytesAvailable(), 65536)));
                continue;
            }
            if (m_file) {
                const qint64 n = qMin<qint64>(m_left, avail);
                if (n == 0)
                    return;
                m_file->write(m_buf.constData() + m_pos, n);
                m_pos += int(n);
                m_left -= n;
                if (m_left == 0) {
                    delete m_file;
                    m_file = nullptr;
                }
                continue;
            }
            if (avail < 4)
                return;
            bool ok = false;
            // The length is hex and includes its own four digits, so an item of 17 bytes starts
            // with "0011". Below 5 there would be no text at all.
            const int len = QByteArray(m_buf.constData() + m_pos, 4).toInt(&ok, 16);
            if (!ok || len < 5) {
                fail(QStringLiteral("bad header"));
                return;
            }
            // m_pos has not moved yet, so the header is read again from its start when more has
            // come.
            if (avail < len)
                return;
            const QStringList f = gbk()->toUnicode(m_buf.constData() + m_pos + 4, len - 4).split(QLatin1Char(':'));
            m_pos += len;
            // The text begins and ends with a colon, which gives an empty first and last field
            // around name, size and type. A name containing a colon makes more fields and is
            // refused.
            if (f.size() != 5) {
                fail(QStringLiteral("bad header"));
                return;
            }
            const QString name = f.at(1);
            const qint64 size = f.at(2).toLongLong(&ok, 16);
            const int type = f.at(3).toInt(nullptr, 16);
            // A name must be a single path component, so that an item lands directly in the folder
            // currently open.
            const bool plain = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
                               !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
            if (type == 1) {
                if (!ok || size < 0 || !plain) {
                    fail(QStringLiteral("bad file item"));
                    return;
                }
                m_file = new QFile(here() + QLatin1Char('/') + name);
                m_file->open(QIODevice::WriteOnly | QIODevice::Truncate);
                m_left = size;
                // No content follows an empty file. Left open, it would stall the loop, which
                // returns when no content bytes can be taken.
                if (size == 0) {
                    delete m_file;
                    m_file = nullptr;
                }
            } else if (type == 2) {
                if (!plain) {
                    fail(QStringLiteral("bad folder item"));
                    return;
                }
                m_stack.append(name);
                QDir().mkpath(here());
            } else if (type == 3) {
                if (!m_stack.isEmpty())
                    m_stack.removeLast();
                // For folder a holding folder b the items are open a, open b, close, close: the
                // second close empties the stack and ends the transfer. After loose files the
                // stack is already empty, so a single close does it.
                if (m_stack.isEmpty()) {
                    // The list or the top folder is complete: the receiver closes.
                    m_complete = true;
                    m_socket->disconnectFromHost();
                    return;
                }
            }
        }
    }

    void fail(const QString &why)
    {
        m_socket->abort();
        end("failed", why);
    }

    void end(const char *what, const QString &detail)
    {
        if (m_ended)
            return;
        m_ended = true;
        // Closes a file that was cut off midway; what had been written of it stays on disk.
        delete m_file;
        m_file = nullptr;
        Q_EMIT m_owner->finished(QString::fromLatin1(what), detail);
        Q_EMIT m_owner->sessionFinished(this, QString::fromLatin1(what), detail);
        deleteLater();
    }

    BoardTcp *m_owner;
    QString m_root;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_buf;
    // Start of the unparsed bytes in m_buf.
    int m_pos = 0;
    QStringList m_stack;
    QFile *m_file = nullptr;
    qint64 m_left = 0;
    bool m_complete = false;
    bool m_ended = false;
};

// Appends one path depth first. Folder a with a 3-byte file x becomes: open a, header of x,
// content of x, close. Entries come in name order, hidden ones included, and an empty file gets
// its header alone.
void addTree(QList<Piece> &out, const QFileInfo &fi)
{
    if (fi.isDir()) {
        out.append({BoardTcp::header(fi.fileName(), 0, 2), QString(), 0});
        const QFileInfoList entries =
            QDir(fi.filePath())
                .entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo &e : entries)
            addTree(out, e);
        out.append({BoardTcp::header(QStringLiteral("."), 0, 3), QString(), 0});
    } else {
        out.append({BoardTcp::header(fi.fileName(), fi.size(), 1), QString(), 0});
        if (fi.size() > 0)
            out.append({QByteArray(), fi.filePath(), fi.size()});
    }
}

} // namespace

BoardTcp::BoardTcp(const QHostAddress &localAddress, const QString &storage, QObject *parent)
    : QObject(parent), m_local(localAddress), m_storage(storage)
{
}

// Name a.txt, size 300 and type 1 give ":a.txt:12c:1:", which is 13 bytes; with the four length
// digits that is 17, so the result is "0011:a.txt:12c:1:". The encoded text must stay within 65531
// bytes for the length to fit four digits.
QByteArray BoardTcp::header(const QString &name, qint64 size, int type)
{
    const QByteArray text =
        gbk()->fromUnicode(QStringLiteral(":%1:%2:%3:").arg(name).arg(size, 0, 16).arg(type, 0, 16));
    return QByteArray::number(text.size() + 4, 16).rightJustified(4, '0') + text;
}

// Relative paths are taken from the storage folder. The returned session is the same object that
// sessionFinished carries, so a caller can match the two; it deletes itself after that signal, so
// the pointer must not be used later.
QObject *BoardTcp::sendItems(const QString &host, quint16 port, const QStringList &paths, bool bytePerWrite)
{
    QList<Piece> pieces;
    bool files = false;
    for (const QString &p : paths) {
        const QFileInfo fi(QDir(m_storage).filePath(p));
        files = files || !fi.isDir();
        addTree(pieces, fi);
    }
    // A folder brings its own closing item, but loose files have none, so one is added to tell the
    // receiver that the list is complete.
    if (files)
        pieces.append({header(QStringLiteral("."), 0, 3), QString(), 0});
    auto *s = new SendSession(this, pieces, bytePerWrite);
    s->start(m_local, host, port);
    return s;
}

void BoardTcp::sendRaw(const QString &host, quint16 port, const QByteArray &bytes, bool bytePerWrite)
{
    // A single piece without a file: the bytes go out exactly as given, with no header added.
    auto *s = new SendSession(this, {{bytes, QString(), 0}}, bytePerWrite);
    s->start(m_local, host, port);
}

// The folder is taken relative to the storage and created before connecting. As with sendItems(),
// the result serves to match the later sessionFinished.
QObject *BoardTcp::receiveInto(const QString &host, quint16 port, const QString &folder)
{
    auto *s = new RecvSession(this, QDir(m_storage).filePath(folder));
    s->start(m_local, host, port);
    return s;
}
