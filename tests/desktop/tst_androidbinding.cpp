// The desktop binding the board's Android side end to end: a real mosquitto, a real lumora-board
// answering the UDP binding, and the desktop's own widgets driven by clicks and key presses.
#include "core/AppSettings.h"
#include "core/DataBase.h"
#include "core/PublicUtils.h"
#include "core/SyncDateInfo.h"
#include "core/ui/LoadingDialog.h"
#include "core/ui/Toast.h"
#include "desktop/AndroidBinding.h"
#include "desktop/AndroidWindows.h"
#include "desktop/DesktopSync.h"
#include "desktop/DesktopWindow.h"
#include "filemanager/FileManageWindow.h"
#include "messaging/IpMsgUdpHelper.h"
#include "messaging/ui/BindAndroidDialog.h"
#include "messaging/ui/ConfirmIpDialog.h"
#include "support/LinkFixture.h"
#include "support/MosquittoFixture.h"
#include "tiles/SettingDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
const QString W = QStringLiteral("00:E0:4C:68:01:23");
const QString A = QStringLiteral("0A:1B:2C:3D:4E:5F");
// A second loopback address, so that the board can be told apart from the desktop, whose datagrams
// come from 127.0.0.1.
const QString kBoardIp = QStringLiteral("127.0.0.2");
const QString kSerialTopic = QStringLiteral("/edu/dsf/cmd/SerialPort/") + W;
const QString kAndroidStatus = QStringLiteral("/edu/dsf/android/status");
// The waits below are multiples of these two. 800 ms before the bind timeout leaves room for
// several repeats at 200 ms.
constexpr int kRepeatMs = 200;
constexpr int kTimeoutMs = 800;

QString iniValue(const char *key)
{
    // An entry that readIniValue leaves unset comes back as an empty string, the same as a cleared
    // one.
    QString v;
    AppSettings::readIniValue(QStringLiteral("BindAndroid"), QLatin1String(key), v);
    return v;
}

// The IP-messenger command number of a datagram the board logged as "UDP <from> <text>".
int commandOf(const QString &line)
{
    return line.section(QLatin1Char(' '), 2).section(QLatin1Char(':'), 4, 4).toInt();
}

// Ends the whole test program when the parent is null or the name is not found, so callers use the
// result unchecked. The search goes by objectName through all levels below the parent.
template <class T>
T *child(QObject *parent, const char *name)
{
    T *c = parent ? parent->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    if (!c)
        qFatal("no child %s", name);
    return c;
}
} // namespace

class TestAndroidBinding : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void announcedAddressBindsAndBringsUpAndroid_data();
    void announcedAddressBindsAndBringsUpAndroid();
    void serialUnused_data();
    void serialUnused();
    void bindableAddresses_data();
    void bindableAddresses();
    void foreignAddressIgnored();
    void typedAddressBinds();
    void silentBoardTimesOutAndSyncOverlayStays();
    void closedDialogKeepsSearchWhenBoundBefore();

private:
    // The board is kept in the member and stopped by cleanup, so the returned reference holds
    // until then. The extra options go after the basic ones.
    BoardFixture &startBoard(const QStringList &extra, const QString &mac = A);
    // Control lines of the UDP link answer "OK <whole line>".
    bool control(const QString &line);
    // A datagram of that command among the board's output lines from index `from` on.
    bool waitDatagram(int command, int timeoutMs = 5000, int from = 0);
    void openBindDialogFromSettings();

    QTemporaryDir dir;
    MosquittoFixture broker;
    quint16 udpPort = 0;
    DesktopWindow *window = nullptr;
    std::unique_ptr<BoardFixture> board;
};

void TestAndroidBinding::initTestCase()
{
    QVERIFY(dir.isValid());
    qputenv("LUMORA_RUNTIME_DIR", dir.filePath(QStringLiteral("run")).toUtf8());
    QVERIFY(broker.start());
    // One number serves both sides: it goes into the desktop's settings here and to the board as
    // --udp-port in startBoard. With different numbers the requests would go unheard.
    udpPort = freeUdpPort();
    writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), broker.port()},
                       {QStringLiteral("BindAndroid/windowsMac"), W},
                       {QStringLiteral("Transfer/udpPort"), udpPort},
                       {QStringLiteral("Transfer/tcpPort"), freeTcpPort()},
                       // Broadcasts go to the board's loopback address, never onto a network.
                       {QStringLiteral("Transfer/broadcastAddress"), kBoardIp},
                       {QStringLiteral("Transfer/bindDialogDelayMs"), 100},
                       {QStringLiteral("Transfer/bindRequestDelayMs"), 100},
                       {QStringLiteral("Transfer/bindTimeoutMs"), kTimeoutMs}});
    DataBase::getInstance()->setFolder(dir.path());
    // The prefix the dialog offers is the PC's own network: here the loopback one.
    BindAndroidDialog::setAddressSource([] { return QStringList{W, QStringLiteral("127.0.0.1")}; });
}

void TestAndroidBinding::init()
{
    // The broker outlives the tests and hands a retained message to a new subscriber, so an old
    // serial address or "on" could start a binding before the test does anything.
    broker.clearRetained(kSerialTopic);
    broker.clearRetained(kAndroidStatus);
    // An empty MAC is the "never bound" state. A leftover one would make the desktop send
    // reconnect requests where a test expects none.
    for (const char *key : {"androidip", "androidMac"})
        AppSettings::writeIniValue(QStringLiteral("BindAndroid"), QLatin1String(key), QString());
    // Written again for each test, because typedAddressBinds raises it to 60000.
    AppSettings::writeIniValue(QStringLiteral("Transfer"), QStringLiteral("udpRepeatMs"), QString::number(kRepeatMs));
    // These flags live in a singleton and keep the last test's values, so they are reset before
    // the new window can read them.
    PublicUtils::getInstance()->setAndroidConnected(false);
    PublicUtils::getInstance()->setSerialUnused(false);
    PublicUtils::getInstance()->setBindSuccess(false);
    window = new DesktopWindow;
}

void TestAndroidBinding::cleanup()
{
    delete window;
    window = nullptr;
    board.reset();
    // Settings dialogs are top-level windows that a failed test can leave open, and the next
    // test's search would find them. topLevelWidgets returns a copy, so deleting inside the loop
    // does not disturb the iteration.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<SettingDialog *>(w))
            delete w;
    DataBase::getInstance()->closeDatabases();
}

BoardFixture &TestAndroidBinding::startBoard(const QStringList &extra, const QString &mac)
{
    board = std::make_unique<BoardFixture>(
        broker, dir.filePath(QStringLiteral("storage")),
        QStringList{"--udp-address", kBoardIp, "--udp-port", QString::number(udpPort), "--mac", mac} + extra);
    QDir().mkpath(dir.filePath(QStringLiteral("storage")));
    return *board;
}

bool TestAndroidBinding::control(const QString &line)
{
    // Waiting for the echo makes sure that the board has taken the setting before the test's next
    // step: "udp answer 5" comes back as "OK udp answer 5".
    board->process().write(line.toUtf8() + '\n');
    return board->waitLine([line](const QString &l) { return l == QStringLiteral("OK ") + line; });
}

bool TestAndroidBinding::waitDatagram(int command, int timeoutMs, int from)
{
    // waitLine offers every line once, in order.
    int index = 0;
    // The increment stands first in the condition so that it counts all lines, not just the UDP
    // ones. With from at 0 a datagram logged long ago also satisfies the wait, so a test for new
    // traffic passes the current number of lines.
    return board->waitLine(
        [&](const QString &l) {
            return index++ >= from && l.startsWith(QLatin1String("UDP ")) && commandOf(l) == command;
        },
        timeoutMs);
}

// Suits a desktop that was not bound before, since it waits for a Search datagram. A failed
// QVERIFY leaves just this helper, and the calling test goes on.
void TestAndroidBinding::openBindDialogFromSettings()
{
    QTest::mouseClick(child<QPushButton>(window, "btnSetting"), Qt::LeftButton);
    SettingDialog *settings = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<SettingDialog *>(w))
            settings = s;
    QVERIFY(settings);
    QPushButton *bind = child<QPushButton>(settings, "btnBind");
    // Offered only once the service said the serial port is not in use.
    QVERIFY(bind->isVisibleTo(settings));
    // The bind button makes the settings dialog go away, so settings and bind must not be used
    // after the click. The guarded pointer tells when it has been deleted.
    QPointer<SettingDialog> gone(settings);
    QTest::mouseClick(bind, Qt::LeftButton);
    QTRY_VERIFY(!gone);
    QVERIFY(waitDatagram(IpMsgUdpHelper::Search));
    QTRY_VERIFY(window->androidBinding()->bindDialog() && window->androidBinding()->bindDialog()->isVisible());
}

void TestAndroidBinding::announcedAddressBindsAndBringsUpAndroid_data()
{
    // MQTT topics are case-sensitive, so the MAC has to be kept in the board's own spelling. A
    // desktop that turned it into upper case would miss the lower-case board.
    QTest::addColumn<QString>("mac");
    QTest::newRow("upper-case MAC") << A;
    QTest::newRow("lower-case MAC") << A.toLower();
}

void TestAndroidBinding::announcedAddressBindsAndBringsUpAndroid()
{
    QFETCH(QString, mac);
    startBoard({"--announce-serial"}, mac);
    QVERIFY(board->waitConnected());
    // The board sees the desktop's presence and announces itself as the service would.
    QVERIFY(board->waitLine([](const QString &l) { return l == QStringLiteral("ANNOUNCED ") + W + ' ' + kBoardIp; },
                            10000));
    QVERIFY(waitDatagram(IpMsgUdpHelper::Bind));
    QTRY_VERIFY_WITH_TIMEOUT(window->androidBinding()->androidBound(), 10000);
    QCOMPARE(iniValue("androidip"), kBoardIp);
    QCOMPARE(iniValue("androidMac"), mac);
    QVERIFY(PublicUtils::getInstance()->isBindSuccess());
    // Once bound, the UDP helper is gone and the link takes over.
    QVERIFY(!window->androidBinding()->udpHelper());

    // The link now follows the board's retained "on" and asks for its apps.
    QTRY_VERIFY_WITH_TIMEOUT(PublicUtils::getInstance()->isAndroidConnected(), 10000);
    QTRY_VERIFY(window->androidWindows()->fileManager());
    QVERIFY(board->waitLine([&mac](const QString &l) { return l.startsWith("RECV /edu/dsf/appinfo/" + mac); }));
    // Guarded, because the same window has to survive the board going away: "off" hides it, and
    // after the next "on" the pointer must be unchanged.
    QPointer<FileManageWindow> files = window->androidWindows()->fileManager();
    files->showWindow();
    QVERIFY(files->isVisible());

    QVERIFY(board->send(QStringLiteral("status off")));
    QTRY_VERIFY(!files->isVisible());
    QVERIFY(!PublicUtils::getInstance()->isAndroidConnected());
    QVERIFY(window->androidBinding()->androidIp().isEmpty());

    QVERIFY(board->send(QStringLiteral("status on")));
    QTRY_VERIFY(PublicUtils::getInstance()->isAndroidConnected());
    QCOMPARE(window->androidWindows()->fileManager(), files.data());
}

void TestAndroidBinding::serialUnused_data()
{
    QTest::addColumn<QString>("storedMac");
    QTest::newRow("never bound") << QString();
    QTest::newRow("bound before") << A;
}

void TestAndroidBinding::serialUnused()
{
    QFETCH(QString, storedMac);
    // The window already exists at this point, so the desktop has to look the MAC up when the
    // serial message arrives, not when it is built.
    AppSettings::writeIniValue(QStringLiteral("BindAndroid"), QStringLiteral("androidMac"), storedMac);
    startBoard({});
    QVERIFY(board->waitConnected());
    QVERIFY(board->send(QStringLiteral("serial unuse")));
    QTRY_VERIFY_WITH_TIMEOUT(PublicUtils::getInstance()->isSerialUnused(), 10000);
    if (storedMac.isEmpty()) {
        // The search sends at once when it starts: nothing was started.
        QVERIFY(!window->androidBinding()->udpHelper());
        // Showing silence takes a real wait: three repeat intervals, 600 ms, in which a search
        // that started a little late would still be seen.
        QVERIFY(!waitDatagram(IpMsgUdpHelper::Search, 3 * kRepeatMs));
        QVERIFY(!window->androidBinding()->androidBound());
        return;
    }
    // With a MAC stored the desktop looks for the board by itself, without the dialog.
    QVERIFY(waitDatagram(IpMsgUdpHelper::Reconnect));
    QTRY_VERIFY(window->androidBinding()->androidBound());
    QCOMPARE(iniValue("androidip"), kBoardIp);
}

void TestAndroidBinding::bindableAddresses_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("bindable");
    QTest::newRow("board") << "192.168.1.20" << true;
    QTest::newRow("loopback") << "127.0.0.2" << true;
    QTest::newRow("any") << "0.0.0.0" << false;
    QTest::newRow("broadcast") << "255.255.255.255" << false;
    QTest::newRow("multicast") << "224.0.0.1" << false;
    QTest::newRow("short form") << "127.1" << false;
    QTest::newRow("leading zero") << "192.168.001.20" << false;
    QTest::newRow("IPv6") << "::1" << false;
    QTest::newRow("with mask") << "10.0.0.1/8" << false;
    QTest::newRow("name") << "board.local" << false;
}

void TestAndroidBinding::bindableAddresses()
{
    QFETCH(QString, ip);
    QFETCH(bool, bindable);
    QCOMPARE(AndroidBinding::isBindableAddress(ip), bindable);
}

void TestAndroidBinding::foreignAddressIgnored()
{
    startBoard({});
    QVERIFY(board->waitConnected());
    // Only addresses that stay on this machine even if one were wrongly taken.
    for (const char *ip : {"0.0.0.0", "127.1", "::1", "127.0.0.2/8", "not-an-address"})
        QVERIFY(board->send(QStringLiteral("serial use ") + QLatin1String(ip)));
    QVERIFY(board->send(QStringLiteral("serial use ") + kBoardIp));
    // Messages arrive in order: the good one binds, none of the others started a binder first.
    QVERIFY(waitDatagram(IpMsgUdpHelper::Bind));
    QTRY_VERIFY(window->androidBinding()->androidBound());
    QCOMPARE(iniValue("androidip"), kBoardIp);
    // The second field is the sender as the board saw it, so a datagram sent from another
    // interface's address would fail here.
    for (const QString &l : board->lines())
        if (l.startsWith(QLatin1String("UDP ")))
            QCOMPARE(l.section(QLatin1Char(' '), 1, 1), QStringLiteral("127.0.0.1"));
}

void TestAndroidBinding::typedAddressBinds()
{
    // Only the typed request may answer here: the search does not repeat within the test.
    AppSettings::writeIniValue(QStringLiteral("Transfer"), QStringLiteral("udpRepeatMs"), QStringLiteral("60000"));
    // The board starts mute on UDP, so the search under way cannot bind it before the address is
    // typed.
    startBoard({"--udp-answer", "0"});
    QVERIFY(board->waitConnected());
    QVERIFY(board->send(QStringLiteral("serial unuse")));
    QTRY_VERIFY_WITH_TIMEOUT(PublicUtils::getInstance()->isSerialUnused(), 10000);
    openBindDialogFromSettings();

    BindAndroidDialog *dialog = window->androidBinding()->bindDialog();
    // The field already holds the prefix 127.0.0. from the address source, so typing 2 completes
    // 127.0.0.2.
    QTest::keyClicks(child<QLineEdit>(dialog, "edtIp"), QStringLiteral("2"));
    QTest::mouseClick(child<QPushButton>(dialog, "btnConfirmBind"), Qt::LeftButton);
    ConfirmIpDialog *confirm = dialog->confirmIpDialog();
    QVERIFY(confirm && confirm->isVisible());
    QCOMPARE(confirm->ip(), kBoardIp);
    // Switched on with the confirm dialog open but not yet pressed. The search repeats after 60 s
    // at the earliest, so the next datagram to be answered is the typed Bind request.
    QVERIFY(control(QStringLiteral("udp answer 5")));
    QTest::mouseClick(child<QPushButton>(confirm, "btnConfirmIp"), Qt::LeftButton);
    QVERIFY(window->androidBinding()->bindLoadingDialog() &&
            window->androidBinding()->bindLoadingDialog()->isVisible());
    // Binding and sync have separate overlays, and a binding must not bring up the sync's.
    QVERIFY(!window->desktopSync()->syncLoadingDialog());

    QVERIFY(waitDatagram(IpMsgUdpHelper::Bind));
    QTRY_VERIFY(window->androidBinding()->androidBound());
    QCOMPARE(iniValue("androidip"), kBoardIp);
    QCOMPARE(iniValue("androidMac"), A);
    QVERIFY(!window->androidBinding()->bindLoadingDialog());
    QVERIFY(!window->androidBinding()->bindDialog());
    QTRY_VERIFY(!window->androidBinding()->udpHelper());
    QTRY_VERIFY_WITH_TIMEOUT(window->androidWindows()->fileManager(), 10000);
    // The timeout that follows every typed binding has nothing to say once bound.
    QTimer witness;
    // 1600 ms is twice the bind timeout, so a timeout toast would be up by the time this fires.
    // The wait below allows 4000 ms for a slow machine.
    witness.setSingleShot(true);
    QSignalSpy fired(&witness, &QTimer::timeout);
    witness.start(2 * kTimeoutMs);
    QVERIFY(fired.wait(5 * kTimeoutMs));
    QVERIFY(window->desktopToast()->text() != QString::fromUtf8(AndroidBinding::kBindTimeoutText));
}

void TestAndroidBinding::silentBoardTimesOutAndSyncOverlayStays()
{
    startBoard({"--udp-answer", "0"});
    QVERIFY(board->waitConnected());
    QVERIFY(board->send(QStringLiteral("serial unuse")));
    QTRY_VERIFY_WITH_TIMEOUT(PublicUtils::getInstance()->isSerialUnused(), 10000);
    openBindDialogFromSettings();

    // A restore under way holds the sync's own overlay (its download never gets through).
    // Not in the sync list, so the desktop never takes it over: the window owns it.
    auto *archive = new SyncDateInfo(window);
    archive->setFileName(QStringLiteral("settings.tar.gz"));
    archive->setAccLocation(QStringLiteral("http://%1:%2/settings.tar.gz").arg(QLatin1String(kRefusingHost)).arg(refusingTcpPort()));
    archive->setFileId(QStringLiteral("1"));
    // Started before the binding, so that both overlays exist together. Were they one object, the
    // timeout would take the sync's away too.
    window->desktopSync()->startSyncDownloads(archive);
    QPointer<LoadingDialog> syncOverlay = window->desktopSync()->syncLoadingDialog();
    QVERIFY(syncOverlay);

    BindAndroidDialog *dialog = window->androidBinding()->bindDialog();
    QTest::keyClicks(child<QLineEdit>(dialog, "edtIp"), QStringLiteral("2"));
    QTest::mouseClick(child<QPushButton>(dialog, "btnConfirmBind"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(dialog->confirmIpDialog(), "btnConfirmIp"), Qt::LeftButton);
    QPointer<LoadingDialog> bindOverlay = window->androidBinding()->bindLoadingDialog();
    QVERIFY(bindOverlay && bindOverlay != syncOverlay);
    QVERIFY(waitDatagram(IpMsgUdpHelper::Bind));

    QTRY_COMPARE_WITH_TIMEOUT(window->desktopToast()->text(), QString::fromUtf8(AndroidBinding::kBindTimeoutText),
                              5 * kTimeoutMs);
    // The guarded pointer is null, so the binding's overlay was deleted and not merely hidden,
    // while the sync's stays on screen.
    QVERIFY(!bindOverlay);
    QVERIFY(!window->androidBinding()->bindLoadingDialog());
    QVERIFY(syncOverlay);
    QCOMPARE(window->desktopSync()->syncLoadingDialog(), syncOverlay.data());
    QVERIFY(syncOverlay->isVisible());
    QVERIFY(!window->androidBinding()->androidBound());
    // The binder goes on until the dialog is closed without a stored MAC.
    QVERIFY(window->androidBinding()->udpHelper());
    QTest::mouseClick(child<QPushButton>(dialog, "btnCloseBind"), Qt::LeftButton);
    // With no MAC stored, closing removes the dialog and ends the search as well;
    // closedDialogKeepsSearchWhenBoundBefore covers the opposite case.
    QTRY_VERIFY(!window->androidBinding()->bindDialog());
    QVERIFY(!window->androidBinding()->udpHelper());
}

void TestAndroidBinding::closedDialogKeepsSearchWhenBoundBefore()
{
    AppSettings::writeIniValue(QStringLiteral("BindAndroid"), QStringLiteral("androidMac"), A);
    startBoard({"--udp-answer", "0"});
    QVERIFY(board->waitConnected());
    QVERIFY(board->send(QStringLiteral("serial unuse")));
    QVERIFY(waitDatagram(IpMsgUdpHelper::Reconnect));
    // Kept for comparison: the same object must last through opening and closing the dialog.
    IpMsgUdpHelper *binder = window->androidBinding()->udpHelper();
    QVERIFY(binder);

    // openBindDialogFromSettings does not fit here, because it waits for a Search datagram and
    // this desktop sends Reconnect.
    QTest::mouseClick(child<QPushButton>(window, "btnSetting"), Qt::LeftButton);
    SettingDialog *settings = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<SettingDialog *>(w))
            settings = s;
    QVERIFY(settings);
    QTest::mouseClick(child<QPushButton>(settings, "btnBind"), Qt::LeftButton);
    QTRY_VERIFY(window->androidBinding()->bindDialog() && window->androidBinding()->bindDialog()->isVisible());
    // The running reconnect search is the one binder: no second one was started.
    QCOMPARE(window->androidBinding()->udpHelper(), binder);

    BindAndroidDialog *dialog = window->androidBinding()->bindDialog();
    QTest::mouseClick(child<QPushButton>(dialog, "btnCloseBind"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    // Taken after the dialog has closed, so the Reconnect found below must be a new one. 10 * 200
    // = 2000 ms leaves time for about ten repeats.
    const int mark = board->lines().size();
    // Kept for next time, and the reconnect requests go on.
    QVERIFY(waitDatagram(IpMsgUdpHelper::Reconnect, 10 * kRepeatMs, mark));
    QCOMPARE(window->androidBinding()->bindDialog(), dialog);
    QCOMPARE(window->androidBinding()->udpHelper(), binder);

    // The board has been mute so far. With answers on, a repeated Reconnect binds it, and that
    // removes the dialog which closing had merely hidden.
    QVERIFY(control(QStringLiteral("udp answer 5")));
    QTRY_VERIFY(window->androidBinding()->androidBound());
    QVERIFY(!window->androidBinding()->bindDialog());
}

QTEST_MAIN(TestAndroidBinding)
#include "tst_androidbinding.moc"
