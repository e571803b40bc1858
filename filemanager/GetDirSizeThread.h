#pragma once

#include <QList>
#include <QString>
#include <QThread>

// Measures a local file or folder before it is copied to the Android side: the total size in
// bytes and the number of items the copy will create (files and sub-folders at every depth,
// not the folder itself). Set up and started from the GUI thread, which learns the result
// through signalGetDirSize.
class GetDirSizeThread final : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GetDirSizeThread)
public:
    explicit GetDirSizeThread(QObject *parent = nullptr);
    ~GetDirSizeThread() override;

    // False, and nothing started, when nothing exists at srcPath.
    bool startGetDirSize(qlonglong taskId, const QString &destPath, const QString &srcPath);

    // [bytes, items] of what the stream sends for the folder dir.
    static QList<qint64> getDirSize(const QString &dir);

    qlonglong taskId() const { return m_taskId; }

Q_SIGNALS:
    // Emitted from the worker thread.
    void signalGetDirSize(GetDirSizeThread *thread, qlonglong taskId, const QString &destPath,
                          const QString &srcPath, const QList<qint64> &sizeDatas);

protected:
    void run() override;

private:
    QString m_destPath;
    QString m_srcPath;
    qlonglong m_taskId = 0;
};
