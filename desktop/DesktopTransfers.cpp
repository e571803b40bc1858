#include "desktop/DesktopTransfers.h"

#include "messaging/PictureFolder.h"

#include "core/FileUtils.h"
#include "core/PublicUtils.h"
#include "core/SafeName.h"
#include "core/ui/Toast.h"
#include "desktop/DesktopPages.h"
#include "desktop/DesktopSync.h"
#include "desktop/SmoothStackedWidget.h"
#include "filemanager/TransferProgressWindow.h"
#include "messaging/MqttBusiness.h"
#include "messaging/PictureFolder.h"
#include "messaging/TcpHelper.h"
#include "messaging/TcpServerHelper.h"
#include "tiles/LumoraEnum.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace
{
const char *const kAndroidNotConnected = "Android未连通";
const char *const kApkNotSupported = "当前文件格式不支持安装";
const char *const kApkMissing = "安装文件不存在";
const char *const kFromAndroid = "安卓文件";
const char *const kToDesktop = "禾朗学堂";

QRect primaryScreenArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QString forwardSlashes(QString path)
{
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}
} // namespace

QString DesktopTransfers::pictureKind(int type)
{
    return PictureFolder::kindWord(type);
}

QString DesktopTransfers::makePictureFolder(const QString &userDir, const QString &kind, const QDateTime &now)
{
    return PictureFolder::make(userDir, kind, now);
}

bool DesktopTransfers::liesInside(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QString p = QDir::cleanPath(forwardSlashes(path));
    const QString f = QDir::cleanPath(forwardSlashes(folder));
    return p.startsWith(f + QLatin1Char('/')) && p.size() > f.size() + 1;
}

QString DesktopTransfers::installRefusal(const QString &path)
{
    const QFileInfo file(path);
    if (file.suffix().compare(QLatin1String("apk"), Qt::CaseInsensitive) != 0)
        return QString::fromUtf8(kApkNotSupported);
    // The Android side would wait for a stream that never comes.
    if (!file.isFile())
        return QString::fromUtf8(kApkMissing);
    return QString();
}

DesktopTransfers::DesktopTransfers(DesktopPages *pages, DesktopSync *sync, MqttBusiness *link, Toast *toast,
                                   QWidget *host, QObject *parent)
    : QObject(parent), m_pages(pages), m_sync(sync), m_link(link), m_toast(toast), m_host(host)
{
}

DesktopTransfers::~DesktopTransfers()
{
    for (TcpServerHelper *helper : qAsConst(m_tcpHelpers))
        helper->disconnect(this);
    qDeleteAll(m_tcpHelpers);
}

void DesktopTransfers::showToast(const QString &text)
{
    if (m_toast)
        m_toast->showMessage(primaryScreenArea(), text, 0);
}

qint64 DesktopTransfers::newTaskId()
{
    // Two drops within one millisecond still get ids of their own.
    lastTaskId = qMax(QDateTime::currentMSecsSinceEpoch(), lastTaskId + 1);
    return lastTaskId;
}

void DesktopTransfers::startTcpTransfer(qlonglong taskId, int type, const QStringList &paths)
{
    auto *helper = new TcpServerHelper(taskId, type, paths, QString(), QString(), QString(), nullptr);
    connect(helper, &TcpServerHelper::signalRecvFileSuccess, this, &DesktopTransfers::onReceiveFileSucces);
    connect(helper, &TcpServerHelper::signalClintConnect, this, &DesktopTransfers::onTcpClintConnect);
    connect(helper, &TcpServerHelper::signalDisconnect, this, &DesktopTransfers::onTcpDisconnect);
    m_tcpHelpers.append(helper);
    Task task;
    task.type = type;
    task.helper = helper;
    if (type == kReceiveItem || type == kReceivePictures)
        task.receiveFolder = helper->saveFolder();
    tasks.insert(taskId, task);
}

void DesktopTransfers::onTcpClintConnect(TcpServerHelper *tcpHelper, int type, const QStringList &pathList,
                                         const QString &sendUserName)
{
    Q_UNUSED(sendUserName)
    if (type == kSendApk && tcpHelper && !pathList.isEmpty())
        tcpHelper->sendFiles(pathList);
}

void DesktopTransfers::onReceiveFileSucces(int tcpType, qlonglong taskId, const QString &data)
{
    if (tcpType == kReceivePictures) {
        if (MqttBusiness *link = PublicUtils::getInstance()->getMqttBusiness())
            link->sendAnnotatPicFinish(taskId);
        return;
    }
    // Signed out: no tile, and the drop point stays.
    if (!PublicUtils::getInstance()->isLogin())
        return;
    placeReceived(taskId, forwardSlashes(data));
}

void DesktopTransfers::placeReceived(qlonglong taskId, const QString &path)
{
    auto it = tasks.find(taskId);
    // A name from the peer could point anywhere; only what landed in the task's own folder counts.
    if (it == tasks.end() || it->cancelled || !liesInside(path, it->receiveFolder))
        return;
    // The end of the stream reports the last item once more: it has its tile already.
    if (it->placed.contains(path))
        return;
    it->placed.insert(path);
    const QFileInfo item(path);
    const QPoint point = m_dropPoints.value(taskId, QPoint(0, 0));
    m_dropPoints.remove(taskId);
    // The name came from the peer (the receiver let only plain names through).
    m_pages->addDesktopItemAt(point.x(), point.y(), safeName(item.fileName()), path, LumoraEnum::DesktopFile, -1);
    m_pages->pageStack()->updateDotOrigin();
    m_sync->askSyncToCloud(item.path(), false);
}

void DesktopTransfers::onTcpDisconnect(qlonglong taskId, TcpServerHelper *tcpHelper)
{
    auto it = tasks.find(taskId);
    if (it != tasks.end())
        it->streamEnded = true;
    // The helper is still inside the call that signalled.
    QPointer<TcpServerHelper> helper(tcpHelper);
    QTimer::singleShot(kDisconnectDelayMs, this, [this, taskId, helper] {
        if (helper)
            destroyTcp(taskId, helper);
    });
}

void DesktopTransfers::destroyTcp(qlonglong taskId, TcpServerHelper *tcpHelper)
{
    if (!tcpHelper || !m_tcpHelpers.removeOne(tcpHelper))
        return;
    const auto it = tasks.find(taskId);
    Task gone;
    if (it != tasks.end() && it->helper == tcpHelper) {
        gone = *it;
        tasks.erase(it);
    }
    delete tcpHelper;
    // What a cancelled task received so far goes with its folder, which was made for it alone.
    if (gone.cancelled && gone.type == kReceiveItem && liesInside(gone.receiveFolder, PublicUtils::getUserDir()))
        QDir(gone.receiveFolder).removeRecursively();
    // A receiver that ended with nothing (its peer never came, or sent nothing) leaves no folder.
    else if ((gone.type == kReceiveItem || gone.type == kReceivePictures) &&
             liesInside(gone.receiveFolder, PublicUtils::getUserDir()))
        QDir().rmdir(gone.receiveFolder);
}

TcpServerHelper *DesktopTransfers::helperOf(qlonglong taskId) const
{
    const auto it = tasks.constFind(taskId);
    return it != tasks.constEnd() && m_tcpHelpers.contains(it->helper) ? it->helper : nullptr;
}

bool DesktopTransfers::isUnfinished(qlonglong taskId) const
{
    const auto it = tasks.constFind(taskId);
    return it != tasks.constEnd() && !it->streamEnded && !it->reportedWhole && !it->cancelled && helperOf(taskId);
}

void DesktopTransfers::onFileProgress(const QString &taskId, int progress)
{
    if (progress != 100)
        return;
    auto it = tasks.find(taskId.toLongLong());
    if (it != tasks.end())
        it->reportedWhole = true;
}

void DesktopTransfers::onTransferProgressWindowClose(const QString &taskId)
{
    if (TransferProgressWindow *window = m_transferWindows.value(taskId)) {
        m_transferWindows.remove(taskId);
        // It is still inside the call that signalled, and hides itself after it.
        window->deleteLater();
    }
    const qint64 id = taskId.toLongLong();
    // A finished task has nothing left to stop.
    if (!isUnfinished(id))
        return;
    if (MqttBusiness *link = PublicUtils::getInstance()->getMqttBusiness())
        link->sendCmd(QStringLiteral("interrupt"), QJsonObject{{QStringLiteral("taskid"), taskId}});
    // The teacher does not want the item any more: whatever still comes makes no tile. A stream
    // under way ends when the Android side stops it; one that has not begun is not waited for.
    tasks[id].cancelled = true;
    m_dropPoints.remove(id);
    TcpServerHelper *helper = helperOf(id);
    if (!helper->isConnected())
        destroyTcp(id, helper);
}

void DesktopTransfers::startAndroidTransfer(const QString &androidPath, const QPoint &point)
{
    // Without the Android side nobody would ever send: no listener, no window waiting forever.
    if (!PublicUtils::getInstance()->isAndroidConnected()) {
        showToast(QString::fromUtf8(kAndroidNotConnected));
        return;
    }
    const qint64 taskId = newTaskId();
    m_dropPoints.insert(taskId, point);
    // Listening before asking: the Android side may connect as soon as it has the request.
    startTcpTransfer(taskId, kReceiveItem, {PublicUtils::getReceiveDir()});
    MqttBusiness *link = PublicUtils::getInstance()->getMqttBusiness();
    if (link)
        link->sendDataTransferA2w(taskId, androidPath);

    const QString id = QString::number(taskId);
    auto *window =
        new TransferProgressWindow(m_host, id, QString::fromUtf8(kFromAndroid), QString::fromUtf8(kToDesktop));
    connect(window, &TransferProgressWindow::signalTransferWindowClose, this,
            &DesktopTransfers::onTransferProgressWindowClose);
    // The window takes the reports of its task; a window that connects itself keeps one connection.
    if (link)
        connect(link, &MqttBusiness::signalFileProgress, window, &TransferProgressWindow::setTransferProgress,
                Qt::UniqueConnection);
    window->show();
    m_transferWindows.insert(id, window);
}

void DesktopTransfers::installApk(const QString &path)
{
    const QString refusal = installRefusal(path);
    if (!refusal.isEmpty()) {
        showToast(refusal);
        return;
    }
    if (!m_link)
        return;
    const qint64 taskId = newTaskId();
    startTcpTransfer(taskId, kSendApk, {path});
    m_link->sendCmdInstall(taskId, path, QFileInfo(path).size());
}

void DesktopTransfers::onAnnotatSavePath(qlonglong taskId, int type)
{
    // Anyone on the broker can ask: beyond the receivers that may wait at once (Transfer/
    // maxWaiting) an ask gets no folder, no receiver and no answer.
    if (!TcpHelper::getInstance()->hasRoom(TcpServerHelper::RecvPictures))
        return;
    const QString folder =
        makePictureFolder(PublicUtils::getUserDir(), pictureKind(type), QDateTime::currentDateTime());
    if (folder.isEmpty())
        return;
    startTcpTransfer(taskId, kReceivePictures, {folder});
    if (MqttBusiness *link = PublicUtils::getInstance()->getMqttBusiness())
        link->sendAnnotatPicAnswer(taskId);
}
