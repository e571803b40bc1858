/*
 * Totals the bytes and items of a file or folder on a worker thread and emits them together with
 * the values of the request, so the receiver has nothing to remember.
 */
#include "filemanager/GetDirSizeThread.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaType>

GetDirSizeThread::GetDirSizeThread(QObject *parent) : QThread(parent)
{
    // A queued signal copies its arguments into an event, for which Qt must know their types by
    // name.
    qRegisterMetaType<QList<qint64>>("QList<qint64>");
    qRegisterMetaType<GetDirSizeThread *>("GetDirSizeThread*");
}

GetDirSizeThread::~GetDirSizeThread()
{
    wait();
}

bool GetDirSizeThread::startGetDirSize(qlonglong taskId, const QString &destPath, const QString &srcPath)
{
    // The fields are written before start(), so run() can read them without a lock.
    m_taskId = taskId;
    m_destPath = destPath;
    m_srcPath = srcPath;
    if (srcPath.isEmpty() || !QFileInfo::exists(srcPath))
        return false;
    start(QThread::InheritPriority);
    return true;
}

void GetDirSizeThread::run()
{
    const QFileInfo fi(m_srcPath);
    const QList<qint64> sizes = fi.isDir() ? getDirSize(m_srcPath) : QList<qint64>{fi.size(), 1};
    Q_EMIT signalGetDirSize(this, m_taskId, m_destPath, m_srcPath, sizes);
}

QList<qint64> GetDirSizeThread::getDirSize(const QString &dir)
{
    qint64 bytes = 0;
    qint64 count = 0;
    const QDir d(dir);
    // The same entries the stream sends: no hidden or system ones, and no linked folder, which
    // could lead anywhere and even back up into a loop.
    for (const QFileInfo &f : d.entryInfoList(QDir::Files, QDir::Unsorted)) {
        bytes += f.size();
        ++count;
    }
    for (const QFileInfo &sub : d.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        if (sub.isSymLink())
            continue;
        const QList<qint64> inner = getDirSize(dir + QDir::separator() + sub.fileName());
        bytes += inner.value(0);
        // The 1 stands for the sub-folder itself: a 10 byte file beside a sub-folder with one 5
        // byte file gives {15, 3}.
        count += inner.value(1) + 1;
    }
    return {bytes, count};
}
