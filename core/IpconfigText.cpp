/*
 * Writes the machine's network adapters as text in the layout of a Chinese Windows ipconfig
 * listing, and reads addresses back out of such text. liveAdapters collects the adapters from Qt
 * and /sys, render turns them into lines, and ethernetAddress, ethernetMac and wifiDirectAddress
 * each scan a text for one kind of adapter. Writer and readers depend on the same titles, labels,
 * CRLF line ends, blank lines and line order within a block, so a change to the layout in render
 * has to be matched in the readers.
 */
#include "core/IpconfigText.h"

#include <QFileInfo>
#include <QHostInfo>
#include <QNetworkInterface>

namespace IpconfigText {
namespace {

const QString kEthernetTitle = QStringLiteral("以太网适配器");
const QString kEthernetMainTitle = QStringLiteral("以太网适配器 以太网");
const QString kWirelessTitle = QStringLiteral("无线局域网适配器");
const QString kDisconnected = QStringLiteral("媒体已断开连接");
const QString kMacLine = QStringLiteral("物理地址");
const QString kPreferred = QStringLiteral("(首选)");
const QString kTentative = QStringLiteral("(试验)");
const QString kWifiDirect = QStringLiteral("Microsoft Wi-Fi Direct Virtual Adapter");
const QString kCrLf = QStringLiteral("\r\n");
const QString kMediaLabel = QStringLiteral("媒体状态");
const QString kDescriptionLabel = QStringLiteral("描述");

// The text after the first ":" up to the next one; false when the line has no ":".
bool secondField(const QString &line, QString *out)
{
    // A value that holds colons itself is cut at the first of them: "x : AA:BB" yields " AA", with
    // its leading blank.
    const QStringList parts = line.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return false;
    *out = parts.at(1);
    return true;
}

// The label of a "   label. . . . : value" line: the text before the first ":" without its
// blanks and leader dots. Key words are matched here only, never in a value: an adapter's
// description is free text and may contain any of them.
QString labelOf(const QString &line)
{
    const int colon = line.indexOf(QLatin1Char(':'));
    QString label = colon < 0 ? QString() : line.left(colon);
    label.remove(QLatin1Char(' ')).remove(QLatin1Char('.'));
    return label;
}

bool hasLabel(const QString &line, const QString &label)
{
    return labelOf(line) == label;
}

bool isIpv4Line(const QString &line)
{
    return labelOf(line).startsWith(QLatin1String("IPv4"), Qt::CaseInsensitive);
}

// Titles start a line; every line of a block is indented.
bool isTitle(const QString &line, const QString &title)
{
    return line.startsWith(title);
}

bool isDisconnected(const QString &line)
{
    QString value;
    return hasLabel(line, kMediaLabel) && secondField(line, &value) && value.trimmed() == kDisconnected;
}

bool describes(const QString &line, const QString &word)
{
    QString value;
    return hasLabel(line, kDescriptionLabel) && secondField(line, &value) && value.contains(word, Qt::CaseInsensitive);
}

QString withoutBlanks(QString s)
{
    s.remove(QLatin1Char(' '));
    return s;
}

QString macFrom(const QString &field)
{
    // Undoes the dashes of the listing: " AA-BB-CC-DD-EE-FF" becomes "AA:BB:CC:DD:EE:FF".
    return withoutBlanks(field).replace(QLatin1Char('-'), QLatin1Char(':'));
}

// Turns control characters, CR and LF among them, into blanks, so a host, connection or device
// name cannot split its line and have the rest read as a title or a labelled line.
QString clean(QString s)
{
    for (QChar &c : s)
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    return s;
}

// Linux keeps virtual network devices under /sys/devices/virtual; real ones point at their bus.
QString sysDevicePath(const QString &ifname)
{
    // The entry is a symbolic link, and only its resolved path shows where the device hangs.
    // Without such an entry the result is empty, and liveAdapters judges by Qt's type and the
    // hardware address alone.
    const QString link = QStringLiteral("/sys/class/net/") + ifname;
    if (!QFileInfo::exists(link))
        return {};
    return QFileInfo(link).canonicalFilePath();
}

} // namespace

// Each block is a title, a blank line, the indented lines and a closing blank line. The readers
// start two lines below the title, and two of them take the next blank line as the end of the
// block.
QString render(const QList<Adapter> &adapters)
{
    QStringList lines;
    lines << QString() << QStringLiteral("Windows IP 配置") << QString()
          << QStringLiteral("   主机名  . . . . . . . . . . . . . : ") + clean(QHostInfo::localHostName())
          << QString();
    for (const Adapter &a : adapters) {
        lines << (a.wireless ? kWirelessTitle : kEthernetTitle) + QLatin1Char(' ') + clean(a.connectionName)
                     + QLatin1Char(':')
              << QString();
        // This line has to come before the MAC line: ethernetAddress and wifiDirectAddress leave
        // the block here, before the MAC of an unplugged adapter could replace a result already
        // found.
        if (!a.connected)
            lines << QStringLiteral("   媒体状态  . . . . . . . . . . . . : ") + kDisconnected;
        // The description precedes the MAC line because readers decide by it whether the MAC
        // counts. The MAC is written with dashes since secondField would cut one with colons after
        // its first pair.
        lines << QStringLiteral("   连接特定的 DNS 后缀 . . . . . . . : ")
              << QStringLiteral("   描述. . . . . . . . . . . . . . . : ") + clean(a.description)
              << QStringLiteral("   物理地址. . . . . . . . . . . . . : ")
                     + QString(a.mac).replace(QLatin1Char(':'), QLatin1Char('-'));
        if (a.connected)
            for (const QString &ip : a.ipv4)
                lines << QStringLiteral("   IPv4 地址 . . . . . . . . . . . . : ") + ip + kPreferred
                             + QLatin1Char(' ');
        lines << QString();
    }
    return lines.join(kCrLf);
}

QList<Adapter> liveAdapters(const QString &hotspotInterface)
{
    QList<Adapter> out;
    int ethernet = 0, wireless = 0, hotspot = 0;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const QString name = iface.name();
        // The configured hotspot interface is exempt from the loopback filter below; with an empty
        // setting no interface counts as named.
        const bool namedHotspot = !hotspotInterface.isEmpty() && name == hotspotInterface;
        if (!namedHotspot
            && (iface.flags().testFlag(QNetworkInterface::IsLoopBack) || iface.type() == QNetworkInterface::Loopback))
            continue;
        const QString sysPath = sysDevicePath(name);
        bool isVirtual = iface.type() == QNetworkInterface::Virtual || iface.hardwareAddress().isEmpty();
        if (!sysPath.isEmpty())
            isVirtual = isVirtual || sysPath.contains(QLatin1String("/devices/virtual/"));
        const bool isWireless = iface.type() == QNetworkInterface::Wifi
                                || QFileInfo::exists(QStringLiteral("/sys/class/net/%1/wireless").arg(name))
                                || QFileInfo::exists(QStringLiteral("/sys/class/net/%1/phy80211").arg(name));
        Adapter a;
        a.mac = iface.hardwareAddress().toUpper();
        a.connected = iface.flags().testFlag(QNetworkInterface::IsUp)
                      && iface.flags().testFlag(QNetworkInterface::IsRunning);
        for (const QNetworkAddressEntry &e : iface.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                a.ipv4 << e.ip().toString();
        // The order of the branches matters: a hotspot is usually wireless too and would otherwise
        // be listed as a plain WLAN adapter, which wifiDirectAddress passes over.
        if (namedHotspot || (isWireless && name.startsWith(QLatin1String("p2p-")))) {
            a.wireless = true;
            a.description = kWifiDirect;
            a.connectionName = QStringLiteral("本地连接* %1").arg(++hotspot);
        } else if (isWireless) {
            a.wireless = true;
            a.description = name;
            // The first one gets no number and the second gets 2, as the counter has already been
            // raised when arg() reads it: "WLAN", "WLAN 2", "WLAN 3". The Ethernet names below
            // count the same way.
            a.connectionName = wireless++ == 0 ? QStringLiteral("WLAN") : QStringLiteral("WLAN %1").arg(wireless);
        } else if (isVirtual) {
            // The word "Virtual" makes ethernetAddress leave this block, and a name starting with
            // "vEthernet" does not match the title ethernetMac looks for.
            a.description = name + QStringLiteral(" Virtual Adapter");
            a.connectionName = QStringLiteral("vEthernet (%1)").arg(name);
        } else {
            const bool usb = sysPath.contains(QLatin1String("/usb"));
            a.description = usb ? name + QStringLiteral(" USB Ethernet") : name;
            a.connectionName =
                ethernet++ == 0 ? QStringLiteral("以太网") : QStringLiteral("以太网 %1").arg(ethernet);
        }
        out << a;
    }
    return out;
}

// Returns the MAC followed by the IPv4 addresses of one adapter, or an empty list. Every accepted
// MAC line starts the list afresh, so with two connected adapters, "以太网" and "以太网 2", the later
// block wins.
QStringList ethernetAddress(const QString &text)
{
    if (!text.contains(kEthernetTitle))
        return {};
    const QStringList lines = text.split(kCrLf);
    QStringList result;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &title = lines.at(i);
        if (!isTitle(title, kEthernetTitle))
            continue;
        const bool usbFamily = title.contains(QLatin1String("USB"), Qt::CaseInsensitive)
                               && title.contains(QLatin1String("Family Controller"), Qt::CaseInsensitive)
                               && !title.contains(QLatin1String("Virtual"), Qt::CaseInsensitive);
        // Line i + 1 is the blank one under the title; starting there would end the block at once.
        for (int j = i + 2; j < lines.size(); ++j) {
            const QString &line = lines.at(j);
            if (line.isEmpty() || isDisconnected(line) || describes(line, QStringLiteral("Virtual")))
                break;
            if (usbFamily)
                continue;
            QString field;
            if (hasLabel(line, kMacLine)) {
                if (secondField(line, &field)) {
                    result.clear();
                    result << macFrom(field);
                }
            } else if (isIpv4Line(line)) {
                if (secondField(line, &field))
                    result << withoutBlanks(field).remove(kPreferred);
            }
        }
    }
    return result;
}

// Matches the title by its beginning, so "以太网 2" qualifies as well as "以太网", and the first MAC
// found is returned. Unlike ethernetAddress it does not look at the media state, so an unplugged
// adapter still gives its MAC.
QString ethernetMac(const QString &text)
{
    if (!text.contains(kEthernetTitle))
        return {};
    const QStringList lines = text.split(kCrLf);
    for (int i = 0; i < lines.size(); ++i) {
        if (!isTitle(lines.at(i), kEthernetMainTitle))
            continue;
        for (int j = i + 2; j < lines.size(); ++j) {
            QString field;
            if (hasLabel(lines.at(j), kMacLine) && secondField(lines.at(j), &field))
                return macFrom(field);
        }
    }
    return {};
}

// Returns the MAC and first IPv4 address of the first connected Wi-Fi Direct adapter that has one,
// at most two entries. Here the first match wins, whereas ethernetAddress keeps the last.
QStringList wifiDirectAddress(const QString &text)
{
    if (!text.contains(kWirelessTitle))
        return {};
    const QStringList lines = text.split(kCrLf);
    QStringList result;
    for (int i = 0; i < lines.size(); ++i) {
        if (!isTitle(lines.at(i), kWirelessTitle))
            continue;
        bool direct = false;
        for (int j = i + 2; j < lines.size(); ++j) {
            const QString &line = lines.at(j);
            if (line.isEmpty() || isDisconnected(line))
                break;
            // Set before the MAC line is reached, as the description stands above it; it is reset
            // for every title, so one adapter's description does not count for the next.
            if (describes(line, kWifiDirect))
                direct = true;
            QString field;
            if (hasLabel(line, kMacLine)) {
                if (secondField(line, &field)) {
                    // Cleared for plain wireless adapters too, so an address is never paired with
                    // the MAC of an earlier block.
                    result.clear();
                    if (direct)
                        result << macFrom(field);
                }
            } else if (direct && isIpv4Line(line)) {
                if (secondField(line, &field)) {
                    result << withoutBlanks(field).remove(kPreferred).remove(kTentative);
                    return result;
                }
            }
        }
    }
    return result;
}

} // namespace IpconfigText
