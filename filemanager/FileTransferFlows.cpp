/*
 * Runs file copies to, from and within the Android side as tasks whose id ties together a stream,
 * a progress window and the command sent over MQTT. A copy to Windows opens its stream at once,
 * while a copy from Windows first has its source measured on a worker thread and opens the stream
 * when the sizes arrive. Copies within Android need the command alone. Streams and threads that
 * have finished are deleted from short timers, which first take the pointer out of its list and do
 * nothing if it has already gone.
 */
#include "filemanager/FileTransferFlows.h"

#include "core/PublicUtils.h"
#include "core/SafeName.h"
#include "filemanager/GetDirSizeThread.h"
#include "filemanager/TransferProgressWindow.h"
#include "messaging/MqttBusiness.h"
#include "messaging/TcpServerHelper.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

namespace {

// The static inside the function is built on first use, so the default dialog exists whenever it
// is asked for. Handing out a reference lets setSaveDialog replace it for every instance at once.
FileTransferFlows::SaveDialog &saveDialog()
{
    static FileTransferFlows::SaveDialog dialog = [](QWidget *parent, const QString &caption, const QString &path,
                                                     const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, path, filter);
    };
    return dialog;
}

MqttBusiness *link()
{
    return PublicUtils::getInstance()->getMqttBusiness();
}

// The last name of a path, a trailing "/" aside; "" for the Android storage itself or "/".
QString lastName(const QString &path)
{
    static const QString storage = QStringLiteral("/storage/emulated/0");
    QString p = path;
    // The size test keeps a lone "/" from being chopped to nothing; "/music/a//" loses both end
    // slashes and gives "a".
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    if (p == storage || p == QLatin1String("/"))
        return QString();
    // Section -1 is what follows the last "/": "/storage/emulated/0/Music" gives "Music", and text
    // without a "/" comes back whole.
    return p.section(QLatin1Char('/'), -1);
}

QString orAndroid(const QString &name)
{
    return name.isEmpty() ? FileTransferFlows::kAndroidName : name;
}

// The folder holding a local file or folder, without a trailing "/".
QString localParent(const QString &path)
{
    // cleanPath has to drop an ending "/" first, because QFileInfo would otherwise say that
    // "C:/a/b/" lies in "C:/a/b" instead of "C:/a".
    return QFileInfo(QDir::cleanPath(path)).absolutePath();
}

} // namespace

void FileTransferFlows::setSaveDialog(SaveDialog dialog)
{
    saveDialog() = std::move(dialog);
}

FileTransferFlows::FileTransferFlows(QWidget *window) : QObject(window), m_window(window) {}

FileTransferFlows::~FileTransferFlows()
{
    // The list owns its streams. Deletion timers still pending cannot run afterwards, since they
    // have this object as their context.
    for (TcpServerHelper *t : qAsConst(m_transfers))
        delete t;
    for (GetDirSizeThread *t : qAsConst(m_sizeThreads)) {
        // Once disconnected, a thread that ends during the wait queues no result for an object
        // being destroyed. The wait itself is needed because a QThread must not be deleted while
        // it runs.
        t->disconnect(this);
        t->wait();
        delete t;
    }
    // The windows also have a parent that may have deleted them already; the QPointer then reads
    // null and the delete does nothing.
    for (const QPointer<TransferProgressWindow> &w : qAsConst(m_transferWindows))
        delete w.data();
}

qlonglong FileTransferFlows::newTaskId()
{
    static qlonglong last = 0;
    // With 1000 handed out last and the clock still at 1000, qMax(1000, 1001) gives 1001. A clock
    // that was set back is covered the same way.
    last = qMax(QDateTime::currentDateTime().toMSecsSinceEpoch(), last + 1);
    return last;
}

FileTransferFlows::Names FileTransferFlows::progressNames(Flow flow, const QString &src, const QString &dest,
                                                          const QString &currentFolder)
{
    switch (flow) {
    case Flow::ToWindows:
        return {kAndroidName, QDir::cleanPath(dest)};
    case Flow::FromWindows:
        // "C:/docs/a.txt" copied to "/storage/emulated/0/Music/" gives "C:/docs" and "Music": the
        // PC end is a full folder path, the Android end just a name.
        return {localParent(src), orAndroid(lastName(dest))};
    case Flow::AndroidDrop:
        // The source keeps its whole path here, whereas AndroidPaste shows the last name of the
        // folder on display.
        return {orAndroid(src), orAndroid(lastName(dest))};
    case Flow::AndroidPaste:
        return {orAndroid(lastName(currentFolder)), orAndroid(lastName(dest))};
    }
    return {};
}

// True also means that link() is not null, so the callers use it inside their if without another
// check.
bool FileTransferFlows::requestsGoOut()
{
    MqttBusiness *l = link();
    return l && l->isConnected();
}

TransferProgressWindow *FileTransferFlows::transferWindow(const QString &taskId) const
{
    // An unknown id and a window that has since been destroyed both give null.
    return m_transferWindows.value(taskId).data();
}

void FileTransferFlows::showProgress(qlonglong taskId, const Names &names)
{
    auto *w = new TransferProgressWindow(m_window, QString::number(taskId), names.from, names.to);
    connect(w, &TransferProgressWindow::signalTransferWindowClose, this, &FileTransferFlows::onTransferWindowClose);
    w->show();
    // The key is the id as text, the form in which the window is given it and in which
    // interruptTask looks it up.
    m_transferWindows.insert(QString::number(taskId), w);
}

void FileTransferFlows::copyToWindows(const QString &androidPath, const QString &name)
{
    // The name comes from the Android side: it may only name a file in the proposed folder.
    const QString proposedName = safeName(name);
    const int dot = proposedName.lastIndexOf(QLatin1Char('.'));
    // The filter comes from the last dot: "a.tar.gz" gives "(*.gz)", ".nomedia" gives
    // "(*.nomedia)", and a name without a dot gives an empty filter.
    const QString filter = dot >= 0 ? QStringLiteral("(*") + proposedName.mid(dot) + QLatin1Char(')') : QString();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString chosen =
        saveDialog()(m_window, QStringLiteral("复制文件"), desktop + QLatin1Char('/') + proposedName, filter);
    // A cancelled dialog ends here, before an id is taken, so it leaves no task behind.
    if (chosen.isEmpty())
        return;
    const QFileInfo target(QDir::cleanPath(chosen));
    const QString folder = target.absolutePath();
    // The user can type a different name in the dialog, so the chosen one goes through safeName as
    // well.
    const QString saveName = safeName(target.fileName());

    const qlonglong taskId = newTaskId();
    // Listen before asking: the request leaves at once and the board may connect before the next line.
    if (requestsGoOut()) {
        startTcpTransfer(taskId, TcpServerHelper::RecvFiles, {folder}, saveName);
        link()->sendDataTransferA2w(taskId, androidPath);
    }
    showProgress(taskId, progressNames(Flow::ToWindows, QString(), folder));
}

void FileTransferFlows::copyWinToAndroid(const QString &srcPath, const QString &destPath,
                                         const QString &currentFolder)
{
    startFromWindows(srcPath, destPath.isEmpty() ? currentFolder : destPath);
}

void FileTransferFlows::startFromWindows(const QString &srcPath, const QString &destPath)
{
    // Only a missing link object stops the copy here. Whether it is connected is checked once the
    // sizes are known, as that is when the request leaves.
    if (!link())
        return;
    const qlonglong taskId = newTaskId();
    auto *thread = new GetDirSizeThread;
    // The signal is emitted on the worker thread; queueing it runs the slot in this object's
    // thread, so the lists are touched from one thread and need no lock.
    connect(thread, &GetDirSizeThread::signalGetDirSize, this, &FileTransferFlows::onGetDirSizeForPaste,
            Qt::QueuedConnection);
    // On false the thread never started, so it can be deleted without waiting and the task gets no
    // window.
    if (!thread->startGetDirSize(taskId, destPath, srcPath)) {
        delete thread;
        return;
    }
    // Appending after the start is early enough: the queued result cannot be handled before
    // control is back in the event loop.
    m_sizeThreads.append(thread);
    showProgress(taskId, progressNames(Flow::FromWindows, srcPath, destPath));
}

// Second half of startFromWindows. The stream is opened before the request is sent, for the same
// reason as in copyToWindows.
void FileTransferFlows::onGetDirSizeForPaste(GetDirSizeThread *thread, qlonglong taskId, const QString &destPath,
                                             const QString &srcPath, const QList<qint64> &sizeDatas)
{
    if (requestsGoOut()) {
        const int type = QFileInfo(srcPath).isDir() ? TcpServerHelper::SendFolders : TcpServerHelper::SendFiles;
        startTcpTransfer(taskId, type, {srcPath}, QString());
        // sizeDatas holds bytes, then items, and the request takes them the other way round.
        // value() gives 0 for an element that is not there.
        link()->sendDataTransferW2a(sizeDatas.value(1), sizeDatas.value(0), destPath, taskId);
    }
    // The result was emitted from inside run(), so the thread may still be winding up. The delay
    // gives it time and wait() makes certain before the delete.
    QTimer::singleShot(kDeleteDelayMs, this, [this, thread] {
        if (!m_sizeThreads.removeOne(thread))
            return;
        thread->wait();
        delete thread;
    });
}

void FileTransferFlows::moveToAndroidDir(const QString &srcPath, const QString &destPath)
{
    startWithinAndroid(srcPath, destPath, progressNames(Flow::AndroidDrop, srcPath, destPath));
}

void FileTransferFlows::pasteWithinAndroid(const QString &srcPath, const QString &destPath,
                                           const QString &currentFolder)
{
    startWithinAndroid(srcPath, destPath, progressNames(Flow::AndroidPaste, srcPath, destPath, currentFolder));
}

void FileTransferFlows::startWithinAndroid(const QString &srcPath, const QString &destPath, const Names &names)
{
    const qlonglong taskId = newTaskId();
    // The presence of the link is enough here, as no listener is opened that could be left without
    // a peer.
    if (MqttBusiness *l = link())
        l->sendDataTransferA2a(taskId, srcPath, destPath);
    showProgress(taskId, names);
}

void FileTransferFlows::startTcpTransfer(qlonglong taskId, int tcpType, const QStringList &pathList,
                                         const QString &saveName)
{
    auto *t = new TcpServerHelper(taskId, tcpType, pathList, saveName, QString(), QString(), nullptr);
    connect(t, &TcpServerHelper::signalRecvFileSuccess, this, &FileTransferFlows::onReceiveFileSucces);
    connect(t, &TcpServerHelper::signalClintConnect, this, &FileTransferFlows::onTcpClintConnect);
    connect(t, &TcpServerHelper::signalDisconnect, this, &FileTransferFlows::onTcpDisconnect);
    connect(t, &TcpServerHelper::signalRecvServerData, this, &FileTransferFlows::onReveiveData);
    m_transfers.append(t);
    // interruptTask uses this map to find the streams of a task, so an entry must come and go
    // together with the one in m_transfers.
    m_taskOfTransfer.insert(t, taskId);
}

void FileTransferFlows::onTcpClintConnect(TcpServerHelper *tcpHelper, int type, const QStringList &pathList,
                                          const QString &)
{
    // A pointer no longer in the list is merely compared, not followed. Receiving streams have a
    // path list too, their target folder, but match neither type below and so send nothing.
    if (pathList.isEmpty() || !m_transfers.contains(tcpHelper))
        return;
    if (type == TcpServerHelper::SendFiles)
        tcpHelper->sendFiles(pathList);
    else if (type == TcpServerHelper::SendFolders)
        tcpHelper->sendFolders(pathList);
}

void FileTransferFlows::onTcpDisconnect(qlonglong, TcpServerHelper *tcpHelper)
{
    // The stream emits this signal itself and must not be deleted while its own code is still on
    // the stack. If interruptTask has deleted it in the meantime, removeOne fails and the pointer
    // is left alone.
    QTimer::singleShot(kDeleteDelayMs, this, [this, tcpHelper] {
        if (!m_transfers.removeOne(tcpHelper))
            return;
        m_taskOfTransfer.remove(tcpHelper);
        delete tcpHelper;
    });
}

void FileTransferFlows::onReceiveFileSucces(int, qlonglong, const QString &) {}

void FileTransferFlows::onReveiveData(const QString &) {}

void FileTransferFlows::onTransferWindowClose(const QString &taskId)
{
    // The window is the sender and interruptTask deletes it, so it first gets time to finish its
    // own handling. The id is captured by value because the reference may not outlive this call.
    QTimer::singleShot(kInterruptDelayMs, this, [this, taskId] { interruptTask(taskId); });
}

void FileTransferFlows::interruptTask(const QString &taskId)
{
    if (m_transferWindows.contains(taskId)) {
        const QPointer<TransferProgressWindow> w = m_transferWindows.take(taskId);
        if (w) {
            // Disconnected first, so that a close signal sent during the deletion cannot start a
            // second interrupt.
            disconnect(w.data(), &TransferProgressWindow::signalTransferWindowClose, this,
                       &FileTransferFlows::onTransferWindowClose);
            delete w.data();
        }
    }
    // A stream of this task that no peer took yet never will: the Android side is told to stop.
    const qlonglong id = taskId.toLongLong();
    // The loop goes over a copy because it removes entries from m_transfers.
    const QList<TcpServerHelper *> waiting = m_transfers;
    for (TcpServerHelper *t : waiting) {
        // A stream with a peer stays, and is cleaned up by onTcpDisconnect when the connection
        // ends.
        if (m_taskOfTransfer.value(t) != id || t->isConnected())
            continue;
        m_transfers.removeOne(t);
        m_taskOfTransfer.remove(t);
        delete t;
    }
    // Sent whether or not a stream was found: a copy within Android has none here, yet has to be
    // stopped as well.
    if (MqttBusiness *l = link())
        l->sendCmd(QStringLiteral("interrupt"), QJsonObject{{QStringLiteral("taskid"), taskId}});
}
