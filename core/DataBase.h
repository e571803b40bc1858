#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class DesktopItemInfo;
class QThread;
class SettingInfo;
class TaskInfo;

// The local store: the signed-in teacher's desktop, pages and appearance in "<account>_1.db", and the
// cloud-disk transfer tasks of every teacher in "taskinfo.db", both in the application folder.
// The teacher's file travels inside the desktop archive, so its tables and encodings are fixed.
// Operations run at once on the calling thread and report failure only through their result. A store
// belongs to the thread that opened it; calls from any other thread are refused like calls on a
// closed store, because a database connection must never cross threads.
class DataBase final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataBase)
public:
    explicit DataBase(QObject *parent = nullptr);
    ~DataBase() override;

    static DataBase *getInstance();

    // The folder that holds both files: the application folder unless set (tests use a temp folder).
    void setFolder(const QString &folder);
    QString folder() const;
    // Absolute path of the signed-in teacher's file; the account name passes through safeName().
    QString userDatabasePath() const;
    QString taskDatabasePath() const;

    bool openDatabases();
    bool createTables();
    bool ensureOpen();
    bool closeDatabases();
    bool isOpen() const;
    QString databaseFileMd5() const;

    // Groups many writes to the teacher's file so that a crash or a failed write leaves the old or
    // the new state. Transactions do not nest; no VACUUM runs until the transaction ends.
    bool beginTransaction();
    bool commitTransaction();
    bool rollbackTransaction();

    bool insertDesktopItem(const QString &uid, DesktopItemInfo *item);
    bool selectDesktopItems(const QString &uid, QList<DesktopItemInfo *> *out, QObject *parent);
    int countDesktopItemsOfPage(const QString &uid, int page);
    bool updateDesktopItemPosition(qint64 id, int x, int y, int page);
    bool updateDesktopItemUpload(qint64 id, const QString &url, const QString &fileId);
    bool deleteDesktopItem(qint64 id);
    bool insertEditInfo(const QString &uid);
    qint64 selectEditInfo(const QString &uid);
    bool insertPage(qint64 id, const QString &pageName);
    bool selectPages(QList<qint64> *ids, QStringList *names);
    bool renamePage(qint64 id, const QString &pageName);
    bool deletePage(qint64 id);
    bool clearPages();
    // Every page row replaced by ids/names (same length) in one transaction.
    bool replacePages(const QList<qint64> &ids, const QStringList &names);

    bool insertSetting(const QString &uid, SettingInfo *setting);
    bool selectSetting(const QString &uid, SettingInfo *out);
    bool updateSetting(int hashcode, SettingInfo *setting);
    bool updateSettingBackground(int hashcode, const QString &background);

    bool insertTask(TaskInfo *task);
    bool selectTasks(const QString &uid, int type, QList<TaskInfo *> *out);
    bool updateTaskProgress(TaskInfo *task);
    // The gateway's upload id, kept as soon as it arrives so a resumed upload continues under it.
    bool updateTaskUploadId(const QString &taskId, const QString &uploadId);
    // Where a finished download really is (a taken name makes the task store it under another).
    bool updateTaskFilePath(const QString &taskId, const QString &filePath);
    bool deleteTask(const QString &taskId);
    bool deleteTasksByStatus(const QString &uid);

    // The five statements that create the tables, in order; the last one belongs to the task file.
    static QStringList createStatements();

private:
    bool usable() const;
    QString userConnectionName() const;
    void compact();

    bool opened = false;
    bool m_inTransaction = false;
    QSqlDatabase m_userDb;
    QSqlDatabase m_taskDb;
    QMutex m_mutex;
    QString m_folder;
    QThread *m_owner = nullptr;
};
