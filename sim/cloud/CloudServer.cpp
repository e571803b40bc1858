/*
 * Serves the API over HTTPS and plain HTTP behind one port, keeping its state in a SQLite file. A
 * request passes the pre-routing hook, then the wrapper of its route, which logs it and may answer
 * with an injected fault, and then the handler; api() adds JSON parsing, the state lock and the
 * envelope. The state lock covers the handlers' database work, while m_hookMutex covers the
 * faults, the request log, the release counter and the stop flag. start() has to succeed before
 * run(), which blocks until the front listener ends.
 */
#include "sim/cloud/CloudServer.h"

#include "sim/cloud/CloudCert.h"
#include "sim/cloud/CloudRoutes.h"
#include "sim/cloud/ProtocolSplitter.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

// Each of the two servers builds its own pool of this size.
constexpr int kWorkerThreads = 16;
constexpr const char *kControlPrefix = "/__standin/";

QString fromStd(const std::string &s)
{
    return QString::fromStdString(s);
}

std::string toStd(const QString &s)
{
    return s.toStdString();
}

constexpr const char *kMasked = "***";

// Members that carry a password ("password", "sharePassword", "coursePassword"; not flags such as
// "passwordFlag").
bool isSecretKey(const QString &key)
{
    return key.endsWith(QLatin1String("password"), Qt::CaseInsensitive);
}

// Returns a copy in which every password member, at any depth, is replaced whole, even if its
// value is an object or array. The flag is only ever set to true, so one variable can serve the
// whole recursion.
QJsonValue masked(const QJsonValue &value, bool *changed)
{
    if (value.isObject()) {
        QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (isSecretKey(it.key())) {
                *it = QLatin1String(kMasked);
                *changed = true;
            } else {
                *it = masked(*it, changed);
            }
        }
        return o;
    }
    if (value.isArray()) {
        QJsonArray a = value.toArray();
        for (auto it = a.begin(); it != a.end(); ++it)
            *it = masked(*it, changed);
        return a;
    }
    return value;
}

// A request body as the log keeps it: as it came, with the values of password members masked.
QString loggedBody(const std::string &raw, bool secretRoute)
{
    const QByteArray bytes = QByteArray::fromStdString(raw);
    QJsonParseError perr{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &perr);
    // Text that doesn't parse has no members to mask. On a route marked secret it is hidden
    // altogether; elsewhere it is logged as received. An empty body stays empty in both cases.
    if (perr.error != QJsonParseError::NoError || doc.isNull())
        return secretRoute && !bytes.isEmpty() ? QStringLiteral("<hidden>") : QString::fromUtf8(bytes);
    bool changed = false;
    const QJsonValue value = masked(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()), &changed);
    // With nothing masked the original bytes are kept, so spacing and member order in the log are
    // those of the sender.
    if (!changed)
        return QString::fromUtf8(bytes);
    const QJsonDocument out = value.isObject() ? QJsonDocument(value.toObject()) : QJsonDocument(value.toArray());
    return QString::fromUtf8(out.toJson(QJsonDocument::Compact));
}

} // namespace

// --- CloudCall -------------------------------------------------------------------------------

QString CloudCall::token() const
{
    return fromStd(req.get_header_value("access_token"));
}

QString CloudCall::param(const char *name) const
{
    return fromStd(req.get_param_value(name));
}

// Index 0 is the whole matched path and 1 the first group of the route's pattern. An index past
// the last group gives an empty string.
QString CloudCall::match(int index) const
{
    return index < int(req.matches.size()) ? fromStd(req.matches[size_t(index)].str()) : QString();
}

QSqlDatabase CloudCall::db() const
{
    return server.db();
}

// Returns the signed-in user's uuid, or an empty string with *failure filled in. A token replaced
// by a newer sign-in gets 403 and its own message; a missing or unknown one gets 401. On success
// *failure is left alone.
QString CloudCall::requireUser(CloudReply *failure) const
{
    int code = 0;
    const QString uuid = server.uuidForToken(token(), &code);
    if (uuid.isEmpty())
        *failure = CloudReply::fail(code, code == 403 ? QStringLiteral("您的账号已在别处登录") : QStringLiteral("请先登录"));
    return uuid;
}

// Wraps a handler that needs a signed-in teacher, so that it runs only with a valid token and
// receives the uuid ready to use.
ApiHandler forTeacher(TeacherHandler handler)
{
    return [handler = std::move(handler)](CloudCall &call) {
        CloudReply failure;
        const QString uuid = call.requireUser(&failure);
        return uuid.isEmpty() ? failure : handler(call, uuid);
    };
}

// --- CloudServer -----------------------------------------------------------------------------

CloudServer::CloudServer(Options options)
    : m_options(std::move(options))
{
}

CloudServer::~CloudServer()
{
    stop();
}

QString CloudServer::caFile() const
{
    return QDir(m_options.dataDir).absoluteFilePath(QStringLiteral("ca.pem"));
}

// Brings everything up in dependency order: data folder, certificate, the two servers, database,
// routes, seed data and finally the ports. At the first problem it fills *error and returns false.
// No request is served until run() is called.
bool CloudServer::start(QString *error)
{
    if (m_options.dataDir.isEmpty()) {
        *error = QStringLiteral("--data DIR is required");
        return false;
    }
    if (!QDir().mkpath(m_options.dataDir)) {
        *error = QStringLiteral("cannot make the data folder ") + m_options.dataDir;
        return false;
    }
    // Made absolute once, so that a later change of the working directory doesn't move the
    // database or the certificate path.
    m_options.dataDir = QDir(m_options.dataDir).absolutePath();
    CloudCert cert;
    if (!CloudCert::ensure(m_options.dataDir, &cert, error))
        return false;
    m_http = std::make_unique<httplib::SSLServer>(QFile::encodeName(cert.certFile).constData(),
                                                  QFile::encodeName(cert.keyFile).constData());
    // The SSLServer constructor reports no error itself; a certificate or key it can't use shows
    // up only here.
    if (!m_http->is_valid()) {
        *error = QStringLiteral("cannot load the server certificate");
        return false;
    }
    m_plain = std::make_unique<httplib::Server>();
    for (httplib::Server *http : {static_cast<httplib::Server *>(m_http.get()), m_plain.get()}) {
        http->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
        // 64 << 20 is 67,108,864 bytes, or 64 MiB, the largest request body accepted.
        http->set_payload_max_length(size_t(64) << 20);
        http->set_tcp_nodelay(true); // headers and body go out in separate writes
        installHooks(*http);
    }
    // The database is opened before the registrars run, since some of them create tables.
    if (!openState(error))
        return false;
    for (const auto &registrar : cloudRouteRegistrars())
        registrar(*this);
    // Unknown calls: still an envelope, and their bodies are read so the request log shows them.
    for (Verb verb : {Verb::Get, Verb::Post, Verb::Delete}) {
        // httplib takes the first route that matches, in order of registration, so this catch-all
        // must come after the registrars. Ahead of them it would swallow their calls.
        raw(verb, ".*", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(envelope(404, QStringLiteral("no such call")), "application/json;charset=UTF-8");
        });
    }

    // Seeding comes after the registrars, so that seeders they register are known by then. The
    // demo user goes in before the other demo documents, and the seed file comes last.
    if (m_options.demo) {
        QJsonObject teacher{{"username", kDemoPhone},
                            {"password", kDemoPassword},
                            {"name", QStringLiteral("演示老师")},
                            {"nickname", QStringLiteral("演示老师")},
                            {"hasLiveMenu", true},
                            {"openId", QStringLiteral("demo-openid")}};
        QString e = seed(QJsonObject{{"users", QJsonArray{teacher}}});
        // Once one document fails, the rest are skipped and the first error is kept.
        for (const QJsonObject &doc : m_demoSeeds)
            if (e.isEmpty())
                e = seed(doc);
        if (!e.isEmpty()) {
            *error = e;
            return false;
        }
    }
    if (!m_options.seedFile.isEmpty()) {
        QFile f(m_options.seedFile);
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read the seed file ") + m_options.seedFile;
            return false;
        }
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
        if (!doc.isObject()) {
            *error = QStringLiteral("the seed file is not a JSON object");
            return false;
        }
        const QString e = seed(doc.object());
        if (!e.isEmpty()) {
            *error = e;
            return false;
        }
    }

    // Both servers sit behind the public port, which hands each connection to one of them.
    const int tlsPort = m_http->bind_to_any_port(kHost);
    // Both inner servers bind to ports chosen by the system. The splitter needs these numbers, so
    // binding has to come before its listen().
    const int plainPort = m_plain->bind_to_any_port(kHost);
    if (tlsPort <= 0 || plainPort <= 0) {
        *error = QStringLiteral("cannot listen on %1").arg(QLatin1String(kHost));
        return false;
    }
    m_front = std::make_unique<ProtocolSplitter>();
    if (!m_front->listen(kHost, m_options.port, tlsPort, plainPort, error))
        return false;
    m_port = m_front->port();
    return true;
}

// Blocks the calling thread in the splitter while the two servers accept on threads of their own.
// When the splitter returns, both servers are stopped before the joins, which would otherwise wait
// forever. Without a successful start() it returns at once.
void CloudServer::run()
{
    if (!m_front)
        return;
    std::thread tls([this] { m_http->listen_after_bind(); });
    std::thread plain([this] { m_plain->listen_after_bind(); });
    m_front->run();
    m_http->stop();
    m_plain->stop();
    tls.join();
    plain.join();
}

// Can be called at any stage, as parts not yet built are skipped; the destructor calls it too. The
// flag is set and announced first, so that handlers sleeping in pause() or in a delayed fault wake
// up and don't hold back the shutdown.
void CloudServer::stop()
{
    {
        std::lock_guard<std::mutex> guard(m_hookMutex);
        m_stopping = true;
    }
    m_stopCv.notify_all();
    if (m_front)
        m_front->stop();
    if (m_http)
        m_http->stop();
    if (m_plain)
        m_plain->stop();
}

// Ends the delays now in progress but not later ones. Each waiting request compares the counter
// with the value it saw at its start, so a counter does what a plain flag could not without being
// reset.
void CloudServer::releaseDelayed()
{
    {
        std::lock_guard<std::mutex> guard(m_hookMutex);
        ++m_releases;
    }
    m_stopCv.notify_all();
}

// Returns true when the full time has passed and false when the server is stopping.
// releaseDelayed() wakes it as well, but its condition looks only at the stop flag, so it goes
// back to waiting.
bool CloudServer::pause(int ms)
{
    std::unique_lock<std::mutex> guard(m_hookMutex);
    return !m_stopCv.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

// --- state -----------------------------------------------------------------------------------

QSqlDatabase CloudServer::db()
{
    // Qt allows a connection to be used only in the thread that created it, so each thread gets
    // one, named after its id and reused on later calls.
    const QString name = QStringLiteral("cloud-%1").arg(std::hash<std::thread::id>()(std::this_thread::get_id()));
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(m_dbPath);
    // A connection that finds the database locked by another retries for up to 5000 ms before its
    // statement fails.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    db.open();
    return db;
}

// Runs one statement with positional binds. A failure is printed to stderr in any case and copied
// to *error if the caller passes one.
bool CloudServer::exec(const QString &sql, const QVariantList &binds, QString *error)
{
    QSqlQuery q(db());
    q.prepare(sql);
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (q.exec())
        return true;
    if (error)
        *error = q.lastError().text();
    std::fprintf(stderr, "lumora-cloud: SQL error: %s\n", qPrintable(q.lastError().text()));
    return false;
}

bool CloudServer::openState(QString *error)
{
    m_dbPath = QDir(m_options.dataDir).absoluteFilePath(QStringLiteral("cloud.db"));
    auto guard = lock();
    // The first db() call creates the file if needed. A failed open isn't reported there, so it is
    // tested here.
    if (!db().isOpen()) {
        *error = QStringLiteral("cannot open ") + m_dbPath;
        return false;
    }
    // In WAL mode readers and a writer don't block each other, which suits one connection per
    // thread. The default for quota_max is 10 * 1024^3 bytes, that is 10 GiB.
    const char *schema[] = {
        "PRAGMA journal_mode=WAL",
        "CREATE TABLE IF NOT EXISTS users (uuid TEXT PRIMARY KEY, username TEXT UNIQUE NOT NULL,"
        " password_hash TEXT NOT NULL, name TEXT, nickname TEXT, email TEXT, sex TEXT, headPath TEXT,"
        " openId TEXT, has_live_menu INTEGER DEFAULT 0, quota_max INTEGER DEFAULT 10737418240)",
        "CREATE TABLE IF NOT EXISTS tokens (token TEXT PRIMARY KEY, uuid TEXT NOT NULL,"
        " issued_at INTEGER NOT NULL, valid INTEGER NOT NULL DEFAULT 1)",
    };
    for (const char *sql : schema) {
        if (!exec(QString::fromLatin1(sql), {}, error))
            return false;
    }
    return true;
}

// Sets *code in every case: 401 for an empty or unknown token or a failed query, 403 for a
// superseded one, and 200 together with the uuid. code must not be null.
QString CloudServer::uuidForToken(const QString &token, int *code) const
{
    *code = 401;
    if (token.isEmpty())
        return QString();
    QSqlQuery q(const_cast<CloudServer *>(this)->db());
    q.prepare(QStringLiteral("SELECT uuid, valid FROM tokens WHERE token = ?"));
    q.addBindValue(token);
    if (!q.exec() || !q.next())
        return QString();
    if (q.value(1).toInt() == 0) {
        *code = 403;
        return QString();
    }
    *code = 200;
    return q.value(0).toString();
}

// Old tokens stay in the table with valid = 0. Deleting them would make uuidForToken() answer 401
// instead of 403.
QString CloudServer::issueToken(const QString &uuid)
{
    // A newer sign-in supersedes the older ones; they then answer 403.
    exec(QStringLiteral("UPDATE tokens SET valid = 0 WHERE uuid = ?"), {uuid});
    // The new row goes in after the UPDATE; the other way round, the fresh token would be
    // invalidated along with the old ones.
    const QString token = newToken();
    exec(QStringLiteral("INSERT INTO tokens (token, uuid, issued_at, valid) VALUES (?, ?, ?, 1)"),
         {token, uuid, QDateTime::currentSecsSinceEpoch()});
    return token;
}

// Registering a key a second time replaces its seeder.
void CloudServer::registerSeeder(const QString &key, Seeder seeder)
{
    m_seeders[key] = std::move(seeder);
}

// Hands each top-level member to the seeder of that key and returns an empty string on success. It
// stops at the first unknown key or error, and members handled before that stay applied.
// QJsonObject iterates in key order, not in the order of the text, so a seeder can't count on the
// document's sequence.
QString CloudServer::seed(const QJsonObject &doc)
{
    auto guard = lock();
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const auto seeder = m_seeders.find(it.key());
        if (seeder == m_seeders.end())
            return QStringLiteral("unknown seed key \"%1\"").arg(it.key());
        const QString e = seeder->second(*this, it.value());
        if (!e.isEmpty())
            return e;
    }
    return QString();
}

// --- helpers ---------------------------------------------------------------------------------

std::string CloudServer::envelope(int code, const QString &msg, const QJsonValue &data)
{
    QJsonObject o{{"code", code}, {"msg", msg}};
    // Inserting an undefined value would remove the key, so it is turned into null and "data" is
    // present in each envelope.
    o.insert(QStringLiteral("data"), data.isUndefined() ? QJsonValue() : data);
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// Returns "salt$digest", where the digest is the SHA-256 of salt, "$" and password in hex. An
// empty salt means a new random one, so hashing the same password twice gives different strings;
// passing the stored salt repeats the earlier result.
QString CloudServer::hashPassword(const QString &password, const QString &salt)
{
    QString s = salt;
    if (s.isEmpty())
        s = QString::number(QRandomGenerator::system()->generate64(), 16);
    const QByteArray digest = QCryptographicHash::hash((s + QLatin1Char('$') + password).toUtf8(), QCryptographicHash::Sha256);
    return s + QLatin1Char('$') + QString::fromLatin1(digest.toHex());
}

bool CloudServer::checkPassword(const QString &password, const QString &stored)
{
    const int cut = stored.indexOf(QLatin1Char('$'));
    // The part before the first "$" is the salt to hash with again. It must not be empty, since
    // hashPassword() would then draw a random one and the comparison would mean nothing.
    return cut > 0 && hashPassword(password, stored.left(cut)) == stored;
}

QString CloudServer::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Two UUIDs of 32 hex digits each, 64 characters in all and without hyphens.
QString CloudServer::newToken()
{
    return QUuid::createUuid().toString(QUuid::Id128) + QUuid::createUuid().toString(QUuid::Id128);
}

// --- routes ----------------------------------------------------------------------------------

void CloudServer::api(Verb verb, const std::string &pattern, ApiHandler handler, unsigned flags)
{
    if (flags & ApiFlag::SecretBody)
        m_secretPatterns.emplace_back(pattern);
    // The handler runs only if the client header is there (unless the route takes any client) and
    // the body is empty or a JSON object. An array or broken JSON answers 400. An empty body
    // reaches the handler as an empty object.
    httplib::Server::Handler wrapped = [this, handler, flags](const httplib::Request &req, httplib::Response &res) {
        CloudReply reply;
        if (!(flags & ApiFlag::AnyClient) && req.get_header_value("device_type") != "client") {
            reply = CloudReply::fail(401, QStringLiteral("device_type missing"));
        } else {
            QJsonObject body;
            bool bodyOk = true;
            if (!req.body.empty()) {
                QJsonParseError perr{};
                const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &perr);
                bodyOk = perr.error == QJsonParseError::NoError && doc.isObject();
                body = doc.object();
            }
            if (!bodyOk) {
                reply = CloudReply::fail(400, QStringLiteral("request body is not a JSON object"));
            } else {
                // Held for the whole handler, so api() handlers run one at a time. Parsing comes
                // before and building the answer after, outside the lock.
                auto guard = lock();
                CloudCall call(req, *this, body);
                try {
                    reply = handler(call);
                } catch (const CloudRefusal &refusal) {
                    reply = refusal.reply;
                }
            }
        }
        // The HTTP status stays 200 even for refusals; clients find the outcome in the envelope's
        // code.
        res.status = 200;
        res.set_content(envelope(reply.code, reply.msg, reply.data), "application/json;charset=UTF-8");
    };
    raw(verb, pattern, std::move(wrapped));
}

void CloudServer::raw(Verb verb, const std::string &pattern, httplib::Server::Handler handler, bool plainToo)
{
    // Faults and the request log sit here, after httplib has read the body: a request answered
    // before its body was read would leave that body on a kept-alive connection.
    httplib::Server::Handler wrapped = [this, handler](const httplib::Request &req, httplib::Response &res) {
        // Control calls skip both steps, so a fault can't cut off the calls that manage faults,
        // and the log holds only the traffic under test.
        if (req.path.rfind(kControlPrefix, 0) != 0) {
            // Logged before the fault is applied, so that a request answered by a fault still
            // appears in the log.
            record(req);
            if (applyFault(req, res))
                return;
        }
        handler(req, res);
    };
    // The plain server gets its copy first, because the switch below moves the wrapper away. Only
    // GET routes can be offered without TLS.
    if (plainToo && verb == Verb::Get)
        m_plain->Get(pattern, wrapped);
    switch (verb) {
    case Verb::Get:
        m_http->Get(pattern, std::move(wrapped));
        break;
    case Verb::Post:
        m_http->Post(pattern, std::move(wrapped));
        break;
    case Verb::Delete:
        m_http->Delete(pattern, std::move(wrapped));
        break;
    }
}

// Registers a POST route whose multipart body arrives as raw bytes. The path is remembered so that
// the pre-routing hook can relabel such requests before httplib parses them.
void CloudServer::rawForm(const std::string &pattern, httplib::Server::Handler handler)
{
    m_formPatterns.emplace_back(pattern);
    httplib::Server::Handler wrapped = [this, handler](const httplib::Request &req, httplib::Response &res) {
        auto &r = const_cast<httplib::Request &>(req);
        std::string body;
        // The body is taken out while the request is logged, so the log shows it as empty and
        // doesn't store whole uploads. It must be swapped back before the handler reads it.
        body.swap(r.body);
        record(req);
        body.swap(r.body);
        if (applyFault(req, res))
            return;
        handler(req, res);
    };
    m_http->Post(pattern, std::move(wrapped));
}

bool CloudServer::isPageOrigin(const std::string &origin)
{
    // The cloud-disk page is the program's own: a resource (qrc:) or file page, whose origin the
    // browser sends as "null" or its scheme, or a page served on this machine while it is developed
    // and tested.
    static const std::regex local(R"((qrc:.*|file://.*|null|https?://(127\.0\.0\.1|localhost|\[::1\])(:[0-9]+)?))");
    return std::regex_match(origin, local);
}

void CloudServer::installHooks(httplib::Server &http)
{
    // Runs before the body is read: a form of the rawForm() routes is then read as plain bytes, and
    // a browser's preflight is answered before any route asks for a token.
    http.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        if (req.method == "OPTIONS") {
            // The answer is 204 for any origin, but the permissions are added only for a page
            // origin; without them the browser doesn't send the actual call.
            res.status = 204;
            if (isPageOrigin(req.get_header_value("Origin"))) {
                res.set_header("Access-Control-Allow-Methods", "GET, POST, DELETE, OPTIONS");
                res.set_header("Access-Control-Allow-Headers", "access_token, device_type, content-type, range");
                res.set_header("Access-Control-Max-Age", "600");
            }
            return httplib::Server::HandlerResponse::Handled;
        }
        bool form = false;
        for (const std::regex &re : m_formPatterns)
            form = form || std::regex_match(req.path, re);
        if (form && req.is_multipart_form_data()) {
            auto &r = const_cast<httplib::Request &>(req);
            // With the multipart type httplib would split the form itself and the handler would
            // get no raw body. The original type, which holds the boundary needed to parse the
            // form, moves to X-Form-Content-Type. The old header is erased first because the
            // header map allows duplicates.
            const std::string type = r.get_header_value("Content-Type");
            r.headers.erase("Content-Type");
            r.headers.emplace("Content-Type", "application/octet-stream");
            r.headers.emplace("X-Form-Content-Type", type);
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Every answer, preflight or not, names the page's origin so that its script may read it.
    http.set_post_routing_handler([](const httplib::Request &req, httplib::Response &res) {
        const std::string origin = req.get_header_value("Origin");
        if (isPageOrigin(origin)) {
            res.set_header("Access-Control-Allow-Origin", origin);
            // The answer depends on the Origin sent, and Vary keeps caches from reusing it for
            // another one.
            res.set_header("Vary", "Origin");
        }
    });
    http.set_logger([](const httplib::Request &req, const httplib::Response &res) {
        // Method, path and status only: queries and bodies may carry tokens and passwords.
        std::fprintf(stderr, "lumora-cloud: %s %s -> %d\n", req.method.c_str(), req.path.c_str(), res.status);
    });
    // Anything that still fails answers with an envelope and HTTP 200; only an injected status
    // keeps its own code.
    http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
        // applyFault() marks an injected HTTP status with this header. Without the test, a fault
        // of 503 would be turned into a 200 with an envelope.
        if (res.has_header("X-Standin-Fault"))
            return httplib::Server::HandlerResponse::Unhandled;
        // Saved before it is overwritten, since the envelope carries the original status as its
        // code.
        const int status = res.status;
        res.status = 200;
        res.set_content(envelope(status, status == 404 ? QStringLiteral("no such call") : QStringLiteral("error")),
                        "application/json;charset=UTF-8");
        return httplib::Server::HandlerResponse::Handled;
    }));
    // Catches what handlers throw, apart from the CloudRefusal that api() deals with itself.
    http.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        res.status = 200;
        res.set_content(envelope(500, QStringLiteral("internal error")), "application/json;charset=UTF-8");
    });
}

void CloudServer::record(const httplib::Request &req)
{
    QJsonObject headers;
    for (const auto &h : req.headers) {
        // httplib adds the peer's addresses as pseudo headers; they were not sent.
        const QString name = fromStd(h.first).toLower();
        if (name == QLatin1String("remote_addr") || name == QLatin1String("remote_port")
            || name == QLatin1String("local_addr") || name == QLatin1String("local_port"))
            continue;
        // Names are lowercased, and a header sent more than once keeps the last value visited.
        headers.insert(name, fromStd(h.second));
    }
    bool secret = false;
    for (const std::regex &re : m_secretPatterns)
        secret = secret || std::regex_match(req.path, re);
    QJsonObject entry{{"method", fromStd(req.method)},
                      {"path", fromStd(req.path)},
                      {"target", fromStd(req.target)},
                      {"headers", headers},
                      {"body", loggedBody(req.body, secret)}};
    // The entry is built before the mutex is taken, which keeps the locked part down to the push
    // and the trimming. When the log is full, the oldest entries go first.
    std::lock_guard<std::mutex> guard(m_hookMutex);
    m_requests.push_back(entry);
    while (m_requests.size() > size_t(kRequestLogSize))
        m_requests.pop_front();
}

// Returns true when the request is finished and the handler must not run. Faults are looked up by
// exact path. The first kind set wins, in the order status, envelope code, body, drop. A fault
// with only a delay returns false, so the real handler answers afterwards.
bool CloudServer::applyFault(const httplib::Request &req, httplib::Response &res)
{
    Fault fault;
    {
        std::lock_guard<std::mutex> guard(m_hookMutex);
        const auto it = m_faults.find(req.path);
        if (it == m_faults.end())
            return false;
        // Works on a copy, because the entry may be erased just below or replaced by setFault()
        // during the delay.
        fault = it->second;
        // A count of 2 serves this request and one more, then the entry is removed. A count of 0
        // or less never runs down and lasts until it is replaced or cleared.
        if (it->second.times > 0 && --it->second.times == 0)
            m_faults.erase(it);
    }
    if (fault.delayMs > 0) {
        std::unique_lock<std::mutex> guard(m_hookMutex);
        // Read under the same mutex that releaseDelayed() takes, so a release can't slip in
        // between this and the wait.
        const quint64 releases = m_releases;
        m_stopCv.wait_for(guard, std::chrono::milliseconds(fault.delayMs),
                          [&] { return m_stopping || m_releases != releases; });
        if (m_stopping)
            return true;
    }
    if (fault.httpStatus > 0) {
        res.status = fault.httpStatus;
        res.set_header("X-Standin-Fault", "status");
        res.set_content("fault", "text/plain");
        return true;
    }
    if (fault.hasCode) {
        res.status = 200;
        res.set_content(envelope(fault.code, fault.msg), "application/json;charset=UTF-8");
        return true;
    }
    if (fault.hasBody) {
        res.status = 200;
        res.set_content(fault.body, "application/json;charset=UTF-8");
        return true;
    }
    if (fault.drop) {
        res.status = 200;
        // Announces 64 bytes, but the provider fails without writing any, so the client sees the
        // connection break off in the middle of an answer.
        res.set_content_provider(size_t(64), "application/json",
                                 [](size_t, size_t, httplib::DataSink &) { return false; });
        return true;
    }
    return false;
}

// Replaces a fault already set for the path, including what was left of its count.
void CloudServer::setFault(const std::string &path, const Fault &fault)
{
    std::lock_guard<std::mutex> guard(m_hookMutex);
    m_faults[path] = fault;
}

void CloudServer::clearFaults()
{
    std::lock_guard<std::mutex> guard(m_hookMutex);
    m_faults.clear();
}

// Returns copies, oldest first. The filter must equal the path exactly, without the query; an
// empty filter returns the whole log.
QJsonArray CloudServer::requestLog(const QString &pathFilter) const
{
    std::lock_guard<std::mutex> guard(m_hookMutex);
    QJsonArray out;
    for (const QJsonObject &entry : m_requests) {
        if (pathFilter.isEmpty() || entry.value(QStringLiteral("path")).toString() == pathFilter)
            out.append(entry);
    }
    return out;
}

void CloudServer::clearRequestLog()
{
    std::lock_guard<std::mutex> guard(m_hookMutex);
    m_requests.clear();
}
