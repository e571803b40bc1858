/*
 * Holds the one context object and changes what it owns: the user record and the list of app
 * objects. The list takes over the pointers put into it, so replacing, removing and clearing
 * delete what they drop. A pointer taken from getAndroidApps() earlier therefore dangles once its
 * object has left the list.
 */
#include "core/PublicUtils.h"

#include "core/AndroidAppInfo.h"

#include <QSet>

PublicUtils *PublicUtils::getInstance()
{
    // Built on the first call, which C++11 guards against concurrent callers; being held by a
    // plain pointer, it is not destroyed by static cleanup at exit.
    static PublicUtils *s = new PublicUtils;
    return s;
}

void PublicUtils::setUserInfo(const QString &token, const QString &uuid, const QString &name,
                              const QString &username, const QString &password, const QString &nickname,
                              const QString &email, const QString &sex, const QString &headPath, bool scanLogin)
{
    userInfo.token = token;
    userInfo.uuid = uuid;
    userInfo.name = name;
    userInfo.username = username;
    userInfo.password = password;
    userInfo.nickname = nickname;
    userInfo.email = email;
    userInfo.sex = sex;
    userInfo.headPath = headPath;
    userInfo.scanLogin = scanLogin;
}

void PublicUtils::clearUserInfo()
{
    for (QString *f : {&userInfo.token, &userInfo.uuid, &userInfo.name, &userInfo.username, &userInfo.password,
                       &userInfo.nickname, &userInfo.email, &userInfo.sex, &userInfo.headPath})
        f->clear();
}

void PublicUtils::addAndroidApp(AndroidAppInfo *app)
{
    if (app)
        androidApps.append(app);
}

void PublicUtils::setAndroidApps(const QList<AndroidAppInfo *> &apps)
{
    // Objects that are also in the new list are kept: deleting them would leave dangling pointers.
    const QSet<AndroidAppInfo *> keep(apps.begin(), apps.end());
    for (AndroidAppInfo *old : qAsConst(androidApps))
        if (!keep.contains(old))
            delete old;
    androidApps = apps;
}

void PublicUtils::removeAndroidApp(const QString &packageName)
{
    for (int i = 0; i < androidApps.size(); ++i) {
        if (androidApps.at(i)->getPackageName() == packageName) {
            // takeAt() unlinks the pointer before the delete, and returning at once leaves a
            // second app with the same package name in place.
            delete androidApps.takeAt(i);
            return;
        }
    }
}

void PublicUtils::clearAndroidApps()
{
    while (!androidApps.isEmpty())
        delete androidApps.takeLast();
}
