/*
 * Checks the sign-in state and the Android app list kept by the one PublicUtils instance. The
 * slots share that instance, so the first check of loginFollowsToken needs a process in which
 * nobody has signed in yet. Objects handed to the list are owned by it from then on.
 */
#include "core/AndroidAppInfo.h"
#include "core/PublicUtils.h"

#include <QPointer>
#include <QtTest>

class TestPublicUtils : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loginFollowsToken()
    {
        auto *u = PublicUtils::getInstance();
        QVERIFY(!u->isLogin());
        u->setUserInfo(" ", "id", "n", "user", "pw", "nick", "e", "m", "h", true);
        QVERIFY(u->isLogin()); // only emptiness counts
        u->clearUserInfo();
        QVERIFY(!u->isLogin());
        QVERIFY(u->isScanLogin()); // kept until the next sign-in
        QVERIFY(u->getUserInfo()->password.isEmpty());
    }

    void appListKeepsReusedObjects()
    {
        auto *u = PublicUtils::getInstance();
        auto *a = new AndroidAppInfo;
        a->setPackageName("a");
        auto *b = new AndroidAppInfo;
        b->setPackageName("b");
        // A QPointer turns null when its object is destroyed, so the deletion can be checked
        // without touching freed memory.
        QPointer<AndroidAppInfo> pa(a), pb(b);
        u->setAndroidApps({a, b});
        auto *c = new AndroidAppInfo;
        c->setPackageName("c");
        // a is in both lists and must survive; b is dropped and must be deleted before the call
        // returns, as no event loop runs here.
        u->setAndroidApps({a, c});
        QVERIFY(pa);
        QVERIFY(!pb);
        QCOMPARE(u->getAndroidApps().size(), 2);
    }

    void removeTakesOnlyFirstMatch()
    {
        auto *u = PublicUtils::getInstance();
        auto *x = new AndroidAppInfo;
        x->setPackageName("dup");
        auto *y = new AndroidAppInfo;
        y->setPackageName("dup");
        u->setAndroidApps({x, y});
        u->removeAndroidApp("dup");
        QCOMPARE(u->getAndroidApps(), QList<AndroidAppInfo *>{y});
        u->removeAndroidApp("missing");
        QCOMPARE(u->getAndroidApps().size(), 1);
        u->clearAndroidApps();
        QVERIFY(u->getAndroidApps().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPublicUtils)
#include "tst_publicutils.moc"
