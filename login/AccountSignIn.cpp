/*
 * Signs a teacher in through a chain of gateway posts: device check, account login, personal info,
 * menu. Each handler judges the reply of its own step and either emits signalFailed and stops or
 * sets up the next post, so replies must be handed in that order. Values that one reply yields and
 * a later step needs wait in the members, which hold one chain at a time. requestPersonalInfo and
 * requestMenu also let a caller that already has a token join partway.
 */
#include "login/AccountSignIn.h"

#include "core/ApiReply.h"
#include "core/HttpHelper.h"
#include "core/PublicUtils.h"
#include "login/LoginRules.h"

#include <QJsonObject>

namespace
{
// A missing key or a value that is not a JSON string gives an empty string, so an incomplete reply
// travels on as empty fields instead of failing here.
QString member(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}
} // namespace

AccountSignIn::AccountSignIn(HttpHelper &http, QObject *parent) : QObject(parent), m_http(http) {}

void AccountSignIn::clear()
{
    m_phone.clear();
    m_password.clear();
    m_token.clear();
    m_uuid.clear();
    m_name.clear();
    m_nickname.clear();
    m_pendingScan = false;
}

void AccountSignIn::start(const QString &phone, const QString &password)
{
    clear();
    m_phone = phone;
    m_password = password;
    m_http.postApi(QLatin1String(kDeviceCheckPath), QJsonObject{{"loginType", kLoginType}, {"username", m_phone}},
                   QString());
}

void AccountSignIn::handleDeviceCheck(const ApiReply &reply)
{
    if (!reply.isSuccess()) {
        Q_EMIT signalFailed(LoginRules::accountErrorText(reply.code(), reply.msg()));
        return;
    }
    // Uses the phone and password kept by start(); a clear() between the two replies would send
    // them empty.
    m_http.postApi(QLatin1String(kLoginPath),
                   QJsonObject{{"username", m_phone}, {"password", m_password}, {"platformCode", kPlatformCode}},
                   QString());
}

void AccountSignIn::handleAccountLogin(const ApiReply &reply)
{
    if (!reply.isSuccess()) {
        Q_EMIT signalFailed(LoginRules::accountErrorText(reply.code(), reply.msg()));
        return;
    }
    const QJsonObject data = reply.dataObject();
    const QJsonObject user = data.value(QStringLiteral("user")).toObject();
    // The nickname sits beside the user record, not inside it.
    requestPersonalInfo(member(data, "app_token"), member(user, "uuid"), member(user, "name"), member(data, "nickname"),
                        m_password, false);
}

void AccountSignIn::requestPersonalInfo(const QString &token, const QString &uuid, const QString &name,
                                        const QString &nickname, const QString &password, bool scanLogin)
{
    m_token = token;
    m_uuid = uuid;
    m_name = name;
    m_nickname = nickname;
    m_password = password;
    m_pendingScan = scanLogin;
    m_http.postApi(QLatin1String(kPersonalInfoPath), QJsonObject{{"userId", m_uuid}}, m_token);
}

void AccountSignIn::handlePersonalInfo(const ApiReply &reply)
{
    if (!reply.isSuccess()) {
        Q_EMIT signalFailed(reply.msg());
        return;
    }
    const QJsonObject data = reply.dataObject();
    const QString headPath = LoginRules::fullHeadPath(member(data, "headPath"), m_http.gatewayBase());
    // Must come before the menu step, because handleMenu() sets its flag on the user stored here.
    // The user name is the one in this reply, not the phone typed in.
    PublicUtils::getInstance()->setUserInfo(m_token, m_uuid, m_name, member(data, "username"), m_password, m_nickname,
                                            member(data, "email"), member(data, "sex"), headPath, m_pendingScan);
    // The password has reached the signed-in user; the chain needs it no longer.
    m_password.clear();
    requestMenu(m_token);
}

void AccountSignIn::requestMenu(const QString &token)
{
    m_token = token;
    m_http.postApi(menuPath(), QJsonObject(), token);
}

void AccountSignIn::handleMenu(const ApiReply &reply)
{
    if (!reply.isSuccess()) {
        Q_EMIT signalFailed(reply.msg());
        return;
    }
    PublicUtils::getInstance()->getUserInfo()->setHasLiveCourseMenu(LoginRules::liveCourseFlag(reply.data()));
    // Emitted after the flag is set, so a receiver finds the stored user complete.
    Q_EMIT signalLoginSuccess();
}
