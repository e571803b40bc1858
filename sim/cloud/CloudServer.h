#pragma once

// The stand-in education cloud: one HTTPS server on loopback, its state in SQLite in a data folder.
// Its port also answers plain HTTP for the routes registered as such (files and previews).
//
// Routes live in one file per area and are added by a registrar function listed in CloudRoutes.cpp
// (accounts, update check, test control; file transfers go into their own TransferRoutes.cpp).
// A registrar creates its tables with CREATE TABLE IF NOT EXISTS and adds its routes with api()
// (JSON envelope calls) or raw() (anything else, e.g. file bodies with Range).
//
// Envelope rules every api() route follows: HTTP status 200 with {"code", "msg", "data"}, failures
// as codes, ids as JSON strings, no redirects. The header names "access_token" and "device_type"
// contain underscores and are read as they come.
//
// Stand-ins that tell the truth: a route reads its body through the typed readers of CloudCall
// (text, id, integer, boolean, ids, object, ...), which refuse a member of the wrong JSON type as
// the gateway does; a reply carries each field only where the program is meant to read it; the
// request log keeps every body with its password members masked.

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include "sim/cloud/CloudMembers.h"
#include "sim/cloud/CloudReply.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSqlDatabase>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <vector>

class CloudServer;
class ProtocolSplitter;

// One api() request as the route sees it. Handlers run with the state lock held. Members of the
// body are read through the typed readers of CloudMembers (text, id, integer, ...): one of the
// wrong JSON type ends the call with the gateway's refusal.
struct CloudCall : CloudMembers
{
    CloudCall(const httplib::Request &request, CloudServer &cloud, const QJsonObject &body)
        : CloudMembers(body)
        , req(request)
        , server(cloud)
    {
    }

    const httplib::Request &req;
    CloudServer &server;

    QString token() const;
    QString param(const char *name) const;
    QString match(int index) const;
    QSqlDatabase db() const;
    // The signed-in user's uuid, or empty with *failure set (no token 401, superseded token 403).
    QString requireUser(CloudReply *failure) const;
};

enum class Verb { Get, Post, Delete };

namespace ApiFlag {
enum : unsigned {
    None = 0,
    // The body carries a password. Every logged JSON body has its password members masked; on these
    // routes a body that is not JSON (and so cannot be masked) is kept out of the log whole.
    SecretBody = 1,
    AnyClient = 2,  // no "device_type: client" header required
};
}

using ApiHandler = std::function<CloudReply(CloudCall &)>;

// The handler of a call only a signed-in teacher makes; it gets the teacher's uuid. Without one the
// call answers as CloudCall::requireUser says (401, or 403 for a superseded token).
using TeacherHandler = std::function<CloudReply(CloudCall &, const QString &uuid)>;
ApiHandler forTeacher(TeacherHandler handler);
using Seeder = std::function<QString(CloudServer &, const QJsonValue &)>; // returns an error text

class CloudServer final
{
public:
    struct Options
    {
        QString dataDir;
        int port = 18443; // 0 = any free port
        bool demo = false;
        bool demoCourses = false; // with demo: a day of courses for the demo teacher
        QString seedFile;
    };

    static constexpr const char *kHost = "127.0.0.1";
    static constexpr const char *kDemoPhone = "13800000000";
    static constexpr const char *kDemoPassword = "demo1234";
    static constexpr int kRequestLogSize = 1000;

    explicit CloudServer(Options options);
    ~CloudServer();
    CloudServer(const CloudServer &) = delete;
    CloudServer &operator=(const CloudServer &) = delete;

    // Opens the state, makes or loads the certificate, registers all routes, seeds, binds the port.
    bool start(QString *error);
    void run(); // serves until stop()
    void stop();
    int port() const { return m_port; }
    QString caFile() const;
    QString dataDir() const { return m_options.dataDir; }
    bool isDemo() const { return m_options.demo; }
    bool hasDemoCourses() const { return m_options.demo && m_options.demoCourses; }

    // Route registration (pattern is a regex on the decoded path, e.g. "/gateway/user/user/login").
    void api(Verb verb, const std::string &pattern, ApiHandler handler, unsigned flags = ApiFlag::None);
    // plainToo: a GET route also served over plain HTTP (the media and preview addresses); everything
    // else answers over HTTPS only.
    void raw(Verb verb, const std::string &pattern, httplib::Server::Handler handler, bool plainToo = false);
    // A POST route that gets a multipart form byte for byte in req.body (httplib would parse it
    // and drop what it does not understand, e.g. an unquoted file name); the form's own
    // Content-Type arrives as "X-Form-Content-Type". Bodies of these routes stay out of the log.
    void rawForm(const std::string &pattern, httplib::Server::Handler handler);
    void registerSeeder(const QString &key, Seeder seeder);
    // Applies a seed document: every key goes to the seeder registered for it.
    QString seed(const QJsonObject &doc);
    // A seed document an area applies with --demo, after the demo teacher exists.
    void addDemoSeed(const QJsonObject &doc) { m_demoSeeds.push_back(doc); }

    // State: one SQLite connection per thread on the same file; hold the lock for read-modify-write.
    std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock<std::recursive_mutex>(m_stateMutex); }
    QSqlDatabase db();
    bool exec(const QString &sql, const QVariantList &binds = {}, QString *error = nullptr);

    // Account basics shared by every area.
    QString uuidForToken(const QString &token, int *code) const;
    QString issueToken(const QString &uuid);

    // Test hooks: faults per path and the request log.
    struct Fault
    {
        int delayMs = 0;
        int httpStatus = 0;  // a non-200 HTTP status
        bool hasCode = false;
        int code = 0;        // an envelope code with msg
        QString msg;
        bool hasBody = false;
        std::string body;    // a raw 200 body (not JSON, an array, ...)
        bool drop = false;   // headers, then the connection closes without the body
        int times = -1;      // how many requests it hits; -1 = until cleared
    };
    void setFault(const std::string &path, const Fault &fault);
    void clearFaults();
    // Requests waiting out a fault's delay go on at once.
    void releaseDelayed();
    QJsonArray requestLog(const QString &pathFilter) const;
    void clearRequestLog();
    // Waits up to ms unless the server stops first; returns false when stopping.
    bool pause(int ms);

    static std::string envelope(int code, const QString &msg, const QJsonValue &data = QJsonValue());
    static QString hashPassword(const QString &password, const QString &salt = QString());
    static bool checkPassword(const QString &password, const QString &stored);
    static QString newId();
    static QString newToken();

    // The origins whose scripts may call the gateway from a browser (CORS).
    static bool isPageOrigin(const std::string &origin);

private:
    bool openState(QString *error);
    void installHooks(httplib::Server &http);
    void record(const httplib::Request &req);
    bool applyFault(const httplib::Request &req, httplib::Response &res);

    Options m_options;
    std::unique_ptr<httplib::SSLServer> m_http;
    std::unique_ptr<httplib::Server> m_plain;
    std::unique_ptr<ProtocolSplitter> m_front;
    int m_port = 0;
    QString m_dbPath;
    mutable std::recursive_mutex m_stateMutex;
    std::map<QString, Seeder> m_seeders;
    std::vector<QJsonObject> m_demoSeeds;
    std::vector<std::regex> m_secretPatterns;
    std::vector<std::regex> m_formPatterns;

    mutable std::mutex m_hookMutex;
    std::map<std::string, Fault> m_faults;
    std::deque<QJsonObject> m_requests;
    std::condition_variable m_stopCv;
    bool m_stopping = false;
    quint64 m_releases = 0; // counts releaseDelayed(), under m_hookMutex
};
