#include "core/PublicUtils.h"
#include "desktop/DesktopWindow.h"
#include "login/MqttLogin.h"
#include "login/ui/ForgetPasswordDialog.h"
#include "login/ui/HintLoginCloudDialog.h"
#include "login/ui/LoginView.h"
#include "login/ui/OrganizationLoginDialog.h"
#include "support/LinkFixture.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
template <typename T> T *topLevel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w))
            return t;
    return nullptr;
}
} // namespace

// The window's dialogs around sign-in: password reset, organisation sign-in and its failure, and
// the password a phone sends after a QR-code sign-in.
class TestSessionDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), refusingTcpPort()},
                           {QStringLiteral("Cloud/gatewayBase"),
                            QStringLiteral("https://%1:%2/gateway").arg(QLatin1String(kRefusingHost)).arg(refusingTcpPort())}});
    }
    void init() { window = new DesktopWindow; }
    void cleanup()
    {
        delete window;
        window = nullptr;
        PublicUtils::getInstance()->clearUserInfo();
    }

    void forgetPasswordDialogComesAndGoes()
    {
        Q_EMIT window->loginViewWidget()->signalForgetPassword();
        QPointer<ForgetPasswordDialog> dialog = window->findChild<ForgetPasswordDialog *>();
        QVERIFY(dialog);
        QVERIFY(!dialog->isHidden());
        Q_EMIT dialog->signalOnClose();
        QTRY_VERIFY(!dialog);
    }

    void organisationDialogGoesAfterTicketOrClose()
    {
        Q_EMIT window->loginViewWidget()->signalOrganizationLogin();
        QPointer<OrganizationLoginDialog> dialog = topLevel<OrganizationLoginDialog>();
        QVERIFY(dialog);
        QVERIFY(!dialog->parent());
        Q_EMIT dialog->signalOrganLogin(QStringLiteral("t1"), QStringLiteral("TGT-abc"));
        QTRY_VERIFY(!dialog);
        // A second dialog closed by itself goes too.
        Q_EMIT window->loginViewWidget()->signalOrganizationLogin();
        dialog = topLevel<OrganizationLoginDialog>();
        QVERIFY(dialog);
        Q_EMIT dialog->signalClose();
        QTRY_VERIFY(!dialog);
    }

    void refusedTicketShowsHint()
    {
        Q_EMIT window->loginViewWidget()->signalOrganizationLogin();
        QPointer<OrganizationLoginDialog> dialog = topLevel<OrganizationLoginDialog>();
        Q_EMIT window->loginViewWidget()->signalOrganizationLoginFailed();
        QTRY_VERIFY(!dialog);
        auto *hint = window->findChild<HintLoginCloudDialog *>();
        QVERIFY(hint);
        QVERIFY(!hint->isHidden());
    }

    void scanPasswordDecoded_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("stored");
        QTest::newRow("ascii") << QStringLiteral("cGFzc3dvcmQx") << QStringLiteral("password1");
        QTest::newRow("utf-8") << QString::fromLatin1(QStringLiteral("密码12").toUtf8().toBase64())
                               << QStringLiteral("密码12");
    }

    void scanPasswordDecoded()
    {
        QFETCH(QString, sent);
        QFETCH(QString, stored);
        window->onScancodePassword(sent);
        QCOMPARE(PublicUtils::getInstance()->getUserInfo()->getPassword(), stored);
    }

private:
    QTemporaryDir dir;
    DesktopWindow *window = nullptr;
};

QTEST_MAIN(TestSessionDialogs)
#include "tstx_sessiondialogs.moc"
