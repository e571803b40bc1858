/*
 * Gives link tests a settings file of their own, free port numbers and helpers that write,
 * generate and compare files. writeLinkSettings() fills its board ports from freeTcpPort() and
 * freeUdpPort(), and withOwnBindingPort() takes the simulator's port from the latter. The settings
 * path is the same for the whole program, so a later call finds the values of earlier ones.
 */
#include "support/LinkFixture.h"

#include "core/AppSettings.h"

#include <QTemporaryDir>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QUdpSocket>

void writeLinkSettings(const QVariantMap &values)
{
    // Each test program keeps its own settings file, so programs running side by side agree.
    static QTemporaryDir dir;
    AppSettings::setSettingsFilePath(dir.filePath(QStringLiteral("Lumora2.ini")));
    const QString refusing = QString::number(refusingTcpPort());
    const QString refusingRoot = QStringLiteral("https://%1:%2").arg(QLatin1String(kRefusingHost), refusing);
    // The "%1" in ipPageUrl is stored as it stands, since refusingRoot had its own placeholders
    // filled before the two are joined.
    const QList<QPair<const char *, QString>> outsideDefaults{
        {"Mqtt/brokerPort", refusing},
        {"Cloud/brokerHost", QString::fromLatin1(kRefusingHost)},
        {"Cloud/brokerPort", refusing},
        {"Cloud/gatewayBase", refusingRoot + QStringLiteral("/gateway")},
        {"Cloud/ipPageUrl", refusingRoot + QStringLiteral("/ip/%1")},
        // A demo's board announces itself on the default ports (the UDP one is shared).
        {"Transfer/udpPort", QString::number(freeUdpPort())},
        {"Transfer/tcpPort", QString::number(freeTcpPort())}};
    // A value already in the file stays, so a second call does not move ports that a running
    // desktop or board was given. Keys in values are left to the loop below, even when their new
    // value is empty.
    for (const auto &d : outsideDefaults) {
        const QString key = QString::fromLatin1(d.first);
        QString current;
        AppSettings::readIniValue(key.section('/', 0, 0), key.section('/', 1), current);
        if (current.isEmpty() && !values.contains(key))
            AppSettings::writeIniValue(key.section('/', 0, 0), key.section('/', 1), d.second);
    }
    for (auto it = values.begin(); it != values.end(); ++it)
        AppSettings::writeIniValue(it.key().section('/', 0, 0), it.key().section('/', 1), it.value().toString());
}

quint16 freeTcpPort()
{
    // Port 0 lets the system choose. The socket closes on return, which frees the number for the
    // caller to bind.
    QTcpServer s;
    s.listen(QHostAddress::AnyIPv4, 0);
    return s.serverPort();
}

quint16 freeUdpPort()
{
    QUdpSocket s;
    s.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    return s.localPort();
}

QStringList withOwnBindingPort(const QStringList &boardArgs)
{
    if (boardArgs.contains(QStringLiteral("--udp-port")))
        return boardArgs;
    return boardArgs + QStringList{QStringLiteral("--udp-port"), QString::number(freeUdpPort())};
}

QMap<QString, QString> treeDigest(const QString &root)
{
    // The map is sorted by path, so two digests can be compared with == whatever order the folders
    // were read in.
    QMap<QString, QString> out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            out.insert(rel, QStringLiteral("dir"));
            continue;
        }
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        out.insert(rel, QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex()));
    }
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

QByteArray patternBytes(int size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after a few steps.
        // Seed 0 starts at x = 1, the first step gives 0x41C67EA6, and the first byte is 0x41.
        b[i] = char(x >> 24);
    }
    return b;
}
