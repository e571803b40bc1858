#pragma once

#include <QString>

// The stand-in's TLS material in its data folder: a test CA ("ca.pem") and a server certificate for
// 127.0.0.1, 127.0.0.2 and localhost signed by it ("server.pem", "server.key"). Made once, reused after.
struct CloudCert
{
    QString caFile;
    QString certFile;
    QString keyFile;

    static bool ensure(const QString &dataDir, CloudCert *cert, QString *error);
};
