/*
 * Keeps the account data of the current user in one object that is read through getters and
 * written either through setters or straight into the public fields. Both ways have the same
 * effect, because the setters only assign. No signal tells of a change, so readers have to ask
 * again. Emptying the token leaves the other fields as they were; each has to be reset by itself.
 */
#pragma once

#include <QObject>
#include <QString>

// The signed-in teacher. An empty token means nobody is signed in; the password stays in memory only.
class UserInfo final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UserInfo)
public:
    explicit UserInfo(QObject *parent = nullptr);

    QString getToken() const { return token; }
    void setToken(const QString &v) { token = v; }
    QString getUuid() const { return uuid; }
    void setUuid(const QString &v) { uuid = v; }
    QString getName() const { return name; }
    void setName(const QString &v) { name = v; }
    QString getUsername() const { return username; }
    void setUsername(const QString &v) { username = v; }
    QString getPassword() const { return password; }
    void setPassword(const QString &v) { password = v; }
    QString getNickname() const { return nickname; }
    void setNickname(const QString &v) { nickname = v; }
    QString getEmail() const { return email; }
    void setEmail(const QString &v) { email = v; }
    QString getSex() const { return sex; }
    void setSex(const QString &v) { sex = v; }
    QString getHeadPath() const { return headPath; }
    void setHeadPath(const QString &v) { headPath = v; }
    bool hasLiveCourseMenu() const { return liveCourseMenu; }
    void setHasLiveCourseMenu(bool v) { liveCourseMenu = v; }
    bool isScanLogin() const { return scanLogin; }
    void setScanLogin(bool v) { scanLogin = v; }

    // Written directly by the application context.
    QString token;
    QString uuid;
    QString name;
    QString username;
    QString password;
    QString nickname;
    QString email;
    QString sex;
    QString headPath;
    bool scanLogin = false;

private:
    // Private, unlike the fields above, so it changes only through setHasLiveCourseMenu(); false
    // until then.
    bool liveCourseMenu = false;
};
