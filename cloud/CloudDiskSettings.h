#pragma once

#include <QString>

// Settings of the cloud-disk window, group "Cloud" of the settings file.
namespace CloudDiskSettings
{

inline constexpr const char *kConnectivityHostKey = "connectivityHost";
inline constexpr const char *kWebDebugKey = "webRemoteDebug";
inline constexpr const char *kWebDebugPort = "7777";

// The host looked up after a page request failed: one that resolves whenever the cloud can be
// reached. Unset, the gateway's own host.
QString connectivityHost();
// Remote debugging of the web views ("1"); off unless set. It also lets a program argument name
// the page to load.
bool webRemoteDebug();

} // namespace CloudDiskSettings
