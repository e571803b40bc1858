/*
 * Finds the PC's own IPv4 address and a user name for the datagrams. The address choice is kept
 * apart from its sources: systemAdapters() collects the machine's wired adapters and
 * chooseLocalIp() picks from that list, while localIpFromIpconfig() works on plain text. Nothing
 * is cached, so each call sees the present adapters and environment.
 */
#include "messaging/IpMsgUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcessEnvironment>
#include <QRegularExpression>

IpMsgUtils *IpMsgUtils::getInstance()
{
    // Created on the first call and never deleted, so the pointer stays usable until the process
    // ends.
    static IpMsgUtils *s = new IpMsgUtils;
    return s;
}

QString IpMsgUtils::getLocalIp() const
{
    return chooseLocalIp(systemAdapters());
}

QString IpMsgUtils::getUserName() const
{
    return userNameFrom(QProcessEnvironment::systemEnvironment().toStringList());
}

QString IpMsgUtils::chooseLocalIp(const QList<IpMsgAdapter> &adapters)
{
    QString candidate;
    for (const IpMsgAdapter &a : adapters) {
        if (a.disconnected || a.isVirtual || a.ipv4.isEmpty())
            continue;
        // A USB adapter ends the search wherever it stands in the list. Without one the candidate
        // is overwritten each time: adapters with the addresses [p] and [q, r] give r.
        if (a.isUsb)
            return a.ipv4.first();
        candidate = a.ipv4.last();
    }
    return candidate;
}

QString IpMsgUtils::localIpFromIpconfig(const QString &text)
{
    static const QString kTitle = QStringLiteral("以太网适配器");
    if (!text.contains(kTitle))
        return QString();
    // The text must have Windows line ends; with bare "\n" it stays one line and the result is
    // empty.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    QString candidate;
    for (int t = 0; t < lines.size(); ++t) {
        if (!lines.at(t).contains(kTitle))
            continue;
        bool usb = false;
        // Starts two lines below the title to step over the blank line under it; the next blank
        // line ends the adapter's block.
        for (int i = t + 2; i < lines.size() && !lines.at(i).isEmpty(); ++i) {
            const QString &line = lines.at(i);
            if (line.contains(QStringLiteral("媒体已断开连接")) || line.contains(QLatin1String("Virtual"), Qt::CaseInsensitive))
                break;
            // Both words must be on one line, and that line must come before the IPv4 line,
            // because usb is read when the address is found.
            if (line.contains(QLatin1String("USB"), Qt::CaseInsensitive)
                && line.contains(QLatin1String("Family Controller"), Qt::CaseInsensitive))
                usb = true;
            if (line.contains(QLatin1String("IPv4"), Qt::CaseInsensitive)) {
                // Takes the text between the first and second ":", then strips blanks and the
                // "preferred" mark: ": a.b.c.d(首选)" becomes "a.b.c.d".
                QString ip = line.section(QLatin1Char(':'), 1, 1);
                ip.remove(QLatin1Char(' ')).remove(QStringLiteral("(首选)"));
                if (usb)
                    return ip;
                candidate = ip;
            }
        }
    }
    return candidate;
}

QList<IpMsgAdapter> IpMsgUtils::systemAdapters()
{
    QList<IpMsgAdapter> out;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &nic : interfaces) {
        // Wi-Fi has a type of its own in Qt and is left out here.
        if (nic.type() != QNetworkInterface::Ethernet || (nic.flags() & QNetworkInterface::IsLoopBack))
            continue;
        IpMsgAdapter a;
        a.description = nic.humanReadableName();
        // An adapter that is switched on but has no running link counts as disconnected too.
        a.disconnected = !(nic.flags() & QNetworkInterface::IsUp) || !(nic.flags() & QNetworkInterface::IsRunning);
        // sysfs tells real hardware from bridges, veths and tunnels, and shows the USB bus.
        const QString device = QFileInfo(QStringLiteral("/sys/class/net/") + nic.name()).canonicalFilePath();
        // The entry in /sys/class/net is a link into the device tree. If it cannot be resolved the
        // path is empty, and the adapter counts as virtual and is never chosen.
        a.isVirtual = device.isEmpty() || device.contains(QLatin1String("/devices/virtual/"));
        a.isUsb = device.contains(QLatin1String("/usb"));
        for (const QNetworkAddressEntry &e : nic.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                a.ipv4.append(e.ip().toString());
        out.append(a);
    }
    return out;
}

QString IpMsgUtils::userNameFrom(const QStringList &environment)
{
    static const char *const kPatterns[] = {"USERNAME.*", "USER.*", "USERDOMAIN.*", "HOSTNAME.*", "DOMAINNAME.*"};
    // The order of the patterns decides, not the order of the environment.
    for (const char *pattern : kPatterns) {
        const QRegularExpression re(QRegularExpression::anchoredPattern(QLatin1String(pattern)));
        for (const QString &entry : environment) {
            if (!re.match(entry).hasMatch())
                continue;
            const QStringList parts = entry.split(QLatin1Char('='));
            if (parts.size() == 2)
                return parts.at(1);
            // Only the first matching entry counts for a pattern. If its value holds another "=",
            // as in "HOSTNAME=a=b", it has three parts and the next pattern is tried.
            break;
        }
    }
    return QString();
}
