#pragma once

#include <QNetworkRequest>
#include <QString>

// A request of the transfer engines: TLS verified against the system store plus the configured CA
// file, the cloud transfer timeout (a silent server ends in a network error) and no redirect
// followed, so a 3xx body is never taken for the file.
QNetworkRequest transferRequest(const QString &url);
