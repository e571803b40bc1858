#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariantMap>

// Points the settings file at a private temporary file and writes the given "group/key" values.
void writeLinkSettings(const QVariantMap &values);
quint16 freeTcpPort();
quint16 freeUdpPort();
// Relative path -> MD5 of every file ("dir" for every folder) below root.
QMap<QString, QString> treeDigest(const QString &root);
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray patternBytes(int size, int seed);
