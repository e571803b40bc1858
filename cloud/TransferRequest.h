#pragma once

#include <QNetworkRequest>
#include <QString>

// A request of the transfer engines: TLS verified against the system store plus the configured CA
// file, the cloud transfer timeout (a silent server ends in a network error) and no redirect
// followed, so a 3xx body is never taken for the file.
QNetworkRequest transferRequest(const QString &url);

// Qt's HTTP client leaves Nagle's algorithm on, so the tail of each uploaded body waits for the
// peer's delayed ACK (about 40 ms a part). This switches it off on this process's TCP sockets
// connected to the URL's host and port; call it once the reply's connection is up.
void lowDelayToPeer(const QString &url);
