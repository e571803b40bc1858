#pragma once

#include <QString>

// Topics of the local broker. A topic meant for one receiver ends with its MAC.
namespace MqttTopic {

inline const QString BsStatus = QStringLiteral("/edu/dsf/bs/status/");
inline const QString AndroidStatus = QStringLiteral("/edu/dsf/android/status");
inline const QString AppInfo = QStringLiteral("/edu/dsf/appinfo/");
inline const QString DirInfo = QStringLiteral("/edu/dsf/dirinfo/");
inline const QString DataTransfer = QStringLiteral("/edu/dsf/datatransfer/");
inline const QString FilePass = QStringLiteral("/edu/dsf/filepass/");
inline const QString Cmd = QStringLiteral("/edu/dsf/cmd/");
inline const QString CmdCompass = QStringLiteral("/edu/dsf/cmd/compass/");
inline const QString CmdAnnotatPic = QStringLiteral("/edu/dsf/cmd/annotat/pic/");
inline const QString CmdSerialPort = QStringLiteral("/edu/dsf/cmd/SerialPort/");
// Topics of the cloud broker: followed by the account, and by the signed-in user's uuid.
inline const QString LoginStatus = QStringLiteral("/edu/dsf/login/status/");
inline const QString CmdScancode = QStringLiteral("/edu/dsf/cmd/scancode/");

// Client id suffixes of the two programs.
inline const QString DesktopIdSuffix = QStringLiteral("_viveridurede");
inline const QString ServiceIdSuffix = QStringLiteral("_HmMessageCenter");

// True for exactly six two-digit hex groups joined by ":" — the only form that may end a topic,
// so "/", "+" and "#" can never move or widen one.
bool isStrictMac(const QString &mac);
// The MAC as given when it has the strict form, otherwise "". Case is kept: the peer listens
// on the topic spelled the way it reported its MAC.
QString strictMac(const QString &mac);
// The largest payload a message on the topic can really carry; a larger one is dropped unread.
// Listings and app lists carry Base64 icons; everything else is a handful of short fields.
constexpr int kSmallPayloadCap = 64 * 1024;
constexpr int kIconPayloadCap = 8 * 1024 * 1024;
int payloadCap(const QString &topic);
// windowsMac without colons + suffix.
QString clientIdFor(const QString &windowsMac, const QString &suffix);

} // namespace MqttTopic

// The words of a "compass" message.
namespace CompassCommand {
inline const QString OpenWifi = QStringLiteral("OPEN_WIFI");
inline const QString CloseWifi = QStringLiteral("CLOSE_WIFI");
inline const QString OpenBluetooth = QStringLiteral("OPEN_BLUETOOTH");
inline const QString CloseBluetooth = QStringLiteral("CLOSE_BLUETOOTH");
inline const QString Multitasking = QStringLiteral("MULTITASKING");
inline const QString OpenHotspot = QStringLiteral("OPEN_HOTSPOT");
inline const QString Reset = QStringLiteral("RESET");
inline const QString OpenLumora = QStringLiteral("OPEN_LUMORA");
inline const QString OpenBooth = QStringLiteral("OPEN_BOOTH");
inline const QString OpenScreenRecording = QStringLiteral("OPEN_SCREEN_RECORDING");
inline const QString OpenScreenTransfer = QStringLiteral("OPEN_SCREEN_TRANSFER");
inline const QString OpenWhiteboard = QStringLiteral("OPEN_WHITEBOARD");
inline const QString SetVolume = QStringLiteral("SET_VOLUME");
inline const QString OpenWindowsCamera = QStringLiteral("OPEN_WINDOWS_CAMERA");
} // namespace CompassCommand
