#pragma once

#include <QObject>
#include <QString>

class ApiReply;
class HttpHelper;

// The gateway calls that sign a teacher in: the device check and account login of the account
// tab, then the personal info and the menu that every way of signing in ends with. The page
// routes each reply here; the result is the signed-in UserInfo of PublicUtils.
class AccountSignIn final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountSignIn)
public:
    static constexpr const char *kDeviceCheckPath = "/user/edu/hero/check/deviceType/login";
    static constexpr const char *kLoginPath = "/user/user/login";
    static constexpr const char *kPersonalInfoPath = "/user/edu/cloud/get/personal/info";
    static constexpr const char *kMenuPath = "/user/edu/cloud/get/my/menu?pfId=101";
    static constexpr int kLoginType = 1;
    static constexpr int kPlatformCode = 201;

    explicit AccountSignIn(HttpHelper &http, QObject *parent = nullptr);

    // A new account chain with the editors' texts as they were at the click: the values held from
    // an earlier chain are dropped first, then the device check goes out.
    void start(const QString &phone, const QString &password);
    // Drops every value held between the steps.
    void clear();

    // The personal-info step, entered by the account and organisation chains.
    void requestPersonalInfo(const QString &token, const QString &uuid, const QString &name, const QString &nickname,
                             const QString &password, bool scanLogin);
    // The closing menu step of every chain.
    void requestMenu(const QString &token);

    void handleDeviceCheck(const ApiReply &reply);
    void handleAccountLogin(const ApiReply &reply);
    void handlePersonalInfo(const ApiReply &reply);
    void handleMenu(const ApiReply &reply);

    QString menuPath() const { return QString::fromLatin1(kMenuPath); }
    QString token() const { return m_token; }
    QString uuid() const { return m_uuid; }
    QString name() const { return m_name; }
    QString nickname() const { return m_nickname; }
    bool pendingScanFlag() const { return m_pendingScan; }

Q_SIGNALS:
    // The chain stopped; message is what the teacher is shown (may be empty).
    void signalFailed(const QString &message);
    // The signed-in user is stored.
    void signalLoginSuccess();

private:
    HttpHelper &m_http;
    QString m_phone;
    QString m_password;
    QString m_token;
    QString m_uuid;
    QString m_name;
    QString m_nickname;
    bool m_pendingScan = false;
};
