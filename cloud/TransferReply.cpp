#include "cloud/TransferReply.h"

#include "core/CloudSettings.h"

#include <QFile>
#include <QHostAddress>
#include <QSocketNotifier>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr qint64 kMaxHead = 64 * 1024;
constexpr int kRawPiece = 64 * 1024;
constexpr int kBodyPiece = 256 * 1024;

bool wouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

// The TLS layer's socket: writes with MSG_NOSIGNAL, so a server that closes in the middle of a
// request gives an error rather than a SIGPIPE that would end the program; and it remembers the
// end of the stream, which OpenSSL asks about when a read returns nothing.
struct BioSocket
{
    int fd = -1;
    bool eof = false;
};

int bioWrite(BIO *bio, const char *data, int size)
{
    auto *s = static_cast<BioSocket *>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const ssize_t n = ::send(s->fd, data, size_t(size), MSG_NOSIGNAL);
    if (n < 0 && wouldBlock())
        BIO_set_retry_write(bio);
    return int(n);
}

int bioRead(BIO *bio, char *data, int size)
{
    auto *s = static_cast<BioSocket *>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const ssize_t n = ::recv(s->fd, data, size_t(size), 0);
    if (n < 0 && wouldBlock())
        BIO_set_retry_read(bio);
    if (n == 0)
        s->eof = true;
    return int(n);
}

long bioCtrl(BIO *bio, int cmd, long, void *)
{
    if (cmd == BIO_CTRL_FLUSH)
        return 1;
    if (cmd == BIO_CTRL_EOF)
        return static_cast<BioSocket *>(BIO_get_data(bio))->eof ? 1 : 0;
    return 0;
}

int bioCreate(BIO *bio)
{
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD *socketMethod()
{
    static BIO_METHOD *const method = [] {
        BIO_METHOD *m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "transfer socket");
        BIO_meth_set_write(m, bioWrite);
        BIO_meth_set_read(m, bioRead);
        BIO_meth_set_ctrl(m, bioCtrl);
        BIO_meth_set_create(m, bioCreate);
        return m;
    }();
    return method;
}

// One client context per CA file for the whole program: making one loads the trust store and
// costs far more than a handshake. It also keeps the last session each server gave, so the next
// connection to it resumes without a new certificate exchange. Keyed by scheme, host and port;
// a change of the CA file drops them all.
std::mutex g_tlsMutex;
SSL_CTX *g_context = nullptr;
QString g_contextCa;
std::map<QByteArray, SSL_SESSION *> g_sessions;

int endpointIndex()
{
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

void dropSessions()
{
    for (auto &entry : g_sessions)
        SSL_SESSION_free(entry.second);
    g_sessions.clear();
}

int keepSession(SSL *ssl, SSL_SESSION *session)
{
    const auto *endpoint = static_cast<const QByteArray *>(SSL_get_ex_data(ssl, endpointIndex()));
    if (!endpoint || endpoint->isEmpty())
        return 0;
    std::lock_guard<std::mutex> guard(g_tlsMutex);
    SSL_SESSION *&slot = g_sessions[*endpoint];
    if (slot)
        SSL_SESSION_free(slot);
    slot = session;
    return 1; // the reference is ours now
}

void resumeSession(SSL *ssl, const QByteArray &endpoint)
{
    std::lock_guard<std::mutex> guard(g_tlsMutex);
    const auto it = g_sessions.find(endpoint);
    if (it != g_sessions.end())
        SSL_set_session(ssl, it->second);
}

// A referenced context, released with SSL_CTX_free.
SSL_CTX *clientContext(const QString &caFile)
{
    std::lock_guard<std::mutex> guard(g_tlsMutex);
    if (!g_context || g_contextCa != caFile) {
        SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
        if (!ctx)
            return nullptr;
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_default_verify_paths(ctx);
        if (!caFile.isEmpty())
            SSL_CTX_load_verify_locations(ctx, QFile::encodeName(caFile).constData(), nullptr);
        SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
        SSL_CTX_sess_set_new_cb(ctx, keepSession);
        if (g_context)
            SSL_CTX_free(g_context);
        dropSessions();
        g_context = ctx;
        g_contextCa = caFile;
    }
    SSL_CTX_up_ref(g_context);
    return g_context;
}

} // namespace

TransferReply::TransferReply(const QUrl &url, const Headers &headers, QObject *parent)
    : TransferReply("GET", url, headers, Body(), nullptr, parent)
{
}

TransferReply::TransferReply(const QByteArray &method, const QUrl &url, const Headers &headers, const Body &body,
                             TransferLink *link, QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_method(method)
    , m_requestHeaders(headers)
    , m_body(body)
    , m_link(link ? link : &m_own)
{
    // Activity only stamps a clock; a coarse timer looks at it, so a busy connection costs no
    // timer restart per read.
    connect(&m_idle, &QTimer::timeout, this, [this] {
        if (m_activity.hasExpired(m_timeoutMs))
            fail(TimeoutError);
    });
    QMetaObject::invokeMethod(this, &TransferReply::start, Qt::QueuedConnection);
}

TransferReply::~TransferReply()
{
    dropNotifiers();
    if (!m_ended)
        m_link->close(); // in the middle of a request: the connection is of no further use
}

void TransferReply::start()
{
    if (m_ended)
        return;
    m_tls = m_url.scheme() == QLatin1String("https");
    if ((!m_tls && m_url.scheme() != QLatin1String("http")) || m_url.host().isEmpty()) {
        fail(ConnectError);
        return;
    }
    QByteArray target = m_url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    QByteArray host = m_url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (m_url.port() != -1)
        host += ':' + QByteArray::number(m_url.port());
    const bool hasBody = m_method != "GET";
    m_out = m_method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    // CR and LF would end a header line and let a value add lines of its own: they go.
    const auto oneLine = [](QByteArray text) { return text.replace('\r', QByteArray()).replace('\n', QByteArray()); };
    for (const auto &h : m_requestHeaders)
        m_out += oneLine(h.first) + ": " + oneLine(h.second) + "\r\n";
    if (hasBody) {
        const qint64 length = m_body.prefix.size() + m_body.fileLength + m_body.suffix.size();
        m_out += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    m_out += m_link == &m_own ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    m_out += m_body.prefix;
    m_head = m_out;
    if (m_body.fileLength > 0) {
        m_source = new QFile(m_body.filePath, this);
        if (!m_source->open(QIODevice::ReadOnly)) {
            fail(SourceError);
            return;
        }
    }
    if (!rewindRequest()) {
        fail(SourceError);
        return;
    }
    m_endpoint = (m_tls ? "https://" : "http://") + host;

    m_timeoutMs = CloudSettings::transferTimeoutMs();
    if (m_timeoutMs > 0)
        m_idle.start(qBound(10, m_timeoutMs / 10, 1000));
    touch();
    if (reuseLink()) {
        m_reused = true;
        m_phase = Phase::SendHead;
        watch(false, true);
        return;
    }
    m_link->close();
    if (!openSocket()) {
        fail(ConnectError);
        return;
    }
    m_link->m_endpoint = m_endpoint;
    m_phase = Phase::Connecting;
    watch(false, true);
}

// A kept connection to the same server is used when the server has neither closed it nor sent
// anything since the last answer.
bool TransferReply::reuseLink()
{
    if (!m_link->isOpen() || m_link->m_endpoint != m_endpoint)
        return false;
    pollfd p{m_link->m_fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, 0);
    return ready == 0 && !(m_link->m_ssl && SSL_pending(m_link->m_ssl) > 0);
}

// The request from its first byte: the head, then the body from the start of its file run.
bool TransferReply::rewindRequest()
{
    m_out = m_head;
    m_outAt = 0;
    m_bodyStep = m_method == "GET" ? 2 : 0;
    m_sourceLeft = m_body.fileLength;
    return !m_source || m_source->seek(m_body.fileOffset);
}

// A kept connection the server closed just as the request went out: the request goes again,
// once, on a new connection, as nothing of an answer has come.
bool TransferReply::retryFresh()
{
    if (!m_reused || m_retried || m_status != 0)
        return false;
    m_retried = true;
    m_reused = false;
    dropNotifiers();
    m_link->close();
    if (!rewindRequest() || !openSocket())
        return false;
    m_link->m_endpoint = m_endpoint;
    m_phase = Phase::Connecting;
    watch(false, true);
    return true;
}

// Moves the next piece of the body into the send buffer; false when the file cannot be read.
bool TransferReply::nextBodyPiece()
{
    m_out.resize(0); // keeps a reserved buffer
    m_outAt = 0;
    if (m_bodyStep == 0 && m_sourceLeft > 0) {
        const int n = int(qMin<qint64>(m_sourceLeft, kBodyPiece));
        if (m_out.capacity() < kBodyPiece)
            m_out.reserve(kBodyPiece); // kept from piece to piece
        m_out.resize(n);
        if (m_source->read(m_out.data(), n) != n)
            return false;
        m_sourceLeft -= n;
        if (m_sourceLeft == 0)
            m_bodyStep = 1;
        return true;
    }
    if (m_bodyStep <= 1) {
        m_out.append(m_body.suffix);
        m_bodyStep = 2;
    }
    return true;
}

bool TransferReply::openSocket()
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const QByteArray port = QByteArray::number(m_url.port(m_tls ? 443 : 80));
    if (getaddrinfo(m_url.host().toUtf8().constData(), port.constData(), &hints, &found) != 0)
        return false;
    // IPv4 first: a name that also has an IPv6 address often serves on IPv4 alone.
    for (int pass = 0; pass < 2 && m_link->m_fd < 0; ++pass) {
        for (addrinfo *a = found; a && m_link->m_fd < 0; a = a->ai_next) {
            if ((pass == 0) != (a->ai_family == AF_INET))
                continue;
            const int fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                continue;
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0 || errno == EINPROGRESS)
                m_link->m_fd = fd;
            else
                ::close(fd);
        }
    }
    freeaddrinfo(found);
    return m_link->m_fd >= 0;
}

void TransferReply::watch(bool read, bool write)
{
    if (m_link->m_fd < 0)
        return;
    if (!m_readNotifier) {
        m_readNotifier = new QSocketNotifier(qintptr(m_link->m_fd), QSocketNotifier::Read, this);
        m_writeNotifier = new QSocketNotifier(qintptr(m_link->m_fd), QSocketNotifier::Write, this);
        connect(m_readNotifier, &QSocketNotifier::activated, this, &TransferReply::pump);
        connect(m_writeNotifier, &QSocketNotifier::activated, this, &TransferReply::pump);
    }
    m_readNotifier->setEnabled(read);
    m_writeNotifier->setEnabled(write);
}

TransferReply::Io TransferReply::rawRead(char *data, qint64 maxSize, qint64 *got)
{
    *got = 0;
    const int size = int(qMin<qint64>(maxSize, 1 << 30));
    if (!m_link->m_ssl) {
        const ssize_t n = ::recv(m_link->m_fd, data, size_t(size), 0);
        if (n > 0) {
            *got = n;
            return Io::Done;
        }
        if (n == 0)
            return Io::End;
        m_wantWrite = false;
        return wouldBlock() ? Io::Wait : Io::Error;
    }
    ERR_clear_error();
    return tlsResult(SSL_read(m_link->m_ssl, data, size), got, true);
}

// What an SSL_read or SSL_write returned, and which way the socket must be watched for a retry.
TransferReply::Io TransferReply::tlsResult(int n, qint64 *count, bool reading)
{
    if (n > 0) {
        *count = n;
        return Io::Done;
    }
    switch (SSL_get_error(m_link->m_ssl, n)) {
    case SSL_ERROR_WANT_READ:
        m_wantWrite = false;
        return Io::Wait;
    case SSL_ERROR_WANT_WRITE:
        m_wantWrite = true;
        return Io::Wait;
    case SSL_ERROR_ZERO_RETURN:
        return reading ? Io::End : Io::Error;
    default:
        // A close without TLS's own goodbye is the end of the stream all the same; the body's
        // length tells whether anything is missing.
        return reading && static_cast<BioSocket *>(BIO_get_data(SSL_get_rbio(m_link->m_ssl)))->eof ? Io::End
                                                                                                     : Io::Error;
    }
}

TransferReply::Io TransferReply::rawWrite(const char *data, qint64 size, qint64 *put)
{
    *put = 0;
    const int n0 = int(qMin<qint64>(size, 1 << 30));
    if (!m_link->m_ssl) {
        const ssize_t n = ::send(m_link->m_fd, data, size_t(n0), MSG_NOSIGNAL);
        if (n >= 0) {
            *put = n;
            return Io::Done;
        }
        m_wantWrite = true;
        return wouldBlock() ? Io::Wait : Io::Error;
    }
    ERR_clear_error();
    return tlsResult(SSL_write(m_link->m_ssl, data, n0), put, false);
}

void TransferReply::pump()
{
    while (!m_ended) {
        switch (m_phase) {
        case Phase::Idle:
            return;
        case Phase::Connecting: {
            int error = 0;
            socklen_t len = sizeof(error);
            if (getsockopt(m_link->m_fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) {
                fail(ConnectError);
                return;
            }
            touch();
            if (!m_tls) {
                m_phase = Phase::SendHead;
                continue;
            }
            m_link->m_ctx = clientContext(CloudSettings::caFile());
            if (!m_link->m_ctx) {
                fail(TlsError);
                return;
            }
            m_link->m_ssl = SSL_new(m_link->m_ctx);
            auto *bioSocket = new BioSocket;
            bioSocket->fd = m_link->m_fd;
            BIO *bio = BIO_new(socketMethod());
            if (!m_link->m_ssl || !bio) {
                delete bioSocket;
                BIO_free(bio);
                fail(TlsError);
                return;
            }
            BIO_set_data(bio, bioSocket);
            m_link->m_socket = bioSocket;
            SSL_set_bio(m_link->m_ssl, bio, bio);
            SSL_set_mode(m_link->m_ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
            const QString host = m_url.host();
            const QByteArray hostBytes = host.toUtf8();
            if (!QHostAddress(host).isNull()) {
                X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_link->m_ssl), hostBytes.constData());
            } else {
                SSL_set_tlsext_host_name(m_link->m_ssl, hostBytes.constData());
                SSL_set1_host(m_link->m_ssl, hostBytes.constData());
            }
            SSL_set_ex_data(m_link->m_ssl, endpointIndex(), &m_link->m_endpoint);
            resumeSession(m_link->m_ssl, m_link->m_endpoint);
            SSL_set_connect_state(m_link->m_ssl);
            m_phase = Phase::Handshake;
            continue;
        }
        case Phase::Handshake: {
            ERR_clear_error();
            const int r = SSL_do_handshake(m_link->m_ssl);
            if (r == 1) {
                touch();
                m_phase = Phase::SendHead;
                continue;
            }
            const int e = SSL_get_error(m_link->m_ssl, r);
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
                watch(e == SSL_ERROR_WANT_READ, e == SSL_ERROR_WANT_WRITE);
                return;
            }
            fail(TlsError); // also an untrusted or mismatched certificate: never overridden
            return;
        }
        case Phase::SendHead: {
            qint64 put = 0;
            const Io io = rawWrite(m_out.constData() + m_outAt, m_out.size() - m_outAt, &put);
            if (io == Io::Done) {
                touch();
                m_outAt += put;
                while (m_outAt == m_out.size()) {
                    if (m_bodyStep == 2) {
                        m_out.clear();
                        m_outAt = 0;
                        m_phase = Phase::ReadHead;
                        break;
                    }
                    if (!nextBodyPiece()) {
                        fail(SourceError);
                        return;
                    }
                }
                continue;
            }
            if (io == Io::Wait) {
                watch(!m_wantWrite, m_wantWrite);
                return;
            }
            if (retryFresh())
                return;
            fail(ConnectError);
            return;
        }
        case Phase::ReadHead: {
            const qint64 headEnd = m_in.indexOf("\r\n\r\n");
            if (headEnd + 4 > kMaxHead || (headEnd < 0 && m_in.size() > kMaxHead)) {
                fail(ProtocolError);
                return;
            }
            if (headEnd >= 0) {
                if (!parseHead(headEnd))
                    return;
                continue; // an interim head was dropped, or the body phase begins
            }
            const int at = m_in.size();
            m_in.resize(at + kRawPiece);
            qint64 got = 0;
            const Io io = rawRead(m_in.data() + at, kRawPiece, &got);
            m_in.resize(at + int(got));
            if (io == Io::Done) {
                touch();
                continue;
            }
            if (io == Io::Wait) {
                watch(!m_wantWrite, m_wantWrite);
                return;
            }
            if (m_in.isEmpty() && retryFresh())
                return;
            fail(io == Io::End ? ClosedError : ConnectError);
            return;
        }
        case Phase::Body:
            // The reader takes the bytes; until it has met a blocking socket, nothing is watched.
            watch(false, false);
            Q_EMIT readyRead();
            return;
        }
    }
}

bool TransferReply::parseHead(qint64 headEnd)
{
    const QList<QByteArray> lines = m_in.left(int(headEnd)).split('\n');
    m_in.remove(0, int(headEnd + 4));
    const QByteArray statusLine = lines.value(0).trimmed();
    const QList<QByteArray> words = statusLine.split(' ');
    bool ok = false;
    const int status = words.value(1).toInt(&ok);
    if (!statusLine.startsWith("HTTP/1.") || !ok || status < 100 || status > 999) {
        fail(ProtocolError);
        return false;
    }
    Headers headers;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray text = lines.at(i).trimmed();
        const int colon = text.indexOf(':');
        if (colon <= 0) {
            fail(ProtocolError);
            return false;
        }
        headers.append({text.left(colon).trimmed(), text.mid(colon + 1).trimmed()});
    }
    if (status < 200)
        return true; // an interim answer: the real head follows
    m_status = status;
    m_http11 = statusLine.startsWith("HTTP/1.1");
    m_headers = headers;
    m_inAt = 0;
    if (rawHeader("Transfer-Encoding").toLower().contains("chunked")) {
        m_chunked = true;
    } else if (status == 204 || status == 304) {
        m_left = 0;
    } else {
        const QByteArray length = rawHeader("Content-Length");
        m_left = length.isEmpty() ? -1 : length.toLongLong(&ok);
        if (!length.isEmpty() && (!ok || m_left < 0)) {
            fail(ProtocolError);
            return false;
        }
        if (m_left >= 0 && m_in.size() > m_left)
            m_in.truncate(int(m_left)); // nothing may follow a body on this connection
    }
    m_phase = Phase::Body;
    if (m_chunked && !decodeChunks()) {
        fail(ProtocolError);
        return false;
    }
    if (m_left == 0 || (m_chunked && m_bodyDone && m_decoded.isEmpty())) {
        bodyEnded();
        return false;
    }
    return true; // the body phase announces what is there and waits for the reader
}

bool TransferReply::decodeChunks()
{
    while (!m_bodyDone) {
        if (m_chunkStep == 1) {
            const qint64 n = qMin<qint64>(m_chunkLeft, m_in.size() - m_inAt);
            if (n <= 0)
                break;
            m_decoded.append(m_in.constData() + m_inAt, int(n));
            m_inAt += n;
            m_chunkLeft -= n;
            if (m_chunkLeft == 0)
                m_chunkStep = 2;
            continue;
        }
        const int eol = m_in.indexOf('\n', int(m_inAt));
        if (eol < 0) {
            if (m_in.size() - m_inAt > kMaxHead)
                return false;
            break;
        }
        const QByteArray line = m_in.mid(int(m_inAt), int(eol - m_inAt)).trimmed();
        m_inAt = eol + 1;
        if (m_chunkStep == 2) {
            if (!line.isEmpty())
                return false;
            m_chunkStep = 0;
        } else if (m_chunkStep == 0) {
            bool ok = false;
            m_chunkLeft = line.split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok || m_chunkLeft < 0)
                return false;
            m_chunkStep = m_chunkLeft == 0 ? 3 : 1;
        } else if (line.isEmpty()) { // the end of the trailer
            m_bodyDone = true;
        }
    }
    m_in.remove(0, int(m_inAt));
    m_inAt = 0;
    return true;
}

QByteArray TransferReply::rawHeader(const QByteArray &name) const
{
    for (const auto &h : m_headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

qint64 TransferReply::bytesAvailable() const
{
    if (m_phase != Phase::Body)
        return 0;
    if (m_chunked)
        return m_decoded.size();
    return (m_in.size() - m_inAt) + (m_link->m_ssl ? SSL_pending(m_link->m_ssl) : 0);
}

qint64 TransferReply::readBody(char *data, qint64 maxSize)
{
    qint64 total = 0;
    if (m_inAt < m_in.size()) { // read past the head
        const qint64 n = qMin<qint64>(maxSize, m_in.size() - m_inAt);
        memcpy(data, m_in.constData() + m_inAt, size_t(n));
        m_inAt += n;
        total = n;
        if (m_left > 0)
            m_left -= n;
        if (m_inAt == m_in.size()) {
            m_in.clear();
            m_inAt = 0;
        }
    }
    bool full = total == maxSize;
    while (!m_ended && !m_eof && m_left != 0 && !full) {
        qint64 want = maxSize - total;
        if (m_left > 0)
            want = qMin(want, m_left);
        qint64 got = 0;
        const Io io = rawRead(data + total, want, &got);
        if (io == Io::Done) {
            touch();
            total += got;
            if (m_left > 0)
                m_left -= got;
            full = total == maxSize;
            continue;
        }
        if (io == Io::Wait) {
            watch(!m_wantWrite, m_wantWrite);
            break;
        }
        m_eof = true;
        if (io == Io::Error) {
            QMetaObject::invokeMethod(this, [this] { fail(ConnectError); }, Qt::QueuedConnection);
            return total;
        }
    }
    if (m_left == 0 || (m_eof && m_left < 0))
        bodyEnded();
    else if (m_eof)
        QMetaObject::invokeMethod(this, [this] { fail(ClosedError); }, Qt::QueuedConnection);
    else if (full)
        announceLater(); // more may wait in the TLS layer, which the socket's signal won't show
    return total;
}

qint64 TransferReply::read(char *data, qint64 maxSize)
{
    if (m_phase != Phase::Body || maxSize <= 0)
        return m_ended ? -1 : 0;
    if (!m_chunked) {
        const qint64 n = readBody(data, maxSize);
        return n == 0 && (m_bodyDone || m_eof || m_ended) ? -1 : n;
    }
    // A chunked body: raw pieces are decoded until there is something to hand out. Every end
    // met here is reported from the event loop, never from inside the reader's call.
    while (m_decoded.isEmpty() && !m_bodyDone && !m_eof && !m_ended) {
        const int at = m_in.size();
        m_in.resize(at + kRawPiece);
        qint64 got = 0;
        const Io io = rawRead(m_in.data() + at, kRawPiece, &got);
        m_in.resize(at + int(got));
        if (io == Io::Wait) {
            watch(!m_wantWrite, m_wantWrite);
            break;
        }
        if (io != Io::Done) {
            m_eof = true;
            QMetaObject::invokeMethod(this, [this] { fail(ClosedError); }, Qt::QueuedConnection);
            break;
        }
        touch();
        if (!decodeChunks()) {
            m_eof = true;
            QMetaObject::invokeMethod(this, [this] { fail(ProtocolError); }, Qt::QueuedConnection);
            break;
        }
    }
    const qint64 n = qMin<qint64>(maxSize, m_decoded.size());
    if (n > 0) {
        memcpy(data, m_decoded.constData(), size_t(n));
        m_decoded.remove(0, int(n));
    }
    if (m_bodyDone && m_decoded.isEmpty()) {
        bodyEnded();
        return n > 0 ? n : -1;
    }
    if (n <= 0)
        return m_eof || m_ended ? -1 : 0;
    // The socket may not be watched now: the next announcement makes the reader come back.
    announceLater();
    return n;
}

QByteArray TransferReply::readAll()
{
    QByteArray out;
    char piece[16384];
    qint64 n = 0;
    while ((n = read(piece, sizeof(piece))) > 0)
        out.append(piece, int(n));
    return out;
}

void TransferReply::bodyEnded()
{
    m_bodyDone = true;
    finishLater();
}

void TransferReply::abort()
{
    if (!m_ended) {
        m_ended = true;
        m_error = AbortedError;
    }
    m_idle.stop();
    closeConnection();
}

// Called also from inside a notifier's own signal: a disabled notifier watches nothing more, so
// the descriptor can close at once, and it goes when control is back in the event loop.
void TransferReply::dropNotifiers()
{
    for (QSocketNotifier *n : {m_readNotifier, m_writeNotifier}) {
        if (n) {
            n->setEnabled(false);
            n->deleteLater();
        }
    }
    m_readNotifier = nullptr;
    m_writeNotifier = nullptr;
}

void TransferReply::closeConnection()
{
    dropNotifiers();
    m_link->close();
}

void TransferLink::close()
{
    if (m_ssl) {
        SSL_free(m_ssl); // and its socket layer
        m_ssl = nullptr;
    }
    delete static_cast<BioSocket *>(m_socket);
    m_socket = nullptr;
    if (m_ctx) {
        SSL_CTX_free(m_ctx);
        m_ctx = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_endpoint.clear();
}

void TransferReply::fail(Error error)
{
    if (m_ended)
        return;
    m_ended = true;
    m_error = error;
    m_idle.stop();
    closeConnection(); // what came is in m_in; nothing more is read
    Q_EMIT errorOccurred(error);
    Q_EMIT finished();
}

void TransferReply::finish()
{
    if (m_ended)
        return;
    m_ended = true;
    m_idle.stop();
    // A kept link stays open only where the server keeps it and the answer ended by its length.
    const bool keep = m_link != &m_own && m_http11 && m_bodyDone && (m_chunked || m_left == 0)
        && rawHeader("Connection").toLower() != "close";
    dropNotifiers();
    if (!keep)
        m_link->close();
    Q_EMIT finished();
}

// The end of the body was met inside a reader's loop: finished comes from the event loop, not
// from inside that loop.
void TransferReply::finishLater()
{
    if (m_finishQueued)
        return;
    m_finishQueued = true;
    QMetaObject::invokeMethod(this, &TransferReply::finish, Qt::QueuedConnection);
}

void TransferReply::announceLater()
{
    if (m_announceQueued)
        return;
    m_announceQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        m_announceQueued = false;
        if (!m_ended && m_phase == Phase::Body)
            Q_EMIT readyRead();
    }, Qt::QueuedConnection);
}
