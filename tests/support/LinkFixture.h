#pragma once

#include "support/RefusingPort.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Points the settings file at a private temporary file and writes the given "group/key" values.
// The brokers and the cloud the file does not name yet (Mqtt/brokerPort, Cloud/brokerHost and
// brokerPort, Cloud/gatewayBase and ipPageUrl) go to refusingTcpPort(), and the board ports it does
// not name (Transfer/udpPort, tcpPort) to free ones, so a desktop never reaches a program outside
// the test, e.g. a demo's.
void writeLinkSettings(const QVariantMap &values);
quint16 freeTcpPort();
quint16 freeUdpPort();
// The board simulator's arguments with a free port for its binding unless they name one: its
// default is the port a running demo's board binds, and datagrams sent there would reach either.
QStringList withOwnBindingPort(const QStringList &boardArgs);

// Relative path -> MD5 of every file ("dir" for every folder) below root.
QMap<QString, QString> treeDigest(const QString &root);
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray patternBytes(int size, int seed);
