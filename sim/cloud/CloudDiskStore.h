#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

class CloudServer;

// The teacher's cloud disk as the stand-in keeps it: folders (cloud_folders), files (the rows the
// chunked upload's merge writes, transfer_files, with their bytes under "<data>/resDir") and the
// shares between teachers (cloud_shares). The sync folder, the page's routes and the quota all
// read and write through here. Callers hold the server's state lock.
class CloudDiskStore final
{
public:
    static constexpr const char *kRoot = "0";

    explicit CloudDiskStore(CloudServer &server)
        : m_server(server)
    {
    }

    // Creates the tables, and the columns a data folder of an older stand-in lacks.
    static void createTables(CloudServer &server);

    QString uuidOfUser(const QString &username) const;
    QString userName(const QString &uuid) const;

    // Folders. A folder belongs to one teacher and one area; "0" is each area's root.
    QString findFolder(const QString &uuid, int loginFlag, const QString &parentId, const QString &name) const;
    QString makeFolder(const QString &uuid, int loginFlag, const QString &parentId, const QString &name);
    // True when folderId is the caller's folder in the area (or the root "0").
    bool isFolderOf(const QString &uuid, int loginFlag, const QString &folderId) const;
    // The folder's area and parent, false when it is not the caller's.
    bool folderInfo(const QString &uuid, const QString &folderId, int *loginFlag, QString *parentId,
                    QString *name = nullptr) const;
    // Entries as the gateway lists them: {"folderId", "folderName", "folderUpdatetime", "fileVoList"};
    // withTree puts each folder's subfolders into "fileVoList", else it stays empty.
    QJsonArray folders(const QString &uuid, int loginFlag, const QString &parentId, bool withTree = false) const;
    // The folder and every folder below it.
    QStringList subtree(const QString &uuid, const QString &folderId) const;

    // Files: {"fileId", "fileName", "type", "updateTime", "totalSize", "accLocation", "location"}.
    QJsonArray files(const QString &uuid, int loginFlag, const QString &folderId) const;
    QJsonArray filesIn(const QString &uuid, const QStringList &folderIds) const;
    bool fileInfo(const QString &uuid, const QString &fileId, int *loginFlag, QString *parentId,
                  QString *name = nullptr, qint64 *size = nullptr) const;
    QString findFile(const QString &uuid, int loginFlag, const QString &parentId, const QString &name) const;
    // Stores bytes as a new file of the teacher; returns its id, empty on failure.
    QString addFile(const QString &uuid, int loginFlag, const QString &parentId, const QString &name,
                    const QByteArray &bytes, const QString &accLocation = QString());
    // A copy of another teacher's file (the bytes too) into the caller's folder.
    QString copyFile(const QString &fromUuid, const QString &fileId, const QString &toUuid, int loginFlag,
                     const QString &parentId, const QString &name);
    void removeFile(const QString &uuid, const QString &fileId);
    qint64 usedBytes(const QString &uuid) const;
    // The most bytes the teacher's disk holds.
    qint64 quota(const QString &uuid) const;

    // A name not yet used by a folder (or a file) in the parent: "name", then "name (1)", ... with the
    // extension kept for files.
    QString freeName(const QString &uuid, int loginFlag, const QString &parentId, const QString &name,
                     bool isFile) const;

    // A name the disk takes: not empty, at most kMaxNameLength characters, none of \ / : * ? " < > |.
    static bool isValidName(const QString &name);
    static constexpr int kMaxNameLength = 255;

    static QString timeText(qint64 secs);

private:
    // The first column of the first row, or empty.
    QString firstValue(const QString &sql, const QVariantList &binds) const;

    CloudServer &m_server;
};
