#pragma once

#include <QString>

// The addresses of the cloud's web portal that the program opens in the browser. All of them
// stand on one root, "[Cloud] webRoot" (the gateway's service root when unset); a page that
// needs the signed-in teacher gets the token as "?key=" and is opened through openWithToken,
// so the token is encoded once and never reaches a log.
class PortalAddress
{
public:
    static constexpr const char *kWebRootKey = "webRoot";

    // The portal's root, without a trailing "/".
    static QString webRoot();
    // A page of the portal: the root followed by path (which starts with "/").
    static QString page(const QString &path);
    // address + "?key=" + the token percent-encoded, so that no character of it can end the
    // query or the address.
    static QString withToken(const QString &address, const QString &token);
    // Opens address with the token appended in the default browser; while it is handed over,
    // messages quoting the token have it masked.
    static void openWithToken(const QString &address, const QString &token);
};
