/*
 * Runs HTTP transfers on libcurl's multi-socket interface, driven by the Qt event loop. begin()
 * prepares the handles, and curl asks through the socket and timer callbacks for notifiers and a
 * timer; when one fires, act() lets curl work, which calls back for headers, received pieces and
 * upload data. checkDone() then hands curl's result to fail(), which ends successful transfers as
 * well. The handles live in a CurlLink, the transfer's own or one lent by the caller, while TLS
 * sessions, DNS results and the trust store are shared by the whole program.
 */
#include "cloud/CurlTransfer.h"

#include "core/CloudSettings.h"
#include "core/HttpHelper.h"

#include <QSocketNotifier>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <mutex>

namespace {

// A long, because curl_easy_setopt() is variadic and reads these options as long.
constexpr long kBufferSize = 512 * 1024;

// TLS sessions and resolved names shared by every transfer of the program, so a second
// transfer to the same server resumes its session instead of a full handshake.
struct SharedState
{
    CURLSH *share = nullptr;
    // One mutex for each kind of shared data, indexed by the curl_lock_data value that curl passes
    // in.
    std::mutex locks[CURL_LOCK_DATA_LAST];

    // Runs once, through shared(). The lock functions are in place before any kind of data is
    // marked as shared.
    SharedState()
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        share = curl_share_init();
        // The plus sign turns the lambda into a plain function pointer, which a variadic call
        // needs. The access mode is ignored: readers take the lock exclusively too.
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, +[](CURL *, curl_lock_data data, curl_lock_access, void *self) {
            static_cast<SharedState *>(self)->locks[data].lock();
        });
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, +[](CURL *, curl_lock_data data, void *self) {
            static_cast<SharedState *>(self)->locks[data].unlock();
        });
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }
};

// Built on first use, and the language makes that initialization thread-safe. begin() calls it
// before it creates a handle, so curl_global_init() has already run.
SharedState &shared()
{
    static SharedState state;
    return state;
}

// The trust store, made once for the program: the system's certificates plus the configured CA
// file. Reading the system bundle for every connection costs far more than a handshake.
std::mutex g_storeMutex;
// Holds one reference of its own; the pointer and the CA path beside it are touched only under
// g_storeMutex.
X509_STORE *g_store = nullptr;
QByteArray g_storeCa;

// Returns the store with an extra reference that the caller has to pass on or free. It is rebuilt
// when the CA path differs from the last one; a file changed under the same path goes unnoticed.
X509_STORE *trustStore(const QByteArray &caFile)
{
    std::lock_guard<std::mutex> guard(g_storeMutex);
    if (!g_store || g_storeCa != caFile) {
        X509_STORE *store = X509_STORE_new();
        X509_STORE_set_default_paths(store);
        if (!caFile.isEmpty())
            X509_STORE_load_file(store, caFile.constData());
        // Drops only this file's reference; TLS contexts still using the old store keep it alive
        // through theirs.
        if (g_store)
            X509_STORE_free(g_store);
        g_store = store;
        g_storeCa = caFile;
    }
    // Taken while the lock is held, so a rebuild on another thread cannot free the store before
    // the caller has its reference.
    X509_STORE_up_ref(g_store);
    return g_store;
}

// Reduces curl's codes to the few kinds callers tell apart. Unlisted codes become ProtocolError,
// including those curl gives when a callback stops the transfer; checkDone() replaces these by the
// real reason.
CurlTransfer::Error errorOf(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return CurlTransfer::NoError;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return CurlTransfer::ConnectError;
    case CURLE_OPERATION_TIMEDOUT:
        return CurlTransfer::TimeoutError;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_INITFAILED:
        return CurlTransfer::TlsError;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
        return CurlTransfer::ClosedError;
    default:
        return CurlTransfer::ProtocolError;
    }
}

} // namespace

// Static functions that curl can call through plain pointers; the user pointer set in begin()
// leads back to the transfer.
struct CurlCallbacks
{
    static int socket(CURL *, curl_socket_t fd, int what, void *self, void *)
    {
        // Null after detach(): a lent link may still report its sockets when no transfer is
        // attached.
        if (self)
            static_cast<CurlTransfer *>(self)->watch(int(fd), what);
        return 0;
    }

    static int timer(CURLM *, long timeoutMs, void *self)
    {
        auto *t = static_cast<CurlTransfer *>(self);
        if (!t)
            return 0;
        // A negative time means that curl needs no timer. Others start the Qt timer, so even 0
        // comes back through the event loop and not as a nested call into curl. The cap keeps the
        // value within an int.
        if (timeoutMs < 0)
            t->m_curlTimer.stop();
        else
            t->m_curlTimer.start(int(qMin<long>(timeoutMs, 1 << 30)));
        return 0;
    }

    // Gets one header line per call. Any return value other than n makes curl stop, which is how a
    // head above kMaxHead ends. The byte count runs on across interim heads, so those are limited
    // as well.
    static size_t header(char *data, size_t size, size_t count, void *self)
    {
        auto *t = static_cast<CurlTransfer *>(self);
        const size_t n = size * count;
        t->touch();
        t->m_headBytes += qint64(n);
        if (t->m_headBytes > CurlTransfer::kMaxHead) {
            t->m_headTooLarge = true;
            return 0;
        }
        QByteArray line(data, int(n));
        if (line.startsWith("HTTP/")) {
            // A new head: an interim 1xx answer before it does not count.
            t->m_headers.clear();
            return n;
        }
        const QByteArray bare = line.trimmed();
        if (!bare.isEmpty()) {
            const int colon = bare.indexOf(':');
            // Lines without a name before the colon are dropped; "Content-Length: 12" is kept as
            // "Content-Length" and "12".
            if (colon > 0)
                t->m_headers.append({bare.left(colon).trimmed(), bare.mid(colon + 1).trimmed()});
            return n;
        }
        // A blank line closes the head. After an interim answer such as 100 the real head is still
        // to come, so m_headDone stays false.
        long status = 0;
        curl_easy_getinfo(static_cast<CURL *>(t->m_link->m_easy), CURLINFO_RESPONSE_CODE, &status);
        if (status < 200)
            return n;
        t->m_status = int(status);
        t->m_headDone = true;
        return n;
    }

    static size_t write(char *data, size_t size, size_t count, void *self)
    {
        auto *t = static_cast<CurlTransfer *>(self);
        const size_t n = size * count;
        t->touch();
        // The piece points into curl's own buffer and is valid only during readyRead(), so a slot
        // has to be connected directly and take the bytes before it returns.
        t->m_piece = data;
        t->m_pieceSize = qint64(n);
        Q_EMIT t->readyRead();
        t->m_piece = nullptr;
        t->m_pieceSize = 0;
        // Returning 0 for a non-empty piece makes curl stop; checkDone() then reports
        // RefusedError.
        return t->m_refused ? 0 : n;
    }

    // Serves prefix, file range and suffix as one continuous body, with m_bodyAt as the position
    // in it. With a prefix of 10, 100 file bytes and a suffix of 5, position 112 is 102 past the
    // prefix and so byte 2 of the suffix. One call may cross these borders to fill the buffer.
    static size_t read(char *data, size_t size, size_t count, void *self)
    {
        auto *t = static_cast<CurlTransfer *>(self);
        t->touch();
        const CurlTransfer::Body &b = t->m_body;
        const qint64 max = qint64(size * count);
        qint64 put = 0;
        while (put < max) {
            qint64 at = t->m_bodyAt;
            if (at < b.prefix.size()) {
                const qint64 n = qMin(max - put, qint64(b.prefix.size()) - at);
                memcpy(data + put, b.prefix.constData() + at, size_t(n));
                put += n;
                t->m_bodyAt += n;
                continue;
            }
            at -= b.prefix.size();
            if (at < b.fileLength) {
                const qint64 want = qMin(max - put, b.fileLength - at);
                // The file is opened only when its first byte is needed, and a seek happens only
                // if the position is off: at the start of a range or after a rewind.
                if ((!t->m_source.isOpen() && !t->m_source.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
                    || (t->m_source.pos() != b.fileOffset + at && !t->m_source.seek(b.fileOffset + at))) {
                    t->m_sourceFailed = true;
                    return CURL_READFUNC_ABORT;
                }
                const qint64 got = t->m_source.read(data + put, want);
                if (got <= 0) { // an error, or the file has shrunk under us
                    t->m_sourceFailed = true;
                    return CURL_READFUNC_ABORT;
                }
                // A short read is fine: the loop asks again for the rest.
                put += got;
                t->m_bodyAt += got;
                continue;
            }
            at -= b.fileLength;
            if (at < b.suffix.size()) {
                const qint64 n = qMin(max - put, qint64(b.suffix.size()) - at);
                memcpy(data + put, b.suffix.constData() + at, size_t(n));
                put += n;
                t->m_bodyAt += n;
                continue;
            }
            break;
        }
        // 0 here tells curl that the body is complete.
        return size_t(put);
    }

    // A request that goes again on a fresh connection starts its body again.
    static int seek(void *self, curl_off_t offset, int origin)
    {
        auto *t = static_cast<CurlTransfer *>(self);
        if (origin != SEEK_SET || offset < 0 || offset > t->m_body.size())
            return CURL_SEEKFUNC_CANTSEEK;
        // Moving the position is enough, since read() derives the file offset from it and seeks by
        // itself.
        t->m_bodyAt = qint64(offset);
        return CURL_SEEKFUNC_OK;
    }

    // The configured CA file is trusted beside the system store, not instead of it.
    static CURLcode sslContext(CURL *, void *context, void *self)
    {
        // Replaces the store curl prepared; the context now owns the reference from trustStore(),
        // so it must not be freed here.
        auto *t = static_cast<CurlTransfer *>(self);
        X509_STORE *store = trustStore(t->m_caFile);
        SSL_CTX_set_cert_store(static_cast<SSL_CTX *>(context), store); // takes the reference
        return CURLE_OK;
    }
};

// The easy handle has to leave the multi handle before either is cleaned up. Both pointers are
// cleared, so a second call does nothing and begin() makes new handles; cleaning up the multi
// handle also closes its cached connections.
void CurlLink::close()
{
    if (m_easy) {
        if (m_multi)
            curl_multi_remove_handle(static_cast<CURLM *>(m_multi), static_cast<CURL *>(m_easy));
        curl_easy_cleanup(static_cast<CURL *>(m_easy));
        m_easy = nullptr;
    }
    if (m_multi) {
        curl_multi_cleanup(static_cast<CURLM *>(m_multi));
        m_multi = nullptr;
    }
}

CurlTransfer::CurlTransfer(QObject *parent)
    : QObject(parent)
{
    m_curlTimer.setSingleShot(true);
    // CURL_SOCKET_TIMEOUT tells curl that its timer ran out and not that a socket is ready.
    connect(&m_curlTimer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    // Activity only stamps a clock; a coarse timer looks at it, so a busy transfer costs no
    // timer restart per piece.
    connect(&m_idle, &QTimer::timeout, this, [this] {
        if (m_running && m_activity.hasExpired(m_timeoutMs))
            fail(TimeoutError);
    });
}

// Ends a running transfer without a signal. detach() comes before close(), so callbacks during the
// cleanup meet a null pointer. A lent link has to outlive the transfer while that is running.
CurlTransfer::~CurlTransfer()
{
    if (m_running) {
        m_error = AbortedError;
        detach();
        // Mid-request the connection is of no further use.
        m_link->close();
    }
    dropWatches();
    if (m_headerList)
        curl_slist_free_all(static_cast<curl_slist *>(m_headerList));
}

// Names match without regard to case and the first match wins; a missing header and an empty one
// both give an empty array.
QByteArray CurlTransfer::rawHeader(const QByteArray &name) const
{
    for (const auto &h : m_headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

void CurlTransfer::get(const QUrl &url, const Headers &headers)
{
    begin("GET", url, headers, nullptr, nullptr);
}

// The body description is copied. Passing the same link to one transfer after another lets them
// reuse its connection.
void CurlTransfer::send(const QByteArray &method, const QUrl &url, const Headers &headers, const Body &body,
                        CurlLink *link)
{
    begin(method, url, headers, &body, link);
}

void CurlTransfer::begin(const QByteArray &method, const QUrl &url, const Headers &headers, const Body *body,
                         CurlLink *link)
{
    SharedState &state = shared();
    m_link = link ? link : &m_own;
    // Handles are created on first use and stay in the link, which is what keeps a lent connection
    // open between requests.
    if (!m_link->m_multi)
        m_link->m_multi = curl_multi_init();
    if (!m_link->m_easy)
        m_link->m_easy = curl_easy_init();
    auto *multi = static_cast<CURLM *>(m_link->m_multi);
    auto *easy = static_cast<CURL *>(m_link->m_easy);
    // Clears the options of the previous request, with their pointers to an earlier transfer, but
    // keeps live connections.
    curl_easy_reset(easy);

    m_timeoutMs = CloudSettings::transferTimeoutMs();
    m_caFile = CloudSettings::caFile().toLocal8Bit();
    m_running = true;
    m_error = NoError;

    // curl copies string options, so the temporary may go at once. The fragment is dropped, as it
    // is not part of a request.
    curl_easy_setopt(easy, CURLOPT_URL, url.toEncoded(QUrl::RemoveFragment).constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Redirects are not followed; a 3xx answer reaches the caller as an ordinary status.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate matches the host name, on top of the chain check above.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // The trust store comes whole from sslContext, so curl reads no CA file of its own.
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &CurlCallbacks::sslContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
    curl_easy_setopt(easy, CURLOPT_SHARE, state.share);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(m_timeoutMs));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kBufferSize);
    curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, kBufferSize);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlCallbacks::header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlCallbacks::write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // Without a lent link the connection serves this one request, so curl closes it afterwards.
    if (!link)
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);

    curl_slist *list = nullptr;
    // No header of curl's own beyond Host and the body's length.
    list = curl_slist_append(list, "Accept:");
    list = curl_slist_append(list, "Expect:");
    for (const auto &h : headers) {
        // A colon inside a name would end the name early, so it becomes a space.
        const QByteArray name = HttpHelper::headerValue(h.first).replace(':', ' ').trimmed();
        const QByteArray value = HttpHelper::headerValue(h.second);
        // "Name;" is curl's form of a header sent with an empty value.
        const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
        list = curl_slist_append(list, line.constData());
    }
    // curl does not copy the list, so it has to live as long as the request. The old one can go
    // here, because the reset above removed the handle's pointer to it.
    if (m_headerList)
        curl_slist_free_all(static_cast<curl_slist *>(m_headerList));
    m_headerList = list;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    if (body) {
        m_body = *body;
        m_bodyAt = 0;
        m_source.close();
        // Only the name is set; a file that cannot be opened shows up later in read() and ends as
        // SourceError.
        m_source.setFileName(m_body.filePath);
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_body.size()));
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &CurlCallbacks::read);
        curl_easy_setopt(easy, CURLOPT_READDATA, this);
        curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &CurlCallbacks::seek);
        curl_easy_setopt(easy, CURLOPT_SEEKDATA, this);
        // POST mode stays on for the body handling, and only the method word changes, for example
        // to PUT.
        if (method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
    } else if (method != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
    }

    // Set for each request, because detach() of an earlier transfer has cleared the pointers of a
    // lent link.
    curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &CurlCallbacks::socket);
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &CurlCallbacks::timer);
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);

    touch();
    // Looks at the clock every eighth of the limit, within 20 to 1000 ms: 400 gives 50, 120000
    // gives 1000. A stalled transfer is thus noticed up to one interval late.
    m_idle.start(qBound(20, m_timeoutMs / 8, 1000));
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        m_running = false;
        m_idle.stop();
        m_error = ConnectError;
        // Queued, so finished() is not emitted before get() or send() has returned to its caller.
        QMetaObject::invokeMethod(this, &CurlTransfer::finished, Qt::QueuedConnection);
    }
}

void CurlTransfer::act(int fd, int flags)
{
    // curl must not be entered again from its own callbacks, which could happen if a readyRead()
    // slot ran an event loop.
    if (!m_running || m_inCurl)
        return;
    m_inCurl = true;
    int running = 0;
    curl_multi_socket_action(static_cast<CURLM *>(m_link->m_multi), curl_socket_t(fd), flags, &running);
    m_inCurl = false;
    // Called with the flag down, so slots of finished() run outside curl.
    checkDone();
}

// Translates what curl wants to know about a socket into at most one read and one write notifier.
// They are made when first wanted and afterwards only switched on and off.
void CurlTransfer::watch(int fd, int what)
{
    Watch &w = m_watches[fd];
    const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    const auto place = [this, fd](QSocketNotifier *&n, QSocketNotifier::Type type, bool want, int flag) {
        if (want && !n) {
            n = new QSocketNotifier(fd, type, this);
            connect(n, &QSocketNotifier::activated, this, [this, fd, flag] { act(fd, flag); });
        }
        if (n)
            n->setEnabled(want);
    };
    place(w.read, QSocketNotifier::Read, wantRead, CURL_CSELECT_IN);
    place(w.write, QSocketNotifier::Write, wantWrite, CURL_CSELECT_OUT);
    if (what == CURL_POLL_REMOVE) {
        // Possibly inside one of this socket's own signals: gone once control is back.
        for (QSocketNotifier *n : {w.read, w.write})
            if (n)
                n->deleteLater();
        m_watches.remove(fd);
    }
}

void CurlTransfer::checkDone()
{
    if (!m_running)
        return;
    int left = 0;
    while (CURLMsg *msg = curl_multi_info_read(static_cast<CURLM *>(m_link->m_multi), &left)) {
        if (msg->msg != CURLMSG_DONE || msg->easy_handle != m_link->m_easy)
            continue;
        // Copied out first, because the message does not survive the removal of the handle inside
        // fail().
        const CURLcode code = msg->data.result;
        Error error = errorOf(code);
        // The flags outrank curl's code, which after a stopped callback says only that the
        // callback failed and not why.
        if (m_headTooLarge)
            error = ProtocolError;
        else if (m_sourceFailed)
            error = SourceError;
        else if (m_refused)
            error = RefusedError;
        // A transfer that curl calls complete still counts as failed if no final head has arrived.
        if (error == NoError && !m_headDone)
            error = ProtocolError;
        fail(error);
        // Leaves at once, since slots run by fail() may have changed this object.
        return;
    }
}

// Lets go of curl but leaves the link's connection open for reuse. m_running falls first, so act()
// ignores a timer that curl arms during the removal. The user pointers are cleared last, because a
// lent multi handle lives on and must not call into this object.
void CurlTransfer::detach()
{
    m_running = false;
    m_idle.stop();
    m_curlTimer.stop();
    m_source.close();
    if (m_link->m_multi && m_link->m_easy)
        curl_multi_remove_handle(static_cast<CURLM *>(m_link->m_multi), static_cast<CURL *>(m_link->m_easy));
    dropWatches();
    if (m_link->m_multi) {
        curl_multi_setopt(static_cast<CURLM *>(m_link->m_multi), CURLMOPT_SOCKETDATA, nullptr);
        curl_multi_setopt(static_cast<CURLM *>(m_link->m_multi), CURLMOPT_TIMERDATA, nullptr);
    }
}

// The common end of a transfer, NoError included. The error is stored before any signal so that
// slots can read it; errorOccurred() comes only on failure and always before finished().
void CurlTransfer::fail(Error error)
{
    if (!m_running)
        return;
    m_error = error;
    // A transfer ended early leaves its connection half used: it goes with it.
    const bool broken = error != NoError;
    detach();
    if (broken && m_link != &m_own)
        m_link->close();
    if (broken)
        Q_EMIT errorOccurred(error);
    Q_EMIT finished();
}

// Ends the transfer without errorOccurred() or finished() and closes the link, lent or own. When
// nothing runs it does nothing.
void CurlTransfer::abort()
{
    if (!m_running)
        return;
    m_error = AbortedError;
    detach();
    m_link->close();
}

void CurlTransfer::dropWatches()
{
    for (const Watch &w : qAsConst(m_watches))
        for (QSocketNotifier *n : {w.read, w.write})
            if (n) {
                // Switched off at once, because deletion waits for the event loop and the
                // descriptor may be closed or reused by then.
                n->setEnabled(false);
                n->deleteLater();
            }
    m_watches.clear();
}
