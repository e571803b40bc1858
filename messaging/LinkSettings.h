#pragma once

#include <QString>

// Ports, addresses and intervals of the UDP binding and the TCP file stream. Each one is a
// setting of the group "Transfer" so tests and unusual networks can change it; the defaults are
// what the board's Android side speaks.
namespace LinkSettings {

constexpr quint16 kDefaultUdpPort = 65533;
constexpr quint16 kDefaultTcpPort = 65533;
constexpr int kDefaultRepeatMs = 4000;
// A receiver that waits this long for its peer, or hears nothing from it for this long, gives up.
constexpr int kDefaultReceiverTimeoutMs = 60000;
// Transfers of one kind that may wait for their peer at once; a request beyond it starts none.
constexpr int kDefaultMaxWaiting = 8;
inline const char kDefaultBroadcast[] = "255.255.255.255";

quint16 udpPort();
quint16 tcpPort();
QString broadcastAddress();
int repeatIntervalMs();
// "Transfer"/"receiverTimeoutMs" and "Transfer"/"maxWaiting".
int receiverTimeoutMs();
int maxWaiting();
// The only address a transfer with the Android side accepts: the setting "Transfer/allowedPeer"
// when set, otherwise the bound Android address ("BindAndroid/androidip"); "" accepts any peer.
QString allowedPeer();

QString value(const QString &group, const QString &key);

} // namespace LinkSettings
