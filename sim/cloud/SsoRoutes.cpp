/*
 * Serves a login page, issues and checks tickets kept in sso_tickets, and signs organisation users
 * in to the gateway. The page posts a name and password to authenticate, which stores a ticket
 * through issueTicket; the page gives it to the program, validateTgt turns it into an openId, and
 * organ/login turns that openId into an app token. Logout marks the ticket invalid but keeps its
 * row. findOrgUser backs each step that needs an account, and two test hooks create and list
 * tickets directly.
 */
#include "sim/cloud/CloudRoutes.h"
#include "sim/cloud/CloudServer.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSqlQuery>

// The organisation's single sign-on service (login page, ticket check, logout) and the gateway's
// organisation sign-in that trades an openId for a token.
namespace {

// The application key the desktop is registered with (its default setting).
const QString kAppKey = QStringLiteral("2b1b10e948360cf3a89e1787c0855e11");
// organ/login answers 400 to any other value.
constexpr qint64 kPlatformCode = 201; // the desktop's platform

// For the raw routes, which write their own response body instead of returning a CloudReply.
std::string json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// httplib gives an empty string for a parameter that is absent, so missing and empty look the same
// to the callers; of a repeated parameter the first value counts.
QString param(const httplib::Request &req, const char *name)
{
    return QString::fromStdString(req.get_param_value(name));
}

// The page the dialog's web view shows. It signs in with the service, then hands the ticket to
// the program through window.oauthCall, which the program's script sets up at document ready.
const char *const kLoginPage = R"HTML(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>统一身份认证</title>
<link rel="icon" href="data:,">
<style>
body { font-family: sans-serif; margin: 0; background: #F5F6FA; color: #333; }
.card { width: 520px; margin: 60px auto; background: #FFF; border-radius: 12px; padding: 36px 48px;
        box-shadow: 0 4px 18px rgba(0,0,0,.08); }
h1 { font-size: 26px; margin: 0 0 24px; text-align: center; }
input { width: 100%; box-sizing: border-box; font-size: 18px; padding: 12px; margin: 8px 0 16px;
        border: 1px solid #CCC; border-radius: 8px; }
button { width: 100%; font-size: 20px; padding: 12px; border: 0; border-radius: 8px; background: #2F6FDE;
         color: #FFF; cursor: pointer; }
#status { min-height: 24px; margin-top: 16px; text-align: center; color: #D91517; }
</style></head>
<body><div class="card">
<h1>机构统一身份认证</h1>
<form id="form">
<label for="username">账号</label><input id="username" name="username" autocomplete="off">
<label for="password">密码</label><input id="password" name="password" type="password">
<button id="submit" type="submit">登录</button>
</form>
<div id="status"></div>
</div>
<script>
function handOver(loginName, tgt, tries) {
  if (window.oauthCall && window.oauthCall.loginSuccess) {
    document.getElementById('status').textContent = '登录成功';
    window.oauthCall.loginSuccess(loginName, tgt);
  } else if (tries > 0) {
    setTimeout(function () { handOver(loginName, tgt, tries - 1); }, 100);
  } else {
    document.getElementById('status').textContent = '无法连接客户端';
  }
}
document.getElementById('form').addEventListener('submit', function (e) {
  e.preventDefault();
  var body = { username: document.getElementById('username').value,
               password: document.getElementById('password').value,
               deviceId: new URLSearchParams(location.search).get('deviceId') || '' };
  fetch('/sso-oauth/client/authenticate', { method: 'POST', headers: { 'Content-Type': 'application/json' },
                                            body: JSON.stringify(body) })
    .then(function (r) { return r.json(); })
    .then(function (r) {
      if (r.code !== 200) { document.getElementById('status').textContent = r.msg; return; }
      handOver(r.data.loginName, r.data.tgt, 100);
    })
    .catch(function () { document.getElementById('status').textContent = '网络异常'; });
});
</script></body></html>
)HTML";

// Stores a valid ticket and returns its text, making up a "TGT-" text when tgt is empty. As tgt is
// the primary key, a text already in use has its row replaced: the ticket is valid again, its
// logout count returns to 0 and it belongs to the openId given now.
QString issueTicket(CloudServer &server, const QString &openId, const QString &loginName, QString tgt)
{
    if (tgt.isEmpty())
        tgt = QStringLiteral("TGT-") + CloudServer::newId();
    server.exec(QStringLiteral("INSERT OR REPLACE INTO sso_tickets (tgt, openId, loginName, valid, created_at,"
                               " logouts) VALUES (?, ?, ?, 1, ?, 0)"),
                {tgt, openId, loginName, QDateTime::currentSecsSinceEpoch()});
    return tgt;
}

// The result of findOrgUser. Check found before using the other fields: it is true just for a user
// who has an openId, so fields can be filled while found is false.
struct OrgUser
{
    QString uuid, username, name, openId, passwordHash;
    bool found = false;
};

// Looks a user up by one column. The column name becomes part of the SQL text, so it must be a
// literal from this code, as with "username" and "openId" below; the value is bound.
OrgUser findOrgUser(CloudServer &server, const char *column, const QString &value)
{
    OrgUser u;
    // Without this, an empty openId could match a user whose openId is stored as empty text.
    if (value.isEmpty())
        return u;
    QSqlQuery q(server.db());
    q.prepare(QStringLiteral("SELECT uuid, username, name, openId, password_hash FROM users WHERE %1 = ?")
                  .arg(QLatin1String(column)));
    q.addBindValue(value);
    if (!q.exec() || !q.next())
        return u;
    u.uuid = q.value(0).toString();
    u.username = q.value(1).toString();
    u.name = q.value(2).toString();
    u.openId = q.value(3).toString();
    u.passwordHash = q.value(4).toString();
    // A user without an openId has a row but cannot sign in through the organisation, so callers
    // treat the account as missing.
    u.found = !u.openId.isEmpty();
    return u;
}

} // namespace

void registerSsoRoutes(CloudServer &server)
{
    // Runs before the routes are registered, since they read and write this table. A table that
    // already exists is left with its tickets.
    server.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sso_tickets (tgt TEXT PRIMARY KEY, openId TEXT,"
                               " loginName TEXT, valid INTEGER DEFAULT 1, created_at INTEGER,"
                               " logouts INTEGER DEFAULT 0)"));

    // The page is a constant and touches no database, so this handler takes no lock, unlike the
    // other two raw ones.
    server.raw(Verb::Get, "/sso-oauth/client/login", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(kLoginPage, "text/html; charset=utf-8");
    });

    // The page's own sign-in: {"username", "password", "deviceId"} of a user with an openId.
    server.api(Verb::Post, "/sso-oauth/client/authenticate", [](CloudCall &call) {
        const QString password = call.text("password", CloudMembers::Need::Required);
        const OrgUser u = findOrgUser(call.server, "username", call.text("username", CloudMembers::Need::Required));
        // found is tested first, so no password is compared for a missing account. Both failures
        // give the same code and text, and the page shows that text in its status line.
        if (!u.found || !CloudServer::checkPassword(password, u.passwordHash))
            return CloudReply::fail(1004, QStringLiteral("账号或密码错误"));
        // The empty last argument asks issueTicket for a fresh text, so each sign-in gets a ticket
        // of its own and earlier ones stay valid.
        const QString tgt = issueTicket(call.server, u.openId, u.username, QString());
        // This loginName is the one to show, the user's name or else the username, while the
        // ticket row keeps the username. The page hands both values to window.oauthCall; when that
        // is not there yet it tries again up to 100 times, 100 ms apart, about 10 seconds in all.
        return CloudReply::ok(QJsonObject{{"loginName", u.name.isEmpty() ? u.username : u.name}, {"tgt", tgt}});
    }, ApiFlag::AnyClient | ApiFlag::SecretBody);

    // ?appkey=&tgt=&client=pc&deviceId= -> {"success", "data": openId}; not the gateway envelope.
    server.raw(Verb::Get, "/sso-oauth/client/validateTgt", [&server](const httplib::Request &req,
                                                                    httplib::Response &res) {
        // A raw handler that uses the database takes the server's lock itself, and must do so
        // before its first query; the lock is held until the handler returns.
        auto lock = server.lock();
        // The reply starts as a failure with null data and is replaced on success alone, so a
        // wrong key, a wrong client, an empty deviceId and an unknown or logged-out ticket all
        // look the same to the program.
        QJsonObject reply{{"success", false}, {"data", QJsonValue()}};
        if (param(req, "appkey") == kAppKey && param(req, "client") == QLatin1String("pc")
            && !param(req, "deviceId").isEmpty()) {
            QSqlQuery q(server.db());
            // The check reads the ticket without using it up, so the same tgt can be validated
            // again until a logout sets valid to 0.
            q.prepare(QStringLiteral("SELECT openId FROM sso_tickets WHERE tgt = ? AND valid = 1"));
            q.addBindValue(param(req, "tgt"));
            if (q.exec() && q.next())
                reply = QJsonObject{{"success", true}, {"data", q.value(0).toString()}};
        }
        res.set_content(json(reply), "application/json");
    });

    server.raw(Verb::Get, "/sso-oauth/client/logout", [&server](const httplib::Request &req,
                                                               httplib::Response &res) {
        auto lock = server.lock();
        // Each logout adds to the count, even on a ticket that is already invalid, which lets the
        // ticket list show repeated calls. An unknown tgt changes no row and still gets success.
        server.exec(QStringLiteral("UPDATE sso_tickets SET valid = 0, logouts = logouts + 1 WHERE tgt = ?"),
                    {param(req, "tgt")});
        res.set_content(json(QJsonObject{{"success", true}}), "application/json");
    });

    // {"loginType": "1" (text), "openId", "platformCode": 201}.
    server.api(Verb::Post, "/gateway/user/edu/cloud/organ/login", [](CloudCall &call) {
        // The value is compared as text, "1", while platformCode below is read as a number.
        if (call.text("loginType", CloudMembers::Need::Required) != QLatin1String("1"))
            return CloudReply::fail(400, QStringLiteral("loginType 无效"));
        if (call.integer("platformCode", CloudMembers::Need::Required) != kPlatformCode)
            return CloudReply::fail(400, QStringLiteral("platformCode 无效"));
        // The openId is the data that validateTgt returned for the ticket.
        const OrgUser u = findOrgUser(call.server, "openId", call.text("openId", CloudMembers::Need::Required));
        if (!u.found)
            return CloudReply::fail(2008, QStringLiteral("账号不存在"));
        // The token is issued for the uuid, the key by which the gateway knows the user, and not
        // for the openId.
        return CloudReply::ok(QJsonObject{{"app_token", call.server.issueToken(u.uuid)},
                                          {"user", QJsonObject{{"uuid", u.uuid}, {"name", u.name}}}});
    });

    // Test hook: a ticket for {"username"} as if signed in on the page; {"tgt"} picks its text.
    server.api(Verb::Post, "/__standin/sso/ticket", [](CloudCall &call) {
        // Optional: when it is left out, issueTicket makes the text up. Passing the tgt of a
        // logged-out ticket makes that ticket valid again.
        const QString tgt = call.text("tgt");
        const OrgUser u = findOrgUser(call.server, "username", call.text("username", CloudMembers::Need::Required));
        if (!u.found)
            return CloudReply::fail(2008, QStringLiteral("账号不存在"));
        return CloudReply::ok(QJsonObject{{"tgt", issueTicket(call.server, u.openId, u.username, tgt)}});
    }, ApiFlag::AnyClient);

    // Test hook: every ticket with its state: [{"tgt", "openId", "loginName", "valid", "logouts"}].
    server.api(Verb::Get, "/__standin/sso/tickets", [](CloudCall &call) {
        QSqlQuery q(call.db());
        QJsonArray list;
        // In rowid order a ticket stored again under the same text moves to the end, because
        // replacing removes the old row and inserts a new one. Logged-out tickets are listed too,
        // and a failed query gives an empty list.
        if (q.exec(QStringLiteral("SELECT tgt, openId, loginName, valid, logouts FROM sso_tickets ORDER BY rowid"))) {
            while (q.next())
                list.append(QJsonObject{{"tgt", q.value(0).toString()},
                                        {"openId", q.value(1).toString()},
                                        {"loginName", q.value(2).toString()},
                                        {"valid", q.value(3).toInt() != 0},
                                        {"logouts", q.value(4).toInt()}});
        }
        return CloudReply::ok(list);
    }, ApiFlag::AnyClient);
}
