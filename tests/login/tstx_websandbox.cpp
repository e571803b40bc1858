// The organisation sign-on page opened the way the program starts, without the sandbox switch
// the display wrapper gives other tests: as root the web engine would otherwise end the process.
#include "core/AppSettings.h"
#include "login/ui/OrganizationLoginDialog.h"
#include "platform/WebEngineSandbox.h"
#include "support/CloudFixture.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

#include <unistd.h>

class TestWebSandbox : public QObject
{
    Q_OBJECT

    CloudFixture m_cloud;
    QTemporaryDir m_tmp;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_cloud.start({QStringLiteral("--demo")}), qPrintable(m_cloud.error()));
        const QString ini = m_tmp.filePath(QStringLiteral("Lumora2.ini"));
        m_cloud.writeSettings(ini, 5000);
        AppSettings::setSettingsFilePath(ini);
    }

    void signOnPageOpens()
    {
        OrganizationLoginDialog dialog;
        QSignalSpy loaded(dialog.webView(), &QWebEngineView::loadFinished);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(loaded.wait(20000));
        QVERIFY(loaded.last().at(0).toBool());
        QCOMPARE(dialog.webView()->url().path(), QStringLiteral("/sso-oauth/client/login"));
        // Only root needs the switch; anyone else keeps the sandbox.
        QCOMPARE(qEnvironmentVariable(WebEngineSandbox::kSwitch), geteuid() == 0 ? QStringLiteral("1") : QString());
    }

    void callersSwitchStays()
    {
        qputenv(WebEngineSandbox::kSwitch, QByteArray("0"));
        QVERIFY(!WebEngineSandbox::prepare());
        QCOMPARE(qgetenv(WebEngineSandbox::kSwitch), QByteArray("0"));
        qputenv(WebEngineSandbox::kSwitch, QByteArray("1"));
    }
};

int main(int argc, char **argv)
{
    qunsetenv(WebEngineSandbox::kSwitch);
    WebEngineSandbox::prepare();
    QApplication app(argc, argv);
    TestWebSandbox test;
    return QTest::qExec(&test, argc, argv);
}

#include "tstx_websandbox.moc"
