#pragma once

#include <QString>

// Where the cloud lives and how it is reached: group "Cloud" of the settings file (AppSettings).
// The defaults aim at the local stand-in on 127.0.0.1, so a fresh checkout runs against it.
class CloudSettings
{
public:
    static constexpr const char *kGroup = "Cloud";
    static constexpr const char *kGatewayKey = "gatewayBase";
    static constexpr const char *kCaFileKey = "caFile";
    static constexpr const char *kTimeoutKey = "transferTimeoutMs";
    static constexpr const char *kIpPageKey = "ipPageUrl";

    static constexpr const char *kDefaultGateway = "https://127.0.0.1:18443/gateway";
    static constexpr int kDefaultTimeoutMs = 30000;
    // The stand-in answers the public-IP page under a path holding the year.
    static constexpr const char *kDefaultIpPage = "https://127.0.0.1:18443/ip/%1";

    // The gateway base address, without a trailing "/".
    static QString gatewayBase();
    // A PEM file of extra trusted CA certificates (the stand-in's test CA); empty = system store only.
    static QString caFile();
    // Transfer timeout of every cloud request; a value of 0 or below falls back to the default.
    static int transferTimeoutMs();
    // The public-IP page: a URL template in which "%1" stands for the current year.
    static QString ipPageUrl();

    // The service root: the gateway base with every "/gateway" removed.
    static QString serviceRoot(const QString &gatewayBase);

private:
    static QString read(const char *key);
};
