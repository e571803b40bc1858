#include "cloud/TransferRequest.h"

#include "core/CloudSettings.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

QNetworkRequest transferRequest(const QString &url)
{
    QNetworkRequest request{QUrl(url)};
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    const QString caFile = CloudSettings::caFile();
    if (!caFile.isEmpty())
        ssl.addCaCertificates(QSslCertificate::fromPath(caFile, QSsl::Pem));
    request.setSslConfiguration(ssl);
    request.setTransferTimeout(CloudSettings::transferTimeoutMs());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

#include <QDir>
#include <QHostAddress>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

void lowDelayToPeer(const QString &url)
{
    const QUrl u(url);
    const QHostAddress host(u.host());
    const int port = u.port(u.scheme() == QLatin1String("https") ? 443 : 80);
    if (host.isNull())
        return; // a name, not an address: nothing to match the sockets against
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    for (const QString &entry : fds) {
        bool ok = false;
        const int fd = entry.toInt(&ok);
        if (!ok)
            continue;
        int type = 0;
        socklen_t len = sizeof(type);
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM)
            continue;
        sockaddr_storage peer{};
        socklen_t peerLen = sizeof(peer);
        if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLen) != 0)
            continue;
        QHostAddress address;
        address.setAddress(reinterpret_cast<const sockaddr *>(&peer));
        const int peerPort = peer.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6 *>(&peer)->sin6_port)
                                                        : ntohs(reinterpret_cast<const sockaddr_in *>(&peer)->sin_port);
        if (peerPort != port || !address.isEqual(host, QHostAddress::ConvertV4MappedToIPv4))
            continue;
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    }
}
