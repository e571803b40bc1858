/*
 * Serves the account routes of the cloud server from its SQL tables: password sign-in, profile and
 * menu, QR sign-in, and password reset by SMS code. registerAccountRoutes creates the two code
 * tables, registers the user seeder and adds the handlers, which keep no state of their own and
 * meet only through the database. A QR id is created, confirmed through a test hook and then
 * redeemed by the status poll, while a reset code is issued, checked and finally used up by the
 * password change. Times are in whole seconds throughout.
 */
#include "sim/cloud/CloudRoutes.h"
#include "sim/cloud/CloudServer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QSqlQuery>

// Account sign-in, QR sign-in and password reset.
namespace {

constexpr qint64 kQrLifetimeSecs = 300;  // longer than the client's 60 s refresh
constexpr qint64 kSmsLifetimeSecs = 300;
// Both limits are inclusive and are compared with QString::size(), which counts UTF-16 units
// rather than bytes.
constexpr int kPasswordMin = 6;
constexpr int kPasswordMax = 16;
constexpr qint64 kPlatformCode = 201; // the desktop's platform

const QString kNoAccount = QStringLiteral("账号不存在");
const QString kBadPassword = QStringLiteral("账号或密码错误");
const QString kBadCode = QStringLiteral("验证码错误");

// Seconds, not milliseconds: the lifetimes above are added to or compared with this value, and the
// tables store it as it is.
qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// A copy of one users row. When found is false the other fields are just defaults, so callers test
// it before they use the rest.
struct User
{
    QString uuid, username, passwordHash, name, nickname, email, sex, headPath;
    bool hasLiveMenu = false;
    bool found = false;
};

// Looks up one user by the given column. A placeholder can bind a value but not a column name, so
// the name is pasted into the SQL text and must be a literal from the code; the callers here pass
// "username" or "uuid". The value itself is bound.
User findUser(CloudServer &server, const char *column, const QString &value)
{
    QSqlQuery q(server.db());
    q.prepare(QStringLiteral("SELECT uuid, username, password_hash, name, nickname, email, sex, headPath, has_live_menu"
                             " FROM users WHERE %1 = ?").arg(QLatin1String(column)));
    q.addBindValue(value);
    User u;
    // An empty value skips the query, so a row with an empty column cannot match it. A failed
    // query looks the same to the caller as a missing user.
    if (value.isEmpty() || !q.exec() || !q.next())
        return u;
    u.uuid = q.value(0).toString();
    u.username = q.value(1).toString();
    u.passwordHash = q.value(2).toString();
    u.name = q.value(3).toString();
    u.nickname = q.value(4).toString();
    u.email = q.value(5).toString();
    u.sex = q.value(6).toString();
    u.headPath = q.value(7).toString();
    u.hasLiveMenu = q.value(8).toInt() != 0;
    u.found = true;
    return u;
}

// Each reply carries the user's fields where the program reads them and nowhere else, so a
// reader that looks in the wrong place finds nothing.
QJsonObject loginUserJson(const User &u)
{
    return QJsonObject{{"uuid", u.uuid}, {"name", u.name}};
}

QJsonObject personalInfoJson(const User &u)
{
    return QJsonObject{{"username", u.username}, {"email", u.email}, {"sex", u.sex}, {"headPath", u.headPath}};
}

// The password comes in separately because a User holds only its hash.
QJsonObject qrUserJson(const User &u, const QString &password)
{
    return QJsonObject{{"uuid", u.uuid},       {"name", u.name},   {"username", u.username}, {"nickname", u.nickname},
                       {"password", password}, {"email", u.email}, {"sex", u.sex},           {"headPath", u.headPath}};
}

using Need = CloudMembers::Need;

// users: [{"username" (11 digits), "password", "name", "nickname", "email", "sex", "headPath",
//          "openId", "hasLiveMenu", "uuid"}]; an existing username is updated.
QString seedUsers(CloudServer &server, const QJsonValue &value)
{
    // Returns an empty string on success and an error text otherwise. Entries are written one
    // after another, so those before a faulty one have already been stored when it is reported.
    if (!value.isArray())
        return QStringLiteral("\"users\" must be an array");
    for (const QJsonValue &v : value.toArray()) {
        // An element that is no object turns into an empty one here and is then refused for
        // lacking a username.
        const QJsonObject o = v.toObject();
        const QString username = o.value(QStringLiteral("username")).toString();
        const QString password = o.value(QStringLiteral("password")).toString();
        if (username.isEmpty() || password.isEmpty())
            return QStringLiteral("a seeded user needs username and password");
        const User existing = findUser(server, "username", username);
        // A known username keeps its uuid even when the entry names another, because tokens and
        // confirmed QR ids refer to the user by uuid. A new user takes the entry's uuid, or a
        // fresh one if that is empty.
        QString uuid = existing.found ? existing.uuid : o.value(QStringLiteral("uuid")).toString();
        if (uuid.isEmpty())
            uuid = CloudServer::newId();
        QString error;
        // The statement writes the whole row, so a field left out of the entry ends up empty, or 0
        // for the menu flag, instead of keeping its old value.
        const bool ok = server.exec(
            QStringLiteral("INSERT OR REPLACE INTO users (uuid, username, password_hash, name, nickname, email, sex,"
                           " headPath, openId, has_live_menu) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {uuid, username, CloudServer::hashPassword(password), o.value(QStringLiteral("name")).toString(),
             o.value(QStringLiteral("nickname")).toString(), o.value(QStringLiteral("email")).toString(),
             o.value(QStringLiteral("sex")).toString(), o.value(QStringLiteral("headPath")).toString(),
             o.value(QStringLiteral("openId")).toString(), o.value(QStringLiteral("hasLiveMenu")).toBool() ? 1 : 0},
            &error);
        if (!ok)
            return error;
    }
    return QString();
}

// True when the phone has an unused code with this text that has not expired. The comparison is
// strict: a code issued at second 1000 expires at 1300, so it passes at 1299 and fails at 1300.
// The check does not use the code up; that is left to the password change.
bool codeValid(CloudServer &server, const QString &phone, const QString &code)
{
    QSqlQuery q(server.db());
    q.prepare(QStringLiteral("SELECT 1 FROM sms_codes WHERE phone = ? AND code = ? AND used = 0 AND expires_at > ?"));
    q.addBindValue(phone);
    q.addBindValue(code);
    q.addBindValue(now());
    return !code.isEmpty() && q.exec() && q.next();
}

} // namespace

void registerAccountRoutes(CloudServer &server)
{
    // The password a confirmed code hands out is the one the phone signed in with; it is kept only
    // until the status reply hands it out (the accounts themselves keep hashes).
    server.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS qr_codes (qrCodeId TEXT PRIMARY KEY, created_at INTEGER,"
                               " confirmed_uuid TEXT, confirmed_password TEXT, consumed INTEGER DEFAULT 0)"));
    server.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sms_codes (phone TEXT, code TEXT, expires_at INTEGER,"
                               " used INTEGER DEFAULT 0, sent_at INTEGER)"));
    server.registerSeeder(QStringLiteral("users"), seedUsers);

    server.api(Verb::Post, "/gateway/user/edu/hero/check/deviceType/login", [](CloudCall &call) {
        // Only loginType 1 passes. The reply tells whether the account exists, with the same code
        // 2008 that the sign-in route gives for an unknown name.
        if (call.integer("loginType", Need::Required) != 1)
            return CloudReply::fail(400, QStringLiteral("loginType 无效"));
        const User u = findUser(call.server, "username", call.text("username", Need::Required));
        return u.found ? CloudReply::ok() : CloudReply::fail(2008, kNoAccount);
    });

    // The nickname sits beside the user record, not in it.
    server.api(Verb::Post, "/gateway/user/user/login", [](CloudCall &call) {
        const QString username = call.text("username", Need::Required);
        const QString password = call.text("password", Need::Required);
        if (call.integer("platformCode", Need::Required) != kPlatformCode)
            return CloudReply::fail(400, QStringLiteral("platformCode 无效"));
        // An unknown account and a wrong password give different codes, 2008 and 1004. The token
        // is issued only after both checks have passed, so a refused sign-in leaves no token
        // behind.
        const User u = findUser(call.server, "username", username);
        if (!u.found)
            return CloudReply::fail(2008, kNoAccount);
        if (!CloudServer::checkPassword(password, u.passwordHash))
            return CloudReply::fail(1004, kBadPassword);
        const QString token = call.server.issueToken(u.uuid);
        return CloudReply::ok(QJsonObject{{"app_token", token}, {"nickname", u.nickname}, {"user", loginUserJson(u)}});
    }, ApiFlag::SecretBody);

    server.api(Verb::Post, "/gateway/user/edu/cloud/get/personal/info", [](CloudCall &call) {
        CloudReply failure;
        // An empty uuid means the caller is not signed in, and failure then holds the reply to
        // send.
        const QString uuid = call.requireUser(&failure);
        if (uuid.isEmpty())
            return failure;
        const QString asked = call.id("userId");
        // The userId may be left out, but one that is given must be the caller's own. The lookup
        // below uses the uuid of the signed-in user in either case.
        if (!asked.isEmpty() && asked != uuid)
            return CloudReply::fail(401, QStringLiteral("无权访问"));
        return CloudReply::ok(personalInfoJson(findUser(call.server, "uuid", uuid)));
    });

    server.api(Verb::Post, "/gateway/user/edu/cloud/get/my/menu", [](CloudCall &call) {
        CloudReply failure;
        const QString uuid = call.requireUser(&failure);
        if (uuid.isEmpty())
            return failure;
        const User u = findUser(call.server, "uuid", uuid);
        QJsonArray courseChildren{QJsonObject{{"menuName", QStringLiteral("常规课程")}},
                                  QJsonObject{{"menuName", QStringLiteral("互动课程")}}};
        // The course entry has two children by default and a third for users whose has_live_menu
        // is set, so seeding decides which menu a client sees.
        if (u.hasLiveMenu)
            courseChildren.append(QJsonObject{{"menuName", QStringLiteral("直播课程")}});
        return CloudReply::ok(QJsonArray{
            QJsonObject{{"menuName", QStringLiteral("首页")}, {"children", QJsonArray()}},
            QJsonObject{{"menuName", QStringLiteral("课程")}, {"children", courseChildren}},
            QJsonObject{{"menuName", QStringLiteral("资源")}, {"children", QJsonArray()}},
        });
    });

    // --- QR sign-in ---
    server.api(Verb::Get, "/gateway/user/user/hero/createQrCodeId", [](CloudCall &call) {
        // The new row has no confirmed_uuid and consumed at its default 0, which the status route
        // reads as still waiting for the phone.
        const QString id = CloudServer::newId();
        call.server.exec(QStringLiteral("INSERT INTO qr_codes (qrCodeId, created_at) VALUES (?, ?)"), {id, now()});
        return CloudReply::ok(id);
    });

    server.api(Verb::Post, "/gateway/user/user/hero/qrCode/loginStatus", [](CloudCall &call) {
        const QString qrCodeId = call.id("qrCodeId", Need::Required);
        QSqlQuery q(call.db());
        q.prepare(QStringLiteral("SELECT created_at, confirmed_uuid, consumed, confirmed_password FROM qr_codes"
                                 " WHERE qrCodeId = ?"));
        q.addBindValue(qrCodeId);
        // The order matters, since the values can be read only after next() has found a row. An
        // unknown id, a consumed one and one that is too old all give 4002. An id created at
        // second 1000 still works at 1300 and fails from 1301.
        if (!q.exec() || !q.next() || q.value(2).toInt() != 0 || now() - q.value(0).toLongLong() > kQrLifetimeSecs)
            return CloudReply::fail(4002, QStringLiteral("二维码已失效"));
        const QString confirmed = q.value(1).toString();
        // A NULL column reads as an empty string. Waiting is reported as success with an empty
        // token, so the client can tell it from an expired id and go on polling.
        if (confirmed.isEmpty())
            return CloudReply::ok(QJsonObject{{"token", QString()}});
        // Copied before the UPDATE below sets the column to NULL.
        const QString password = q.value(3).toString();
        const User u = findUser(call.server, "uuid", confirmed);
        if (!u.found)
            return CloudReply::fail(2008, kNoAccount);
        // Marks the id as spent before the token is issued, so the next poll with the same id gets
        // 4002. An account that no longer exists returned earlier and leaves the row as it was.
        call.server.exec(QStringLiteral("UPDATE qr_codes SET consumed = 1, confirmed_password = NULL WHERE qrCodeId = ?"),
                         {qrCodeId});
        return CloudReply::ok(QJsonObject{{"token", call.server.issueToken(u.uuid)}, {"user", qrUserJson(u, password)}});
    });

    // Test hook: the phone app, signed in as an account, confirms a QR id.
    // Body {"qrCodeId", "username", "password"}; the password must be the account's.
    server.api(Verb::Post, "/__standin/qr/confirm", [](CloudCall &call) {
        const QString qrCodeId = call.text("qrCodeId", Need::Required);
        const QString password = call.text("password", Need::Required);
        const User u = findUser(call.server, "username", call.text("username", Need::Required));
        if (!u.found)
            return CloudReply::fail(2008, kNoAccount);
        // The status route later hands this password out as the account's own, so it has to match
        // the stored hash before it is kept.
        if (!CloudServer::checkPassword(password, u.passwordHash))
            return CloudReply::fail(1004, kBadPassword);
        QSqlQuery q(call.db());
        // A spent id matches no row, and neither does an unknown one, so both end in 4002 through
        // the row count. The age is not looked at here but at the next status poll. Confirming
        // again before that poll replaces the earlier account.
        q.prepare(QStringLiteral("UPDATE qr_codes SET confirmed_uuid = ?, confirmed_password = ? WHERE qrCodeId = ?"
                                 " AND consumed = 0"));
        q.addBindValue(u.uuid);
        q.addBindValue(password);
        q.addBindValue(qrCodeId);
        if (!q.exec() || q.numRowsAffected() != 1)
            return CloudReply::fail(4002, QStringLiteral("二维码已失效"));
        return CloudReply::ok();
    }, ApiFlag::AnyClient | ApiFlag::SecretBody);

    // --- password reset ---
    server.api(Verb::Post, "/gateway/user/user/hero/phone/isUse", [](CloudCall &call) {
        // The answer is the string "1" or "0", not a boolean.
        const bool known = findUser(call.server, "username", call.text("username", Need::Required)).found;
        return CloudReply::ok(known ? QStringLiteral("1") : QStringLiteral("0"));
    });

    server.api(Verb::Get, R"(/gateway/user/user/getForgetPassCode/([^/]+))", [](CloudCall &call) {
        // The phone number is the last path segment, captured by the group in the route pattern.
        const QString phone = call.match(1);
        if (!findUser(call.server, "username", phone).found)
            return CloudReply::fail(2008, kNoAccount);
        // bounded(900000) gives 0 to 899999, so the code runs from 100000 to 999999 and has six
        // digits without a leading zero.
        const QString code = QString::number(100000 + QRandomGenerator::global()->bounded(900000));
        // Adds a row instead of replacing one, so an earlier code for the phone stays usable until
        // it expires or a reset uses it up. The used column takes its default 0.
        call.server.exec(QStringLiteral("INSERT INTO sms_codes (phone, code, expires_at, sent_at) VALUES (?, ?, ?, ?)"),
                         {phone, code, now() + kSmsLifetimeSecs, now()});
        return CloudReply::ok();
    });

    server.api(Verb::Post, "/gateway/user/user/check/forgetPasswordCode", [](CloudCall &call) {
        // The code stays unused after this check, because the client has to send it again with the
        // new password.
        return codeValid(call.server, call.text("username", Need::Required), call.text("code", Need::Required))
                   ? CloudReply::ok()
                                                                                  : CloudReply::fail(3001, kBadCode);
    });

    server.api(Verb::Post, "/gateway/user/user/app/forgetPassUpdate", [](CloudCall &call) {
        const QString phone = call.text("username", Need::Required);
        const QString code = call.text("code", Need::Required);
        const QString password = call.text("password", Need::Required);
        if (!codeValid(call.server, phone, code))
            return CloudReply::fail(3001, kBadCode);
        // Checked after the code but before anything is written, so a password of the wrong length
        // does not cost the user the code. Lengths 6 and 16 pass, 5 and 17 are refused.
        if (password.size() < kPasswordMin || password.size() > kPasswordMax)
            return CloudReply::fail(1005, QStringLiteral("密码长度为6-16位"));
        call.server.exec(QStringLiteral("UPDATE users SET password_hash = ? WHERE username = ?"),
                         {CloudServer::hashPassword(password), phone});
        // Uses up all codes of this phone, not just the one sent, so an older code that has not
        // expired cannot reset the password again.
        call.server.exec(QStringLiteral("UPDATE sms_codes SET used = 1 WHERE phone = ?"), {phone});
        return CloudReply::ok();
    }, ApiFlag::SecretBody);

    // Test hook: the last SMS code sent to ?phone=.
    server.api(Verb::Get, "/__standin/sms", [](CloudCall &call) {
        QSqlQuery q(call.db());
        // Sorted by rowid because sent_at counts whole seconds and two codes sent within one
        // second would tie. Used and expired codes are returned as well.
        q.prepare(QStringLiteral("SELECT code FROM sms_codes WHERE phone = ? ORDER BY rowid DESC LIMIT 1"));
        q.addBindValue(call.param("phone"));
        if (!q.exec() || !q.next())
            return CloudReply::fail(404, QStringLiteral("no code sent"));
        return CloudReply::ok(QJsonObject{{"code", q.value(0).toString()}});
    }, ApiFlag::AnyClient);

    // Test hook: supersede every token of {"username"}; they then answer 403.
    server.api(Verb::Post, "/__standin/tokens/invalidate", [](CloudCall &call) {
        // The tokens table is keyed to users by uuid, so the username is resolved first.
        const User u = findUser(call.server, "username", call.text("username", Need::Required));
        if (!u.found)
            return CloudReply::fail(2008, kNoAccount);
        call.server.exec(QStringLiteral("UPDATE tokens SET valid = 0 WHERE uuid = ?"), {u.uuid});
        return CloudReply::ok();
    }, ApiFlag::AnyClient);
}
