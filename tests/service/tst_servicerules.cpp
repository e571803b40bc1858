// The service's rules that need no process or socket, as tables.
#include "core/UpdateInfo.h"
#include "messaging/IpMsgUtils.h"
#include "service/PublicUtils.h"
#include "service/SerialHandshake.h"
#include "service/ServiceSettings.h"
#include "service/ServiceShell.h"

#include <QJsonObject>
#include <QtTest>

using service::ServiceShell;
using Mode = service::ServiceShell::Mode;
using Frame = service::SerialHandshake::Frame;

// Lets the type travel in a QVariant, which is how Qt Test stores the columns that addColumn() and
// QFETCH use. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(service::ServiceShell::Mode)
Q_DECLARE_METATYPE(QList<IpMsgAdapter>)

class TestServiceRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The message column is the text meant for a service that already runs. It is empty for the
    // modes that do their work without one, and for Invalid.
    void switches_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("message");
        QTest::newRow("none") << QStringList{} << Mode::Daemon << "";
        QTest::newRow("-e") << QStringList{"-e"} << Mode::Exec << "";
        QTest::newRow("-exec") << QStringList{"-exec"} << Mode::Exec << "";
        QTest::newRow("-i") << QStringList{"-i"} << Mode::Install << "";
        QTest::newRow("-install account password") << QStringList{"-install", "me", "pw"} << Mode::Install << "";
        QTest::newRow("-u") << QStringList{"-u"} << Mode::Uninstall << "";
        QTest::newRow("-t") << QStringList{"-t"} << Mode::Terminate << "terminate";
        QTest::newRow("-pause") << QStringList{"-pause"} << Mode::Pause << "pause";
        QTest::newRow("-r") << QStringList{"-r"} << Mode::Resume << "resume";
        QTest::newRow("-c 12") << QStringList{"-c", "12"} << Mode::Command << "command 12";
        // The number may be negative: "-3" after the switch is read as its value, not as another
        // switch.
        QTest::newRow("-command -3") << QStringList{"-command", "-3"} << Mode::Command << "command -3";
        QTest::newRow("-v") << QStringList{"-v"} << Mode::Version << "";
        QTest::newRow("-help") << QStringList{"-help"} << Mode::Help << "";
        QTest::newRow("-c alone") << QStringList{"-c"} << Mode::Invalid << "";
        QTest::newRow("-c text") << QStringList{"-c", "x"} << Mode::Invalid << "";
        QTest::newRow("-c two") << QStringList{"-c", "1", "2"} << Mode::Invalid << "";
        QTest::newRow("-t extra") << QStringList{"-t", "now"} << Mode::Invalid << "";
        // An install takes at most two words after the switch, as in the account and password row;
        // here there are three.
        QTest::newRow("-i four") << QStringList{"-i", "a", "b", "c"} << Mode::Invalid << "";
        QTest::newRow("--exec") << QStringList{"--exec"} << Mode::Invalid << "";
        QTest::newRow("word") << QStringList{"run"} << Mode::Invalid << "";
    }
    void switches()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Mode, mode);
        QFETCH(QString, message);
        const ServiceShell::Switch sw = ServiceShell::parse(arguments);
        QCOMPARE(sw.mode, mode);
        // Also called for the Invalid rows, so a refused command line must not give a message that
        // could reach the running service.
        QCOMPARE(ServiceShell::controlMessage(sw), message);
    }

    void settingsLocation_data()
    {
        QTest::addColumn<QString>("overridePath");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("expected");
        // Without an override the file lies beside the program if that directory can be written,
        // and otherwise under Lumora in the user's configuration directory. An override is taken
        // as it is in both cases.
        QTest::newRow("build tree") << "" << true << "/src/build/bin/HMMessageCenter.ini";
        QTest::newRow("installed") << "" << false << "/home/t/.config/Lumora/HMMessageCenter.ini";
        QTest::newRow("override wins") << "/tmp/x.ini" << true << "/tmp/x.ini";
        QTest::newRow("override read-only") << "/tmp/y.ini" << false << "/tmp/y.ini";
    }
    void settingsLocation()
    {
        QFETCH(QString, overridePath);
        QFETCH(bool, writable);
        QFETCH(QString, expected);
        // Whether the directory is writable is passed in, not looked up, so none of these paths
        // has to exist.
        QCOMPARE(service::ServiceSettings::choosePath(overridePath, "/src/build/bin", writable, "/home/t/.config"),
                 expected);
    }

    void usbAdapter_data()
    {
        QTest::addColumn<QList<IpMsgAdapter>>("adapters");
        QTest::addColumn<bool>("expected");
        IpMsgAdapter usb;
        usb.isUsb = true;
        // Copied after isUsb was set, so this adapter is USB and virtual at once, and the row
        // shows that the virtual flag outweighs the USB one.
        IpMsgAdapter virtualUsb = usb;
        virtualUsb.isVirtual = true;
        IpMsgAdapter wired;
        QTest::newRow("none") << QList<IpMsgAdapter>{} << false;
        QTest::newRow("wired only") << QList<IpMsgAdapter>{wired} << false;
        QTest::newRow("usb") << QList<IpMsgAdapter>{wired, usb} << true;
        QTest::newRow("virtual usb") << QList<IpMsgAdapter>{virtualUsb} << false;
    }
    void usbAdapter()
    {
        QFETCH(QList<IpMsgAdapter>, adapters);
        QFETCH(bool, expected);
        QCOMPARE(service::PublicUtils::hasUsbAdapterIn(adapters), expected);
    }

    void processIds()
    {
        QList<qint64> pids;
        QVERIFY(!service::PublicUtils::findProcessIds("no-such-program-here.exe", pids));
        QVERIFY(pids.isEmpty());
        // This test's own program, with and without the Windows ending.
        const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        // The ending is removed before the comparison: the name with ".exe" finds this process,
        // although its file name here is taken without it.
        QVERIFY(service::PublicUtils::findProcessIds(self + ".exe", pids));
        QVERIFY(pids.contains(QCoreApplication::applicationPid()));
        pids.clear();
        // Works as long as the test's file name has a lower-case letter; otherwise the upper-case
        // form would be the same name and be found.
        QVERIFY(!service::PublicUtils::findProcessIds(self.toUpper(), pids)); // case counts
    }

    void frames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("address");
        // A ready frame is six bytes: the head 99 23 fe, the status, one more byte, and aa. Here
        // the status is 1.
        QTest::newRow("ready") << QByteArray::fromHex("9923fe0100aa") << int(Frame::Ready) << 1 << "";
        QTest::newRow("not ready") << QByteArray::fromHex("9923fe0000aa") << int(Frame::Ready) << 0 << "";
        // Still classed as a ready frame, but its status is 6, and isReadyNow() accepts 1 alone. A
        // caller that looked only at the kind would take the echo for a board that is ready.
        QTest::newRow("echoed probe") << QByteArray::fromHex("9923fe06c0aa") << int(Frame::Ready) << 6 << "";
        QTest::newRow("ready bad tail") << QByteArray::fromHex("9923fe0100ab") << int(Frame::None) << 0 << "";
        // The four bytes after the head are the address, one per part: c0 a8 01 64 gives
        // 192.168.1.100. The next row shows that the frame is also accepted at eight bytes,
        // without the closing aa.
        QTest::newRow("address 9") << QByteArray::fromHex("9923fec0a8016400aa") << int(Frame::Address) << 0
                                   << "192.168.1.100";
        QTest::newRow("address 8") << QByteArray::fromHex("9923fe7f00000200") << int(Frame::Address) << 0
                                   << "127.0.0.2";
        // The address is complete here, yet the length decides: only eight or nine bytes pass as
        // an address frame.
        QTest::newRow("7 bytes") << QByteArray::fromHex("9923fec0a80164") << int(Frame::None) << 0 << "";
        QTest::newRow("half a ready") << QByteArray::fromHex("9923fe") << int(Frame::None) << 0 << "";
        QTest::newRow("10 bytes") << QByteArray::fromHex("9923fec0a8016400aaaa") << int(Frame::None) << 0 << "";
        // Two valid frames read in one go, 6 + 9 = 15 bytes, are refused as a whole. classify()
        // does not split its input, so it has to be given one frame at a time.
        QTest::newRow("ready and address merged")
            << QByteArray::fromHex("9923fe0100aa9923fec0a8016400aa") << int(Frame::None) << 0 << "";
        QTest::newRow("wrong head") << QByteArray::fromHex("9924fec0a8016400aa") << int(Frame::None) << 0 << "";
        QTest::newRow("empty") << QByteArray() << int(Frame::None) << 0 << "";
        QTest::newRow("0.0.0.0") << QByteArray::fromHex("9923fe0000000000aa") << int(Frame::None) << 0 << "";
        QTest::newRow("broadcast") << QByteArray::fromHex("9923feffffffff00aa") << int(Frame::None) << 0 << "";
        // The first byte, e0, is 224, where multicast begins. Together with the 223.x row, where
        // df is 223, it pins the upper limit on both sides.
        QTest::newRow("multicast") << QByteArray::fromHex("9923fee000000100aa") << int(Frame::None) << 0 << "";
        QTest::newRow("reserved") << QByteArray::fromHex("9923fef000000100aa") << int(Frame::None) << 0 << "";
        QTest::newRow("223.x") << QByteArray::fromHex("9923fedf01020300aa") << int(Frame::Address) << 0
                               << "223.1.2.3";
    }
    void frames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QString, address);
        const Frame f = service::SerialHandshake::classify(bytes);
        QCOMPARE(int(f.kind), kind);
        QCOMPARE(f.status, status);
        QCOMPARE(f.address, address);
        // Checked for each row, so frames of the other kinds must say no as well.
        QCOMPARE(f.isReadyNow(), kind == int(Frame::Ready) && status == 1);
    }

    // The service takes an update only when it is newer than its own 1.0.0.
    void updateVersions_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("taken");
        QTest::newRow("V1.0.0") << "V1.0.0" << false;
        QTest::newRow("V1.0.1") << "V1.0.1" << true;
        QTest::newRow("V1.1.0") << "V1.1.0" << true;
        QTest::newRow("V2.0.0") << "V2.0.0" << true;
        QTest::newRow("V0.9.9") << "V0.9.9" << false;
        // A version with only two parts is no error; it just does not count as newer than 1.0.0.
        QTest::newRow("1.0") << "1.0" << false;
        QTest::newRow("1.0.1 without V") << "1.0.1" << true;
        QTest::newRow("desktop's 2.0.2 is newer here") << "V2.0.2" << true;
    }
    void updateVersions()
    {
        QFETCH(QString, offered);
        QFETCH(bool, taken);
        // The size is beyond what a signed 32-bit integer can hold (2147483647), so the check
        // below fails if it passes through an int on the way.
        const QJsonObject o{{"app_version", offered}, {"app_url", "https://h/x.exe"}, {"app_size", 3000000000.0}};
        // Null stands for an update that is not taken. Otherwise the caller owns the object, which
        // is why it is deleted below.
        UpdateInfo *info = service::PublicUtils::parseUpdateInfo(o);
        QCOMPARE(info != nullptr, taken);
        if (info) {
            QCOMPARE(info->getSize(), qint64(3000000000));
            QCOMPARE(info->getUrl(), QStringLiteral("https://h/x.exe"));
            delete info;
        }
    }
};

QTEST_GUILESS_MAIN(TestServiceRules)
#include "tst_servicerules.moc"
