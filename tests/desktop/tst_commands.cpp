#include "core/AppSettings.h"
#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/ui/Toast.h"
#include "desktop/DesktopTransfers.h"
#include "desktop/DesktopWindow.h"
#include "platform/InstanceChannel.h"
#include "platform/SingleInstance.h"
#include "support/ChildProcess.h"
#include "support/LinkFixture.h"
#include "support/MosquittoFixture.h"
#include "tiles/BaseItemView.h"
#include "tiles/LumoraEnum.h"

#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
const quint32 kId = 10086;
constexpr int kShortRetryMs = 50;
} // namespace

// Commands of the instance channel carried out by the running desktop; the end-to-end cases
// start a real second program that hands its argument over.
class TestCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void showNormal();
    void otherIdIgnored();
    void sendNeedsSignIn();
    void sendAddsOneShortcut();
    void androidCommandsOffline_data();
    void androidCommandsOffline();
    void installOffline();
    void installAndroidComesUp();
    void malformedSwallowed();
    void dpiChangeRescales();
    void endToEndSend();
    void endToEndShow();

private:
    void signIn();
    QList<BaseItemView *> shortcuts() const
    {
        QList<BaseItemView *> out;
        for (BaseItemView *t : window->signedInTiles())
            if (t->getDesktopItemInfo()->getType() == LumoraEnum::AppLink)
                out.append(t);
        return out;
    }
    void send(const QString &text) { window->onCopyData(kId, text.toUtf8()); }
    QString toastText() const { return window->desktopToast()->text(); }
    int runSecond(const QStringList &args);

    QTemporaryDir dir;
    MosquittoFixture broker;
    DesktopWindow *window = nullptr;
    QList<QWidget *> detached;
    int run = 0;
};

void TestCommands::initTestCase()
{
    QVERIFY(dir.isValid());
    qputenv("LUMORA_RUNTIME_DIR", dir.filePath(QStringLiteral("run")).toUtf8());
    // The window's Android link stays up on a broker of its own, with no board on it: a link that
    // cannot connect reports the Android side off, which the install cases must not see.
    QVERIFY(broker.start());
    writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), broker.port()},
                       {QStringLiteral("Transfer/tcpPort"), freeTcpPort()},
                       {QStringLiteral("Desktop/installRetryMs"), kShortRetryMs}});
    DataBase::getInstance()->setFolder(dir.path());
}

void TestCommands::init()
{
    PublicUtils::getInstance()->setAndroidConnected(false);
    window = new DesktopWindow;
}

void TestCommands::cleanup()
{
    delete window;
    window = nullptr;
    qDeleteAll(detached);
    detached.clear();
    DataBase::getInstance()->closeDatabases();
    PublicUtils::getInstance()->clearUserInfo();
    PublicUtils::getInstance()->setAndroidConnected(false);
}

// A teacher signed in as the desktop is after loading: the store open, the signed-out face off
// the pages. The sign-in itself is the cloud's business and not under test here.
void TestCommands::signIn()
{
    PublicUtils::getInstance()->setUserInfo(QStringLiteral("tok"), QStringLiteral("uuid-cmd"), QStringLiteral("李老师"),
                                            QStringLiteral("cmd%1").arg(++run), QStringLiteral("pw"), QString(),
                                            QString(), QString(), QString(), false);
    QVERIFY(DataBase::getInstance()->ensureOpen());
    for (BaseItemView *t : window->signedOutTiles()) {
        t->setParent(nullptr);
        detached.append(t);
    }
}

void TestCommands::showNormal()
{
    QVERIFY(!window->isVisible());
    send(QStringLiteral("ShowNormal:0"));
    QVERIFY(window->isVisible());
    // With no tray to come back from, minimising keeps the window for the task bar.
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    window->onBtnMinClicked();
    QVERIFY(window->windowState() & Qt::WindowMinimized);
    send(QStringLiteral("ShowNormal:0"));
    QVERIFY(window->isVisible());
    QVERIFY(!(window->windowState() & Qt::WindowMinimized));
}

void TestCommands::otherIdIgnored()
{
    QSignalSpy received(window, &DesktopWindow::signalCommandReceived);
    window->onCopyData(10087, QByteArrayLiteral("ShowNormal:0"));
    QVERIFY(!window->isVisible());
    QCOMPARE(received.count(), 0);
}

void TestCommands::sendNeedsSignIn()
{
    send(QStringLiteral("send:/home/t/a.txt"));
    QCOMPARE(toastText(), QStringLiteral("请先登录禾朗学堂"));
    QVERIFY(window->signedInTiles().isEmpty());
}

void TestCommands::sendAddsOneShortcut()
{
    signIn();
    QSignalSpy added(window, &DesktopWindow::signalDesktopItemAdded);
    send(QStringLiteral("send:C:\\课件\\send:b.txt"));
    QCOMPARE(added.count(), 1);
    QCOMPARE(shortcuts().size(), 1);
    const DesktopItemInfo *info = shortcuts().first()->getDesktopItemInfo();
    QCOMPARE(info->getPath(), QStringLiteral("C:/课件/send:b.txt"));
    QCOMPARE(info->getName(), QStringLiteral("send:b.txt"));
    QCOMPARE(QRect(info->getX(), info->getY(), info->getWidth(), info->getHeight()), QRect(0, 0, 240, 255));

    send(QStringLiteral("send:C:/课件/send:b.txt"));
    QCOMPARE(toastText(), QStringLiteral("此快捷方式已存在"));
    QCOMPARE(shortcuts().size(), 1);
    QCOMPARE(added.count(), 1);
}

void TestCommands::androidCommandsOffline_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("file manager") << "open:7";
    QTest::newRow("android settings") << "open:8";
    QTest::newRow("android folder") << "openadir:/sdcard/DCIM";
    QTest::newRow("android file") << "openafile:/sdcard/a.txt";
}

void TestCommands::androidCommandsOffline()
{
    QFETCH(QString, text);
    send(text);
    QCOMPARE(toastText(), QStringLiteral("Android未连通"));
}

void TestCommands::installOffline()
{
    send(QStringLiteral("install:/tmp/x.apk"));
    // Not at once: the Android side gets one more chance.
    QVERIFY(toastText().isEmpty());
    QTRY_COMPARE(toastText(), QStringLiteral("Android未连通"));
}

void TestCommands::installAndroidComesUp()
{
    const QString apk = dir.filePath(QStringLiteral("x.apk"));
    writeFile(apk, "apk");
    send(QStringLiteral("install:") + apk);
    PublicUtils::getInstance()->setAndroidConnected(true);
    // A timer started after the retry with a longer interval fires after it.
    QTimer witness;
    witness.setSingleShot(true);
    QSignalSpy fired(&witness, &QTimer::timeout);
    witness.start(2 * kShortRetryMs);
    QVERIFY(fired.wait(5000));
    QVERIFY(toastText().isEmpty());
    // The retry installs: the file waits to be served to the Android side.
    QCOMPARE(window->desktopTransfers()->tcpHelpers().size(), 1);
}

void TestCommands::malformedSwallowed()
{
    QSignalSpy received(window, &DesktopWindow::signalCommandReceived);
    for (const char *text : {"start", "foo:1", "open:99", "open:x", "send:", "ShowNormal"})
        send(QString::fromLatin1(text));
    QCOMPARE(received.count(), 6);
    QVERIFY(!window->isVisible());
    QVERIFY(toastText().isEmpty());
    // A resource kind goes to the resource opener, which asks for a sign-in first.
    send(QStringLiteral("open:6"));
    QTRY_COMPARE(toastText(), QStringLiteral("请先登录禾朗学堂"));
}

void TestCommands::dpiChangeRescales()
{
    const QSize laidOut = window->size();
    window->setFixedSize(100, 80);
    QScreen *screen = QGuiApplication::primaryScreen();
    Q_EMIT screen->logicalDotsPerInchChanged(screen->logicalDotsPerInch());
    // Not at once: the change settles first.
    QCOMPARE(window->size(), QSize(100, 80));
    QTRY_COMPARE(window->size(), laidOut);
}

int TestCommands::runSecond(const QStringList &args)
{
    ChildProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home/.config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("home/.local/share")));
    env.insert(QStringLiteral("LUMORA_SETTINGS_FILE"), dir.filePath(QStringLiteral("second.ini")));
    env.insert(QStringLiteral("LUMORA_REGISTRY_DIR"), dir.filePath(QStringLiteral("registry")));
    second.setProcessEnvironment(env);
    second.start(qEnvironmentVariable("LUMORA_BIN_DIR") + QStringLiteral("/Lumora"), args);
    if (!second.waitForStarted(10000))
        return -1;
    // The second start hands over and ends; the event loop runs meanwhile so the channel answers.
    QElapsedTimer t;
    t.start();
    while (second.state() != QProcess::NotRunning && t.elapsed() < 20000)
        QTest::qWait(20);
    if (second.state() != QProcess::NotRunning) {
        second.kill();
        second.waitForFinished();
        return -2;
    }
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -3;
}

void TestCommands::endToEndSend()
{
    signIn();
    SingleInstance lock;
    QVERIFY(lock.tryAcquire());
    InstanceChannel channel(QString::fromUtf8(DesktopWindow::kWindowTitle));
    QVERIFY(channel.listen());
    connect(&channel, &InstanceChannel::signalCopyData, window, &DesktopWindow::onCopyData);

    const QString file = dir.filePath(QStringLiteral("教案 1.docx"));
    QCOMPARE(runSecond({QStringLiteral("send:") + file}), 0);
    QTRY_COMPARE(shortcuts().size(), 1);
    const DesktopItemInfo *info = shortcuts().first()->getDesktopItemInfo();
    QCOMPARE(info->getPath(), file);
    QCOMPARE(info->getName(), QStringLiteral("教案 1.docx"));

    QCOMPARE(runSecond({QStringLiteral("send:") + file}), 0);
    QTRY_COMPARE(toastText(), QStringLiteral("此快捷方式已存在"));
    QCOMPARE(shortcuts().size(), 1);
}

void TestCommands::endToEndShow()
{
    SingleInstance lock;
    QVERIFY(lock.tryAcquire());
    InstanceChannel channel(QString::fromUtf8(DesktopWindow::kWindowTitle));
    QVERIFY(channel.listen());
    connect(&channel, &InstanceChannel::signalCopyData, window, &DesktopWindow::onCopyData);
    QVERIFY(!window->isVisible());
    // Without an argument the second start asks for the window.
    QCOMPARE(runSecond({}), 0);
    QTRY_VERIFY(window->isVisible());
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
