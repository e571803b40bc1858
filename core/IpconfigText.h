#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The adapter report in the text form of "ipconfig /all" (Chinese output, CRLF lines), and the
// three readers that take addresses out of it. On this platform the text is written from
// QNetworkInterface, so the readers keep working on one well-tested form.
namespace IpconfigText {

struct Adapter
{
    QString connectionName; // "以太网", "以太网 2", "WLAN" ...
    QString description;    // the device's own name; "Virtual" marks a virtual adapter
    QString mac;            // "AA:BB:CC:DD:EE:FF"
    QStringList ipv4;
    bool wireless = false;
    bool connected = true;
};

// The report text for the given adapters, in ipconfig's layout.
QString render(const QList<Adapter> &adapters);

// The adapters of this machine (loopback left out), named the way Windows names connections.
// Wi-Fi Direct group interfaces ("p2p-*") carry the hotspot; so does hotspotInterface when it
// is named (a Linux hotspot usually runs on the Wi-Fi interface itself), whatever its kind.
QList<Adapter> liveAdapters(const QString &hotspotInterface = QString());

// [MAC, IPv4, ...] of the last Ethernet block with a MAC line; empty without Ethernet blocks.
QStringList ethernetAddress(const QString &text);

// MAC of the first adapter titled "以太网适配器 以太网"; empty when there is none.
QString ethernetMac(const QString &text);

// [MAC, IPv4] of the hotspot adapter (Wi-Fi Direct); [MAC] or empty when it has no address.
QStringList wifiDirectAddress(const QString &text);

} // namespace IpconfigText
