#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

// One wired network adapter as the address choice sees it.
struct IpMsgAdapter
{
    QString description;
    bool disconnected = false;
    bool isVirtual = false;
    bool isUsb = false; // the board's internal USB network link
    QStringList ipv4;
};

// What the PC puts into its datagrams: its own address on the board link and a user name.
class IpMsgUtils final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IpMsgUtils)
public:
    static IpMsgUtils *getInstance();

    // The IPv4 address on the USB network adapter, else the last other wired one, else "".
    QString getLocalIp() const;
    QString getUserName() const;

    // The choice over an adapter list: the first address of a USB adapter wins, otherwise the
    // last address of a connected, non-virtual adapter.
    static QString chooseLocalIp(const QList<IpMsgAdapter> &adapters);
    // The same rules applied to the text of "ipconfig /all" on a simplified-Chinese Windows.
    static QString localIpFromIpconfig(const QString &text);
    // The wired adapters of this machine.
    static QList<IpMsgAdapter> systemAdapters();
    // The first of USERNAME, USER, USERDOMAIN, HOSTNAME, DOMAINNAME among "name=value" entries.
    static QString userNameFrom(const QStringList &environment);

private:
    IpMsgUtils() = default;
};
