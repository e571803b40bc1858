/*
 * Feeds fixed ipconfig reports, small shell scripts, clipboard contents and JSON to SystemUtils,
 * PublicUtils and the record types, and compares what comes back. Many slots come in pairs: the
 * one ending in _data fills a table, and its partner runs once per row. The settings path, hotspot
 * program, command timeouts and clipboard are shared by the whole process, so a slot that changes
 * one of them sets it again before relying on it or puts it back at its end. The ipconfig fixtures
 * are joined by text(), and the order of the blocks is part of what is tested.
 */
#include "core/AndroidClipboardRecord.h"
#include "core/AppSettings.h"
#include "core/DesktopItemInfo.h"
#include "core/IpconfigText.h"
#include "core/PublicUtils.h"
#include "core/UpdateInfo.h"
#include "support/PictureBytes.h"

#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// ipconfig prints CRLF lines; the fixtures are written with "\n" and converted.
QString crlf(const char *text)
{
    // The input must hold bare line feeds: a fixture that already had CRLF would end up with two
    // carriage returns per line.
    return QString::fromUtf8(text).replace(QLatin1String("\n"), QLatin1String("\r\n"));
}

// Opens each report built by text(). It names no adapter, so the parsers must get past its
// labelled lines without taking them for a block.
const char *kHeader = R"(
Windows IP 配置

   主机名  . . . . . . . . . . . . . : PC-01
   节点类型  . . . . . . . . . . . . : 混合
   IP 路由已启用 . . . . . . . . . . : 否

)";

const char *kEth1 = R"(以太网适配器 以太网:

   连接特定的 DNS 后缀 . . . . . . . : 
   描述. . . . . . . . . . . . . . . : PCIe Gigabit Ethernet Connection
   物理地址. . . . . . . . . . . . . : 00-1A-2B-3C-4D-5E
   DHCP 已启用 . . . . . . . . . . . : 是
   本地链接 IPv6 地址. . . . . . . . : fe80::1c2d:3e4f:5a6b:7c8d%12(首选) 
   IPv4 地址 . . . . . . . . . . . . : 192.168.1.20(首选) 
   子网掩码  . . . . . . . . . . . . : 255.255.255.0
   默认网关. . . . . . . . . . . . . : 192.168.1.1

)";

// Its title begins like that of kEth1 and goes on with " 2", so it shows whether a title with a
// suffix still counts. The words "Family Controller" in its description must not exclude it,
// although kUsbFamilyTitle, with the same words in its title, is skipped.
const char *kEth2 = R"(以太网适配器 以太网 2:

   连接特定的 DNS 后缀 . . . . . . . : 
   描述. . . . . . . . . . . . . . . : PCIe GbE Family Controller
   物理地址. . . . . . . . . . . . . : 00-1A-2B-3C-4D-60
   DHCP 已启用 . . . . . . . . . . . : 否
   IPv4 地址 . . . . . . . . . . . . : 10.0.0.5(首选) 
   子网掩码  . . . . . . . . . . . . : 255.0.0.0

)";

// Descriptions are free text: key words inside them are no labels and no titles.
const char *kEthDescribedMac = R"(以太网适配器 以太网:

   连接特定的 DNS 后缀 . . . . . . . : 
   描述. . . . . . . . . . . . . . . : Realtek 物理地址 Controller
   物理地址. . . . . . . . . . . . . : 00-1A-2B-3C-4D-81
   IPv4 地址 . . . . . . . . . . . . : 192.168.2.8(首选) 

)";

// A search for the title anywhere in a line would see a second adapter begin in the middle of this
// block.
const char *kEthDescribedTitle = R"(以太网适配器 以太网:

   连接特定的 DNS 后缀 . . . . . . . : 
   描述. . . . . . . . . . . . . . . : 以太网适配器 以太网 PCIe
   物理地址. . . . . . . . . . . . . : 00-1A-2B-3C-4D-82
   IPv4 地址 . . . . . . . . . . . . : 192.168.2.9(首选) 

)";

// The text for a lost connection and the word IPv4 stand in the description, not behind their
// labels, so the block still counts as connected and gives 192.168.2.10.
const char *kEthDescribedState = R"(以太网适配器 以太网 4:

   连接特定的 DNS 后缀 . . . . . . . : 
   描述. . . . . . . . . . . . . . . : 媒体已断开连接 IPv4 Tester
   物理地址. . . . . . . . . . . . . : 00-1A-2B-3C-4D-83
   IPv4 地址 . . . . . . . . . . . . : 192.168.2.10(首选) 

)";

// Connected but without an IPv4 line: the result is then a list with the MAC alone, not an empty
// one.
const char *kEthNoIp = R"(以太网适配器 以太网 3:

   连接特定的 DNS 后缀 . . . . . . . : 
   描述. . . . . . . . . . . . . . . : USB 3.0 to Gigabit Ethernet Adapter
   物理地址. . . . . . . . . . . . . : 00-1A-2B-3C-4D-70
   DHCP 已启用 . . . . . . . . . . . : 是

)";

// Has the same adapter kind in its title as the real cards, plus a MAC and an address, so only the
// rule for virtual adapters keeps it out of the results.
const char *kVirtual = R"(以太网适配器 Host Network Adapter VMnet8:

   连接特定的 DNS 后缀 . . . . . . . : 
   描述. . . . . . . . . . . . . . . : Virtual Ethernet Adapter for VMnet8
   物理地址. . . . . . . . . . . . . : 00-50-56-C0-00-08
   IPv4 地址 . . . . . . . . . . . . : 192.168.80.1(首选) 

)";

// The state line comes before the MAC, and the MAC is still printed. A parser that merely
// collected MAC lines would report this adapter.
const char *kDisconnected = R"(以太网适配器 蓝牙网络连接:

   媒体状态  . . . . . . . . . . . . : 媒体已断开连接
   连接特定的 DNS 后缀 . . . . . . . : 
   描述. . . . . . . . . . . . . . . : Bluetooth Device (Personal Area Network)
   物理地址. . . . . . . . . . . . . : 3C-9C-0F-11-22-33

)";

// The counterpart of kEth2 and kEthNoIp: here the words stand in the title and exclude the block,
// while in a description they do not.
const char *kUsbFamilyTitle = R"(以太网适配器 USB GbE Family Controller:

   物理地址. . . . . . . . . . . . . : 00-E0-4C-68-00-01
   IPv4 地址 . . . . . . . . . . . . : 172.16.0.9(首选) 

)";

// An ordinary wireless card, which must count neither as wired nor as the hotspot, even though its
// description mentions Wi-Fi.
const char *kWlan = R"(无线局域网适配器 WLAN:

   连接特定的 DNS 后缀 . . . . . . . : 
   描述. . . . . . . . . . . . . . . : Wi-Fi 6 AX201 160MHz
   物理地址. . . . . . . . . . . . . : 70-CD-0D-AA-BB-CC
   IPv4 地址 . . . . . . . . . . . . : 192.168.0.8(首选) 

)";

// The block that stands for the machine's own hotspot. It differs from kWlan in both title and
// description.
const char *kWifiDirect = R"(无线局域网适配器 本地连接* 10:

   连接特定的 DNS 后缀 . . . . . . . : 
   描述. . . . . . . . . . . . . . . : Microsoft Wi-Fi Direct Virtual Adapter #2
   物理地址. . . . . . . . . . . . . : 72-CD-0D-AA-BB-CD
   DHCP 已启用 . . . . . . . . . . . : 否
   IPv4 地址 . . . . . . . . . . . . : 192.168.137.1(首选) 

)";

// Carries the mark (试验) where kWifiDirect has (首选), so stripping one fixed word from the address
// would not be enough.
const char *kWifiDirectTentative = R"(无线局域网适配器 本地连接* 11:

   描述. . . . . . . . . . . . . . . : Microsoft Wi-Fi Direct Virtual Adapter #3
   物理地址. . . . . . . . . . . . . : 72-CD-0D-AA-BB-CE
   IPv4 地址 . . . . . . . . . . . . : 192.168.137.7(试验) 

)";

// No state line and no address: the hotspot counts as present and gives its MAC alone.
const char *kWifiDirectNoIp = R"(无线局域网适配器 本地连接* 12:

   描述. . . . . . . . . . . . . . . : Microsoft Wi-Fi Direct Virtual Adapter
   物理地址. . . . . . . . . . . . . : 72-CD-0D-AA-BB-CF

)";

// Differs from kWifiDirectNoIp by the state line, which turns the result from one MAC into an
// empty list.
const char *kWifiDirectOff = R"(无线局域网适配器 本地连接* 13:

   媒体状态  . . . . . . . . . . . . : 媒体已断开连接
   描述. . . . . . . . . . . . . . . : Microsoft Wi-Fi Direct Virtual Adapter
   物理地址. . . . . . . . . . . . . : 72-CD-0D-AA-BB-D0

)";

// A connected adapter with English labels. The parsers know the Chinese words, so the expected
// results are empty. It brings its own heading and therefore goes through crlf() directly, not
// through text().
const char *kEnglish = R"(
Windows IP Configuration

Ethernet adapter Ethernet:

   Description . . . . . . . . . . . : PCIe Ethernet Connection
   Physical Address. . . . . . . . . : 00-1A-2B-3C-4D-5E
   IPv4 Address. . . . . . . . . . . : 192.168.1.20(Preferred) 

)";

// Joins the blocks in the order given, and that order decides results: for kEth1 followed by
// kEth2, ethernetAddress gives the second adapter and ethernetMac the first.
QString text(std::initializer_list<const char *> parts)
{
    QString out = crlf(kHeader);
    for (const char *p : parts)
        out += crlf(p);
    return out;
}

// Writes a shell script that plays the hotspot switcher. The result is an empty string when the
// file cannot be opened, which callers can check before they run it.
QString writeScript(const QString &path, const QByteArray &body)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // The system picks the interpreter from this first line, so the script runs even under a name
    // ending in .exe.
    f.write("#!/bin/sh\n" + body);
    // Closing writes out the buffered text and gives up the write handle; Linux refuses to execute
    // a file that is still open for writing.
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner);
    return path;
}

QPixmap solid(int w, int h, QColor c)
{
    QPixmap pm(w, h);
    pm.fill(c);
    return pm;
}

} // namespace

// Qt Test runs the slots in the order they are declared, on one object, with initTestCase first
// and cleanupTestCase last.
class TestSystemUtils : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Must come before the first access to the settings, so that the tests read and write an
        // ini file in the temporary folder instead of the user's own.
        AppSettings::setSettingsFilePath(m_dir.filePath("Lumora2.ini"));
    }

    // Both overrides are process-wide and could otherwise go on naming paths in temporary folders
    // that are about to be deleted.
    void cleanupTestCase()
    {
        AppSettings::setSettingsFilePath(QString());
        SystemUtils::setHotspotProgram(QString());
    }

    // The expected list is empty, or holds the MAC, or the MAC followed by the IPv4 address. The
    // dashes of the report become colons: 00-1A-2B-3C-4D-5E is expected as 00:1A:2B:3C:4D:5E.
    void ethernetAddress_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one adapter, preferred mark stripped") << text({kEth1}) << QStringList{"00:1A:2B:3C:4D:5E", "192.168.1.20"};
        QTest::newRow("two adapters give the later") << text({kEth1, kEth2}) << QStringList{"00:1A:2B:3C:4D:60", "10.0.0.5"};
        QTest::newRow("later adapter without IPv4") << text({kEth1, kEthNoIp}) << QStringList{"00:1A:2B:3C:4D:70"};
        QTest::newRow("virtual block contributes nothing") << text({kEth1, kVirtual}) << QStringList{"00:1A:2B:3C:4D:5E", "192.168.1.20"};
        // kEth2 comes first here, so its values must survive a later block that has a MAC but no
        // connection.
        QTest::newRow("disconnected block contributes nothing") << text({kEth2, kDisconnected}) << QStringList{"00:1A:2B:3C:4D:60", "10.0.0.5"};
        QTest::newRow("USB Family Controller title skipped") << text({kEth1, kUsbFamilyTitle}) << QStringList{"00:1A:2B:3C:4D:5E", "192.168.1.20"};
        QTest::newRow("wireless only") << text({kWlan, kWifiDirect}) << QStringList{};
        QTest::newRow("English output") << crlf(kEnglish) << QStringList{};
        QTest::newRow("empty") << QString() << QStringList{};
        QTest::newRow("description naming the MAC label") << text({kEthDescribedMac}) << QStringList{"00:1A:2B:3C:4D:81", "192.168.2.8"};
        QTest::newRow("description naming the title") << text({kEthDescribedTitle}) << QStringList{"00:1A:2B:3C:4D:82", "192.168.2.9"};
        QTest::newRow("description naming the state and IPv4") << text({kEthDescribedState}) << QStringList{"00:1A:2B:3C:4D:83", "192.168.2.10"};
    }
    void ethernetAddress()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, expected);
        QCOMPARE(IpconfigText::ethernetAddress(output), expected);
    }

    // Unlike ethernetAddress, this lookup stops at the first adapter whose name fits and gives a
    // plain string, empty when there is none.
    void ethernetMac_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("expected");
        QTest::newRow("main adapter after a virtual one") << text({kVirtual, kEth1}) << "00:1A:2B:3C:4D:5E";
        // The same report gives the MAC ending in 60 in ethernetAddress_data, so the two lookups
        // cannot share one rule for choosing the adapter.
        QTest::newRow("first matching title wins") << text({kEth1, kEth2}) << "00:1A:2B:3C:4D:5E";
        QTest::newRow("\"以太网 2\" matches as well") << text({kVirtual, kEth2}) << "00:1A:2B:3C:4D:60";
        // The titles of kVirtual and kDisconnected begin with 以太网适配器, which contains 以太网. Only the
        // adapter's name after that word may be matched, or this row would find a MAC.
        QTest::newRow("no adapter named 以太网") << text({kVirtual, kDisconnected, kWlan}) << "";
        QTest::newRow("English output") << crlf(kEnglish) << "";
        QTest::newRow("description naming the MAC label") << text({kEthDescribedMac}) << "00:1A:2B:3C:4D:81";
        QTest::newRow("description naming the title") << text({kVirtual, kEthDescribedTitle}) << "00:1A:2B:3C:4D:82";
    }
    void ethernetMac()
    {
        QFETCH(QString, output);
        QFETCH(QString, expected);
        QCOMPARE(IpconfigText::ethernetMac(output), expected);
    }

    // Uses the same list form as ethernetAddress: empty, MAC alone, or MAC and address. A wired or
    // ordinary wireless block ahead of the hotspot must leave no values behind.
    void wifiDirectAddress_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("hotspot after WLAN") << text({kEth1, kWlan, kWifiDirect}) << QStringList{"72:CD:0D:AA:BB:CD", "192.168.137.1"};
        QTest::newRow("tentative mark stripped") << text({kWifiDirectTentative}) << QStringList{"72:CD:0D:AA:BB:CE", "192.168.137.7"};
        QTest::newRow("hotspot without address") << text({kWifiDirectNoIp}) << QStringList{"72:CD:0D:AA:BB:CF"};
        QTest::newRow("plain WLAN only") << text({kWlan}) << QStringList{};
        QTest::newRow("hotspot disconnected") << text({kWifiDirectOff}) << QStringList{};
        QTest::newRow("no wireless adapter") << text({kEth1}) << QStringList{};
    }
    void wifiDirectAddress()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, expected);
        QCOMPARE(IpconfigText::wifiDirectAddress(output), expected);
    }

    // The report written from this machine's adapters must read back through the same rules.
    void renderedReportReadsBack()
    {
        IpconfigText::Adapter eth{"以太网", "eth0", "AA:BB:CC:DD:EE:01", {"192.168.5.5"}, false, true};
        IpconfigText::Adapter docker{"vEthernet (docker0)", "docker0 Virtual Adapter", "02:42:AC:11:00:01", {"172.17.0.1"}, false, true};
        // This is the last wired adapter and it has no address. If its final false did not render
        // as a disconnected block, ethernetAddress would return AA:BB:CC:DD:EE:02 alone, as it
        // does for kEthNoIp.
        IpconfigText::Adapter cable{"以太网 2", "eth1", "AA:BB:CC:DD:EE:02", {}, false, false};
        IpconfigText::Adapter hotspot{"本地连接* 1", "Microsoft Wi-Fi Direct Virtual Adapter", "AA:BB:CC:DD:EE:03", {"192.168.137.1"}, true, true};
        const QString report = IpconfigText::render({eth, docker, cable, hotspot});
        QVERIFY(report.contains("\r\n"));
        QCOMPARE(IpconfigText::ethernetAddress(report), (QStringList{"AA:BB:CC:DD:EE:01", "192.168.5.5"}));
        QCOMPARE(IpconfigText::ethernetMac(report), QString("AA:BB:CC:DD:EE:01"));
        QCOMPARE(IpconfigText::wifiDirectAddress(report), (QStringList{"AA:BB:CC:DD:EE:03", "192.168.137.1"}));

        // The machine running the test may have no wired adapter, so an empty list is accepted;
        // otherwise only the form of the MAC can be checked.
        const QStringList live = SystemUtils::getEthernetAddress();
        QVERIFY(live.isEmpty() || QRegularExpression("^([0-9A-F]{2}:){5}[0-9A-F]{2}$").match(live.first()).hasMatch());
    }

    // Without a stored value the MAC is computed and written to the ini file; once stored, that
    // value is used instead of a new computation.
    void windowsMacIsCachedInSettings()
    {
        const QString ini = AppSettings::settingsFilePath();
        // Removes values stored by earlier calls, so that the next call has to compute.
        QFile::remove(ini);
        const QString computed = SystemUtils::getWindowsMac();
        QCOMPARE(computed, SystemUtils::getEthernetMac());
        QVERIFY(QFileInfo::exists(ini));
        // The key is required whatever was computed, so a machine without a matching adapter has
        // to store its empty result as well.
        QVERIFY(QSettings(ini, QSettings::IniFormat).contains("BindAndroid/windowsMac"));

        // A made-up MAC that differs from the computed one: getting it back proves that the stored
        // value was read.
        AppSettings::writeIniValue("BindAndroid", "windowsMac", "12:34:56:78:9A:BC");
        QCOMPARE(PublicUtils::getInstance()->getWindowsMac(), QString("12:34:56:78:9A:BC"));
    }

    // Each output goes through all three parsers, so a row also shows that a parser ignores the
    // lines meant for the others.
    void hotspotOutputs_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("info");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("iface");
        QTest::newRow("CRLF lines") << "ssid:Lumora-AB12\r\npassword:12345678\r\n" << QStringList{"Lumora-AB12", "12345678"} << false << "";
        // Only the first colon separates label and value: "password:a:b" must give "a:b", not "a".
        QTest::newRow("LF lines, password with colon") << "ssid:Room 3\npassword:a:b\n" << QStringList{"Room 3", "a:b"} << false << "";
        // With no password line the list has one entry, so callers must check its size before
        // reading the second.
        QTest::newRow("other lines ignored") << "hello\r\nssid:x\r\n\r\n" << QStringList{"x"} << false << "";
        // The blank before the line end is cut from the interface name, and the name does not
        // become a third entry of the info list.
        QTest::newRow("interface named") << "ssid:x\r\npassword:y\r\ninterface:wlp2s0 \r\n" << QStringList{"x", "y"} << false << "wlp2s0";
        QTest::newRow("status on") << "status:on\r\n" << QStringList{} << true << "";
        QTest::newRow("status on, Linux line end and blank") << "status:on \n" << QStringList{} << true << "";
        QTest::newRow("status off") << "status:off\r\n" << QStringList{} << false << "";
        QTest::newRow("nothing") << "" << QStringList{} << false << "";
    }
    void hotspotOutputs()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, info);
        QFETCH(bool, on);
        QFETCH(QString, iface);
        QCOMPARE(SystemUtils::parseHotspotInfo(output), info);
        QCOMPARE(SystemUtils::parseHotspotStatus(output), on);
        QCOMPARE(SystemUtils::parseHotspotInterface(output), iface);
    }

    // A Linux hotspot runs on an interface of any name; the setting names it, or else the
    // switcher's "info" answer does. Loopback stands in for it here.
    void hotspotAdapterNamed()
    {
        // The script gives the same answer to any argument, which is enough here because only its
        // "info" answer is looked at.
        QTemporaryDir dir;
        const QString program =
            writeScript(dir.filePath("Tethermate.exe"), "printf 'ssid:Room\\r\\npassword:pw\\r\\ninterface:lo\\r\\n'\n");
        QVERIFY(!program.isEmpty());
        // What Linux reports for lo: a MAC of zeros and 127.0.0.1. That makes the expected value
        // the same on different machines.
        const QStringList loopback{"00:00:00:00:00:00", "127.0.0.1"};

        AppSettings::writeIniValue("Setting", "hotspotInterface", "lo");
        QCOMPARE(SystemUtils::hotspotInterface(), QString("lo"));
        QCOMPARE(SystemUtils::getWifiDirectAddress(), loopback);
        // An interface that does not exist must not lead back to the one set before. Only the
        // loopback address is ruled out, so the check does not depend on the machine's own
        // adapters.
        AppSettings::writeIniValue("Setting", "hotspotInterface", "no-such-if0");
        QVERIFY(!SystemUtils::getWifiDirectAddress().contains("127.0.0.1"));

        // With the setting blank, the name has to come from the switcher's answer, so the same
        // "lo" is now reached by the other route.
        AppSettings::writeIniValue("Setting", "hotspotInterface", "");
        SystemUtils::setHotspotProgram(program);
        QCOMPARE(SystemUtils::getHotspotInfo(), (QStringList{"Room", "pw"}));
        QCOMPARE(SystemUtils::hotspotInterface(), QString("lo"));
        QCOMPARE(SystemUtils::getWifiDirectAddress(), loopback);
        // A switcher that no longer answers names nothing.
        SystemUtils::setHotspotProgram(dir.filePath("missing"));
        // Asks the missing program first, so that the name is checked after a failed answer; the
        // "lo" from the earlier answer must not remain.
        QVERIFY(SystemUtils::getHotspotInfo().isEmpty());
        QCOMPARE(SystemUtils::hotspotInterface(), QString());
        SystemUtils::setHotspotProgram(QString());
    }

    // The switcher runs with an argument list: a folder with blanks and "&" needs no quoting.
    void hotspotProgram()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("my tools & more"));
        const QString folder = dir.filePath("my tools & more");
        // The doubled backslashes reach the shell as \r\n inside single quotes, and printf turns
        // them into real CRLF. The "open" branch leaves a file beside the script as proof that it
        // ran; the script quotes its own path because the folder name contains blanks.
        const QString program = writeScript(folder + "/Tethermate.exe",
            "case \"$1\" in\n"
            "info) printf 'ssid:Lumora-AB12\\r\\npassword:pa ss\\r\\n' ;;\n"
            "status) printf 'status:on\\r\\n' ;;\n"
            "open) touch \"$(dirname \"$0\")/opened\" ;;\n"
            "esac\n");
        QVERIFY(!program.isEmpty());
        SystemUtils::setHotspotProgram(program);
        QCOMPARE(SystemUtils::getHotspotInfo(), (QStringList{"Lumora-AB12", "pa ss"}));
        QVERIFY(SystemUtils::isHotspotOn());
        SystemUtils::openHotspot();
        // The file is looked for right after the call, so openHotspot has to wait until the
        // program has done its work.
        QVERIFY(QFileInfo::exists(folder + "/opened"));

        SystemUtils::setHotspotProgram(dir.filePath("missing/Tethermate.exe"));
        QVERIFY(SystemUtils::getHotspotInfo().isEmpty());
        QVERIFY(!SystemUtils::isHotspotOn());
        // There is no result to compare: with a missing program the call simply has to return.
        SystemUtils::openHotspot();
        SystemUtils::setHotspotProgram(QString());
    }

    void hungHotspotProgramTimesOut()
    {
        QTemporaryDir dir;
        // The answer is complete before the program hangs. exec replaces the shell with sleep, so
        // ending the started process ends the sleep too and leaves no child holding the output
        // open.
        const QString program = writeScript(dir.filePath("Tethermate.exe"), "printf 'status:on'\nexec sleep 30\n");
        SystemUtils::setHotspotProgram(program);
        // The first value limits the start and the second the finish, in milliseconds, in the same
        // order as the constants restored below.
        SystemUtils::setCommandTimeouts(2000, 300);
        QElapsedTimer t;
        t.start();
        // "status:on" has been printed, yet the answer must be false: output of a program that did
        // not finish in time does not count.
        QVERIFY(!SystemUtils::isHotspotOn());
        // The bound lies well above the two limits together, 2300 ms, and well below the 30
        // seconds of sleep, so it tells a working timeout from a full wait even on a slow machine.
        QVERIFY(t.elapsed() < 10000);
        SystemUtils::setCommandTimeouts(SystemUtils::kCommandStartTimeoutMs, SystemUtils::kCommandFinishTimeoutMs);
        SystemUtils::setHotspotProgram(QString());
    }

    // Mode 0 means no files to paste, 1 files that were cut, 2 files that were copied. formats and
    // payloads are parallel lists: entry i of one belongs to entry i of the other.
    void pasteMode_data()
    {
        QTest::addColumn<QStringList>("formats");
        QTest::addColumn<QList<QByteArray>>("payloads");
        QTest::addColumn<int>("mode");
        const QByteArray two = "file:///tmp/a.txt\r\nfile:///tmp/b%20c.txt\r\n";
        QTest::newRow("text only") << QStringList{"text/plain"} << QList<QByteArray>{"hello"} << 0;
        // A URI list alone is not enough for mode 2: its entries must be local files.
        QTest::newRow("web link only") << QStringList{"text/uri-list"} << QList<QByteArray>{"https://example.org/\r\n"} << 0;
        QTest::newRow("files, no cut mark") << QStringList{"text/uri-list"} << QList<QByteArray>{two} << 2;
        QTest::newRow("GNOME copy") << QStringList{"text/uri-list", "x-special/gnome-copied-files"}
                                    << QList<QByteArray>{two, "copy\nfile:///tmp/a.txt\nfile:///tmp/b%20c.txt"} << 2;
        QTest::newRow("GNOME cut") << QStringList{"text/uri-list", "x-special/gnome-copied-files"}
                                   << QList<QByteArray>{two, "cut\nfile:///tmp/a.txt\nfile:///tmp/b%20c.txt"} << 1;
        // The desktop's own format counts even without a URI list beside it.
        QTest::newRow("GNOME cut without uri list") << QStringList{"x-special/gnome-copied-files"}
                                                    << QList<QByteArray>{"cut\nfile:///tmp/a.txt"} << 1;
        // This format holds only the mark, "1" for cut and "0" for copy, so the files themselves
        // come from the URI list.
        QTest::newRow("KDE cut") << QStringList{"text/uri-list", "application/x-kde-cutselection"}
                                 << QList<QByteArray>{two, "1"} << 1;
        QTest::newRow("KDE copy") << QStringList{"text/uri-list", "application/x-kde-cutselection"}
                                  << QList<QByteArray>{two, "0"} << 2;
    }
    void pasteMode()
    {
        QFETCH(QStringList, formats);
        QFETCH(QList<QByteArray>, payloads);
        QFETCH(int, mode);
        QMimeData data;
        for (int i = 0; i < formats.size(); ++i)
            data.setData(formats.at(i), payloads.at(i));
        QCOMPARE(SystemUtils::pasteModeOf(&data), mode);
        // A null pointer is valid input and counts as nothing to paste.
        QCOMPARE(SystemUtils::pasteModeOf(nullptr), 0);
    }

    void pasteModeFromClipboard()
    {
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b.txt")});
        data->setData("x-special/gnome-copied-files", "cut\nfile:///tmp/a.txt\nfile:///tmp/b.txt");
        // The clipboard takes ownership of data, which is why it is created with new and not
        // deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
        QCOMPARE(PublicUtils::getClipboardPasteMode(nullptr), 1);
        QGuiApplication::clipboard()->setText("just text");
        QCOMPARE(PublicUtils::getClipboardPasteMode(nullptr), 0);
    }

    // The record's bytes are read by the other side of the clipboard: keep them exact.
    void clipboardRecordBytes()
    {
        AndroidClipboardRecord r;
        r.path = "a";
        r.kind = "dir";
        // Each field is a 32-bit big-endian byte count followed by its content, with strings in
        // UTF-16: "a" gives 00000002 0061 and "dir" gives 00000006 and three units. The unset name
        // and icon are null and written as ffffffff; an empty but non-null string would be written
        // as 00000000 and change the bytes.
        QCOMPARE(r.toBytes().toHex(), QByteArray("000000020061" "ffffffff" "00000006006400690072" "ffffffff"));
    }

    void clipboardRecordTruncated()
    {
        // The length is given because the icon is raw bytes: one for \x89 and nine for the rest.
        // It is no real picture, as the record stores the icon without decoding it.
        AndroidClipboardRecord r{"/sdcard/DCIM/相机", "相机", "dir", QByteArray("\x89PNG-bytes", 10)};
        const QByteArray full = r.toBytes();
        const auto back = AndroidClipboardRecord::fromBytes(full);
        QVERIFY(back.has_value());
        QCOMPARE(back->path, r.path);
        QCOMPARE(back->name, r.name);
        QCOMPARE(back->kind, r.kind);
        QCOMPARE(back->icon, r.icon);
        // Tries each shorter length from 0 to size - 1, including cuts that fall exactly between
        // two fields, where the fields read so far are whole. The message names the length that
        // failed.
        for (int n = 0; n < full.size(); ++n)
            QVERIFY2(!AndroidClipboardRecord::fromBytes(full.left(n)).has_value(), qPrintable(QString::number(n)));
    }

    // Only the kind "dir" gives type 4 here; a file ending and an empty kind both give 3.
    void clipboardRoundTrip_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("type");
        QTest::newRow("folder") << "dir" << 4;
        QTest::newRow("file") << "mp4" << 3;
        QTest::newRow("empty kind") << "" << 3;
    }
    void clipboardRoundTrip()
    {
        QFETCH(QString, kind);
        QFETCH(int, type);
        // The sides differ so that swapped width and height would show. The exact colour check
        // below needs an icon encoding that loses nothing.
        SystemUtils::copyAndroidEntry("/sdcard/课件 1/x", "课件 1", kind, solid(16, 8, Qt::red));
        // The caller owns the returned item, hence the unique_ptr.
        std::unique_ptr<DesktopItemInfo> item(PublicUtils::pasteAndroidItem());
        QVERIFY(item);
        QCOMPARE(item->getType(), type);
        QCOMPARE(item->getName(), QString("课件 1"));
        QCOMPARE(item->getPath(), QString("/sdcard/课件 1/x"));
        QCOMPARE(item->getIcon().size(), QSize(16, 8));
        QCOMPARE(item->getIcon().toImage().pixelColor(3, 3), QColor(Qt::red));
    }

    void clipboardWithoutRecord()
    {
        QGuiApplication::clipboard()->setText("plain");
        QVERIFY(!PublicUtils::pasteAndroidItem());

        AndroidClipboardRecord r{"/sdcard/a.txt", "a.txt", "txt", {}};
        auto *cut = new QMimeData;
        // The path has 13 characters and takes 4 + 26 = 30 bytes, so a cut after 20 falls inside
        // the first field.
        cut->setData(AndroidClipboardRecord::kMimeType, r.toBytes().left(20));
        QGuiApplication::clipboard()->setMimeData(cut);
        QVERIFY(!PublicUtils::pasteAndroidItem());

        // An icon that does not decode leaves the icon empty but keeps the entry.
        r.icon = "not a png";
        auto *bad = new QMimeData;
        bad->setData(AndroidClipboardRecord::kMimeType, r.toBytes());
        QGuiApplication::clipboard()->setMimeData(bad);
        std::unique_ptr<DesktopItemInfo> item(PublicUtils::pasteAndroidItem());
        QVERIFY(item);
        QVERIFY(item->getIcon().isNull());
        QCOMPARE(item->getType(), 3);

        // So does one larger than an icon, or one whose header only claims a huge size.
        for (const QByteArray &icon : {PictureBytes::png({600, 40}), PictureBytes::pngDeclaring({16000, 16000})}) {
            // Decoding the declared 16000 x 16000 picture at four bytes per pixel would take about
            // 1 GB, so its size has to be judged before its pixels are read.
            r.icon = icon;
            auto *big = new QMimeData;
            big->setData(AndroidClipboardRecord::kMimeType, r.toBytes());
            QGuiApplication::clipboard()->setMimeData(big);
            std::unique_ptr<DesktopItemInfo> pasted(PublicUtils::pasteAndroidItem());
            QVERIFY(pasted);
            QVERIFY(pasted->getIcon().isNull());
        }
    }

    // The hash starts at 0 and becomes hash * 31 + unit for each UTF-16 unit, wrapped to 32 bits.
    // For "abc": 97, then 97 * 31 + 98 = 3105, then 3105 * 31 + 99 = 96354.
    void hashCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("hash");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("abc") << "abc" << 96354;
        QTest::newRow("Aa") << "Aa" << 2112;
        // 65 * 31 + 97 and 66 * 31 + 66 are both 2112, so equal hashes do not prove equal texts.
        QTest::newRow("BB collides with Aa") << "BB" << 2112;
        QTest::newRow("wraps past the sign") << "hello world" << 1794106052;
        // The LL suffix is needed because 2147483648 does not fit an int; the cast then gives the
        // smallest int.
        QTest::newRow("lands on INT_MIN") << "polygenelubricants" << int(-2147483648LL);
        QTest::newRow("Chinese") << "禾朗学堂" << 954575925;
        // The two units are 0xD83D and 0xDE00: 55357 * 31 + 56832 = 1772899. Hashing by code point
        // would give another number.
        QTest::newRow("surrogate pair as two units") << "😀" << 1772899;
    }
    void hashCode()
    {
        QFETCH(QString, text);
        QFETCH(int, hash);
        QCOMPARE(PublicUtils::hashCode(text), hash);
    }

    // The expected text is Qt's indented JSON with the line feeds taken out and the indentation of
    // four blanks per level kept, hence the runs of blanks.
    void jsonToString_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QString>("expected");
        QTest::newRow("keys sorted") << QJsonObject{{"b", 1}, {"a", "x"}} << R"({    "a": "x",    "b": 1})";
        QTest::newRow("nested") << QJsonObject{{"k", QJsonObject{{"z", true}}}} << R"({    "k": {        "z": true    }})";
        QTest::newRow("array") << QJsonObject{{"l", QJsonArray{1, 2}}} << R"({    "l": [        1,        2    ]})";
        QTest::newRow("Chinese stays readable") << QJsonObject{{"name", "禾朗"}} << QString::fromUtf8(R"({    "name": "禾朗"})");
        // The writer has already turned the line feed in the value into a backslash and an n, so
        // taking out real line feeds cannot damage it.
        QTest::newRow("line feed in a value stays escaped") << QJsonObject{{"t", "a\nb"}} << R"({    "t": "a\nb"})";
        QTest::newRow("empty") << QJsonObject{} << "{}";
    }
    void jsonToString()
    {
        QFETCH(QJsonObject, object);
        QFETCH(QString, expected);
        const QString s = PublicUtils::jsonToString(object);
        QCOMPARE(s, expected);
        QCOMPARE(PublicUtils::stringToJson(s), object);
        // the links send and read the same text as bytes
        const QByteArray bytes = PublicUtils::jsonToUtf8(object);
        QCOMPARE(bytes, expected.toUtf8());
        QCOMPARE(PublicUtils::utf8ToJson(bytes), object);
    }

    void stringToJsonRejects_data()
    {
        QTest::addColumn<QString>("text");
        // Valid JSON, but its top level is not an object.
        QTest::newRow("array") << "[1,2]";
        QTest::newRow("not JSON") << "hello";
        QTest::newRow("cut off") << R"({"a": )";
        QTest::newRow("empty") << "";
        // Refused even though both copies hold the same value, so a repeated key is never settled
        // by picking one of them.
        QTest::newRow("duplicate keys") << R"({"data":{"k":"v"},"data":{"k":"v"}})";
    }
    void stringToJsonRejects()
    {
        QFETCH(QString, text);
        // A refused text gives an empty object, the same result as for "{}"; callers cannot tell
        // the two apart.
        QVERIFY(PublicUtils::stringToJson(text).isEmpty());
        QVERIFY(PublicUtils::utf8ToJson(text.toUtf8()).isEmpty());
    }

    // The offers are measured against PublicUtils::getVersion(), which is 2.0.2, so these rows
    // have to be reconsidered when the version changes.
    void updateVersions_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("newer");
        QTest::newRow("V2.0.3") << "V2.0.3" << true;
        QTest::newRow("2.1.0") << "2.1.0" << true;
        QTest::newRow("3.0.0") << "3.0.0" << true;
        // As text "10" sorts before "2"; as a number it is larger, which makes this offer newer.
        QTest::newRow("2.0.10 compares as numbers") << "2.0.10" << true;
        QTest::newRow("same") << "2.0.2" << false;
        QTest::newRow("older patch") << "2.0.1" << false;
        QTest::newRow("older major") << "1.9.9" << false;
        QTest::newRow("two parts") << "2.0" << false;
        // 2.0.3 alone would be newer, but an offer must have exactly three parts to count.
        QTest::newRow("four parts") << "2.0.3.1" << false;
        QTest::newRow("non-number counts 0") << "2.0.x" << false;
        // Only the capital V is removed. "v3" is then no number and counts 0, so the offer
        // compares as 0.0.0.
        QTest::newRow("lower-case v is not removed") << "v3.0.0" << false;
    }
    void updateVersions()
    {
        QFETCH(QString, offered);
        QFETCH(bool, newer);
        QCOMPARE(SystemUtils::isNewerVersion(offered, PublicUtils::getVersion()), newer);
        // An offer that is not newer gives a null pointer instead of an object, and deleting null
        // below is harmless.
        UpdateInfo *info = PublicUtils::parseUpdateInfo(QJsonObject{{"app_version", offered}});
        QCOMPARE(info != nullptr, newer);
        delete info;
    }

    void updateInfoFields()
    {
        // The size is above 2147483647, the largest 32-bit int, so it must be read as a 64-bit
        // value. JSON numbers are doubles, which hold it exactly.
        const QJsonObject offer{{"app_version", "V2.1.0"}, {"app_update_desc", "修复"}, {"app_url", "https://127.0.0.1/x.exe"},
                                {"app_size", 3000000000.0}, {"app_force_update", 1}};
        std::unique_ptr<UpdateInfo> info(PublicUtils::parseUpdateInfo(offer));
        QVERIFY(info);
        QCOMPARE(info->getVersion(), QString("2.1.0"));
        QCOMPARE(info->getDescription(), QString("修复"));
        QCOMPARE(info->getUrl(), QString("https://127.0.0.1/x.exe"));
        QCOMPARE(info->getSize(), qint64(3000000000LL));
        QCOMPARE(info->getForceUpdate(), 1);
        // The singleton is the parent, so an offer nobody deletes lives as long as it does.
        // Deleting it earlier, as the unique_ptr does here, is fine: a QObject removes itself from
        // its parent.
        QCOMPARE(info->parent(), PublicUtils::getInstance());
    }

    void buildTime()
    {
        // The strings have the form of the compiler's __DATE__ and __TIME__. A day below 10 is
        // padded with a blank, so two blanks follow the month.
        QCOMPARE(SystemUtils::parseBuildTime("Mar  8 2024", "09:05:03"), QDateTime(QDate(2024, 3, 8), QTime(9, 5, 3)));
        QCOMPARE(SystemUtils::parseBuildTime("Dec 21 2026", "23:59:59"), QDateTime(QDate(2026, 12, 21), QTime(23, 59, 59)));
        QVERIFY(PublicUtils::getBuildTime().isValid());
        QCOMPARE(PublicUtils::getVersion(), QString("2.0.2"));
    }

    void smallHelpers()
    {
        // Zero and negative limits give 0 instead of failing; for a positive limit n the result
        // lies from 0 to n - 1.
        QCOMPARE(PublicUtils::getRandom(0), 0);
        QCOMPARE(PublicUtils::getRandom(-3), 0);
        QCOMPARE(PublicUtils::getRandom(1), 0);
        for (int i = 0; i < 50; ++i) {
            const int r = PublicUtils::getRandom(5);
            QVERIFY(r >= 0 && r < 5);
        }
        // value(0) gives an empty string for an empty list, so a missing font shows up as a failed
        // comparison and not as a crash.
        QCOMPARE(PublicUtils::getFontFamilies().value(0), QString("Source Han Sans CN Regular"));

        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        solid(3, 2, Qt::blue).save(&buf, "PNG");
        QCOMPARE(PublicUtils::base64ToPixmap(QString::fromLatin1(buf.data().toBase64())).size(), QSize(3, 2));
        QVERIFY(PublicUtils::base64ToPixmap("bm90IGFuIGltYWdl").isNull());
    }

    void rectIntersect_data()
    {
        QTest::addColumn<QRect>("a");
        QTest::addColumn<QRect>("b");
        QTest::addColumn<bool>("hit");
        // The first rectangle covers columns 0 to 9 and the second starts at column 10, so they
        // share an edge but no pixel.
        QTest::newRow("touching edges") << QRect(0, 0, 10, 10) << QRect(10, 0, 10, 10) << false;
        QTest::newRow("one pixel overlap") << QRect(0, 0, 10, 10) << QRect(9, 9, 10, 10) << true;
        QTest::newRow("inside") << QRect(0, 0, 100, 100) << QRect(10, 10, 5, 5) << true;
        QTest::newRow("apart vertically") << QRect(0, 0, 10, 10) << QRect(0, 20, 10, 10) << false;
    }
    void rectIntersect()
    {
        QFETCH(QRect, a);
        QFETCH(QRect, b);
        QFETCH(bool, hit);
        QCOMPARE(PublicUtils::isRectIntersect(a, b), hit);
        // Swapping the rectangles must not change the answer.
        QCOMPARE(PublicUtils::isRectIntersect(b, a), hit);
    }

    void ipAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << "192.168.1.1" << true;
        QTest::newRow("leading zeros") << "01.002.3.4" << true;
        QTest::newRow("255") << "255.255.255.255" << true;
        QTest::newRow("256") << "256.1.1.1" << false;
        QTest::newRow("three parts") << "1.2.3" << false;
        // The text is not trimmed, so input with blanks around it has to be trimmed before the
        // check.
        QTest::newRow("trailing blank") << "1.2.3.4 " << false;
        QTest::newRow("letters") << "a.b.c.d" << false;
        QTest::newRow("empty") << "" << false;
    }
    void ipAddress()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QCOMPARE(PublicUtils::isIpAddress(text), ok);
    }

    void elidedLabel()
    {
        QLabel label;
        label.resize(120, 30);
        // The call sets the font size as well as the text and takes the available width from the
        // label, so the label must have its size beforehand.
        PublicUtils::setElidedText("短", &label, 20);
        QCOMPARE(label.text(), QString("短"));
        QCOMPARE(label.font().pixelSize(), 20);

        const QString longText = QString("禾朗学堂教师桌面").repeated(4);
        PublicUtils::setElidedText(longText, &label, 20);
        const QString shown = label.text();
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // An ellipsis alone would pass the other checks too; at least one character must come
        // before it.
        QVERIFY(shown.size() > 1);
        QVERIFY(longText.startsWith(shown.left(shown.size() - 1)));
        QVERIFY(QFontMetrics(label.font()).horizontalAdvance(shown) <= 120);
        // One more character would not have fitted.
        const QString more = longText.left(shown.size()) + QChar(0x2026);
        QVERIFY(QFontMetrics(label.font()).horizontalAdvance(more) > 120);
    }

    void elidedTextRules()
    {
        QFont font;
        font.setPixelSize(20);
        const QFontMetrics fm(font);
        const int ell = fm.horizontalAdvance(QChar(0x2026));
        // Blanks count half the pixel size, whatever the font says.
        const QString blanks(8, QLatin1Char(' '));
        QCOMPARE(SystemUtils::elidedText(blanks, font, ell + 8 * 10, 20), blanks);
        // Eight blanks of 10 pixels take 80, which would still fit into ell + 79 on their own.
        // They are cut all the same, because room for the ellipsis is set aside before the text is
        // measured: 7 * 10 fits into 79, 8 * 10 does not.
        QCOMPARE(SystemUtils::elidedText(blanks, font, ell + 8 * 10 - 1, 20), QString(7, ' ') + QChar(0x2026));
        // A pair of surrogates is never split.
        const QString emoji = QString::fromUtf8("😀😀😀😀😀😀😀😀😀😀");
        // Each emoji is two units, and the width leaves room for one emoji, the ellipsis and one
        // pixel. Counting single units could keep half of the second emoji.
        const QString cut = SystemUtils::elidedText(emoji, font, ell + fm.horizontalAdvance(emoji.left(2)) + 1, 20);
        QCOMPARE(cut, emoji.left(2) + QChar(0x2026));
        // Even with no width at all the ellipsis is returned, so the result can be wider than the
        // limit.
        QCOMPARE(SystemUtils::elidedText("abc", font, 0, 20), QString(QChar(0x2026)));
    }

private:
    // Holds the ini file for the whole run; the folder is removed with the test object, after
    // cleanupTestCase.
    QTemporaryDir m_dir;
};

// The form with a full application object is needed: pixmaps, the clipboard, font metrics and
// QLabel do not work without one.
QTEST_MAIN(TestSystemUtils)
#include "tst_systemutils.moc"
