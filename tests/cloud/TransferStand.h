#pragma once

#include "support/SignedInCloud.h"

#include "core/AppSettings.h"
#include "core/CloudSettings.h"
#include "core/DataBase.h"
#include "core/PublicUtils.h"
#include "core/TaskInfo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>

// A real lumora-cloud with the demo teacher signed in, the settings file, data root and task table
// in a temporary folder.
class TransferStand : public SignedInCloud
{
public:
    // The folder must be set before the databases are opened, and the tables need an open
    // database. DataBase is one instance for the whole process, so this redirects it for all other
    // users too.
    bool start()
    {
        if (!SignedInCloud::start())
            return false;
        DataBase::getInstance()->setFolder(m_dir.path());
        if (!DataBase::getInstance()->openDatabases())
            return false;
        DataBase::getInstance()->createTables();
        return true;
    }

    // Where the stand-in serves "<gateway>/resDir/<name>" from.
    QString served(const QString &name) const { return m_cloud.dataDir() + QStringLiteral("/resDir/") + name; }
    QString fileUrl(const QString &name) const { return m_cloud.gatewayBase() + QStringLiteral("/resDir/") + name; }

    // True only when the answer carries code 200; an answer without a code reads as 0 and counts
    // as a failure.
    bool mode(const QJsonObject &m) { return m_cloud.api("POST", QStringLiteral("/__standin/transfer/mode"), m).value("code").toInt() == 200; }
    QJsonObject state() { return m_cloud.api("GET", QStringLiteral("/__standin/transfer/state")).value("data").toObject(); }

    // The same size and seed give the same bytes again on one Qt build, so a test can repeat a
    // file. Missing folders are created, and an old file is overwritten.
    static bool writeRandom(const QString &path, qint64 size, quint32 seed)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        QRandomGenerator gen(seed);
        QByteArray block(1 << 16, Qt::Uninitialized);
        for (qint64 left = size; left > 0;) {
            // The block is filled whole each time, but only the remainder is written: 100000 bytes
            // become one write of 65536 and one of 34464.
            const int n = int(qMin<qint64>(block.size(), left));
            gen.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            if (f.write(block.constData(), n) != n)
                return false;
            left -= n;
        }
        return true;
    }

    // Gives upper-case hex, so compare it with upper-case digests; an empty result means the file
    // could not be opened.
    static QByteArray md5(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QCryptographicHash h(QCryptographicHash::Md5);
        h.addData(&f);
        return h.result().toHex().toUpper();
    }
};

// Stands in for the cloud-disk window: the tasks wire themselves to an object of this name, and it
// keeps the task rows up to date the way the window does.
class TaskRowKeeper : public QObject
{
    Q_OBJECT
public:
    TaskRowKeeper() { setObjectName(QStringLiteral("CloudDiskWindow")); }

    // Each status is appended as it comes, repeats included, so a test can check the order of
    // states as well as the last one.
    QStringList downloadWords;
    QStringList uploadWords;

public Q_SLOTS:
    void updateDownloadStatus(const QString &url, qlonglong size, const QString &status, const QString &speed, bool)
    {
        downloadWords << status;
        // A download has its url as the task id, whereas an upload brings an id of its own.
        write(url, size, status, speed);
    }
    void updateUploadState(const QString &id, qlonglong size, const QString &status, const QString &speed, bool,
                           const QString &)
    {
        uploadWords << status;
        write(id, size, status, speed);
    }

private:
    // Fills in just the id and the three progress values. The row lives only for the length of the
    // call, which gets a pointer to it.
    void write(const QString &id, qint64 size, const QString &status, const QString &speed)
    {
        TaskInfo row;
        row.setTaskId(id);
        row.setProcessSize(size);
        row.setStatus(status);
        row.setSpeed(speed);
        DataBase::getInstance()->updateTaskProgress(&row);
    }
};
