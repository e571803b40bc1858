#pragma once

#include <QString>

// Where the sign-in ways beyond the account tab reach their peers: the cloud broker of the
// presence link and the organisation single sign-on service. Keys of group "Cloud".
namespace LoginSettings
{

inline constexpr const char *kBrokerHostKey = "brokerHost";
inline constexpr const char *kBrokerPortKey = "brokerPort";
inline constexpr const char *kPresenceReconnectKey = "presenceReconnectMs";
inline constexpr const char *kPresenceClientIdKey = "presenceClientId";
inline constexpr const char *kSsoRootKey = "ssoRoot";
inline constexpr const char *kSsoAppKeyKey = "ssoAppKey";
inline constexpr const char *kAppGuidKey = "appGuid";
inline constexpr const char *kPortalKey = "portalAddress";
inline constexpr const char *kWebDebugKey = "webRemoteDebug";

inline constexpr const char *kDefaultBrokerHost = "127.0.0.2";
inline constexpr int kDefaultBrokerPort = 1883;
inline constexpr int kDefaultPresenceReconnectMs = 2000;
inline constexpr const char *kDefaultAppKey = "2b4e6a0c1d3f5b7a9c8e0d2f4a6b8c1e";
inline constexpr const char *kDefaultAppGuid = "4C7E21B0-6F58-4D13-A2E9-3B76D05C1F84";
inline constexpr const char *kPortalPath = "/tutornest";

QString brokerHost();
int brokerPort();
int presenceReconnectMs();
// The presence client id: the MAC without ":" + "_sxtLogin". Without a MAC, an id generated once
// and kept in the settings, so two such PCs never take each other's connection.
QString presenceClientId(const QString &deviceMac);

// The single sign-on service root, without a trailing "/"; the cloud's service root unless set.
QString ssoRoot();
QString ssoAppKey();
QString appGuid();
// The cloud's sign-in portal shown by the hint dialog.
QString portalAddress();
bool webRemoteDebug();

} // namespace LoginSettings
