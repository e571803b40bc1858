#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>

class DesktopPages;
class DesktopSync;
class MqttBusiness;
class QRect;
class QWidget;
class TcpServerHelper;
class Toast;
class TransferProgressWindow;

// The desktop's transfers with the Android side over the file stream: Android files and folders
// dropped or pasted onto the desktop, pictures the Android side sends, APKs sent for installing.
// Owns the transfers (tcpHelpers), the drop point and the progress window of each Android drop
// or paste; the progress windows sit over host. Received items become tiles on the pages.
class DesktopTransfers final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopTransfers)
public:
    // Receivers with these kinds take files; the others send them.
    static constexpr int kSendApk = 0;
    static constexpr int kReceiveItem = 3;
    static constexpr int kReceivePictures = 4;
    static constexpr int kDisconnectDelayMs = 10;

    // The folder word of a picture request: "批注", "截屏", "签到", "" for any other type.
    static QString pictureKind(int type);
    // parent/kind/yyyy-MM-dd-hh-mm-ss, made with its parents; a request within the same second
    // gets "-2", "-3" ..., so no two requests share a folder. "" when none could be made.
    static QString makePictureFolder(const QString &userDir, const QString &kind, const QDateTime &now);
    // True when path lies below folder (not the folder itself), after "\" became "/".
    static bool liesInside(const QString &path, const QString &folder);
    // What an install is refused with ("" when the path may be sent).
    static QString installRefusal(const QString &path);

    DesktopTransfers(DesktopPages *pages, DesktopSync *sync, MqttBusiness *link, Toast *toast, QWidget *host,
                     QObject *parent);
    ~DesktopTransfers() override;

    void startTcpTransfer(qlonglong taskId, int type, const QStringList &paths);
    void onTcpClintConnect(TcpServerHelper *tcpHelper, int type, const QStringList &pathList,
                           const QString &sendUserName);
    void onReceiveFileSucces(int tcpType, qlonglong taskId, const QString &data);
    void onTcpDisconnect(qlonglong taskId, TcpServerHelper *tcpHelper);
    void destroyTcp(qlonglong taskId, TcpServerHelper *tcpHelper);
    void onTransferProgressWindowClose(const QString &taskId);
    // A report of the Android side; 100 means it has sent the whole task.
    void onFileProgress(const QString &taskId, int progress);

    // An Android file or folder dropped or pasted at point (window pixels).
    void startAndroidTransfer(const QString &androidPath, const QPoint &point);
    void installApk(const QString &path);
    void onAnnotatSavePath(qlonglong taskId, int type);

    // A transfer of taskId whose stream has not ended and that the Android side has not reported whole.
    bool isUnfinished(qlonglong taskId) const;

    // The transfers started and not yet dropped; drop points and progress windows by task.
    const QList<TcpServerHelper *> &tcpHelpers() const { return m_tcpHelpers; }
    const QHash<qint64, QPoint> &dropPoints() const { return m_dropPoints; }
    const QHash<QString, TransferProgressWindow *> &transferWindows() const { return m_transferWindows; }

private:
    struct Task {
        int type = 0;
        TcpServerHelper *helper = nullptr;
        QString receiveFolder;
        QSet<QString> placed; // items that have their tile already
        bool reportedWhole = false;
        bool streamEnded = false;
        bool cancelled = false; // by the teacher: nothing of it is kept
    };

    qint64 newTaskId();
    TcpServerHelper *helperOf(qlonglong taskId) const;
    void placeReceived(qlonglong taskId, const QString &path);

    void showToast(const QString &text);

    DesktopPages *m_pages;
    DesktopSync *m_sync;
    MqttBusiness *m_link;
    Toast *m_toast;
    QWidget *m_host;
    QList<TcpServerHelper *> m_tcpHelpers;
    QHash<qint64, QPoint> m_dropPoints;
    QHash<QString, TransferProgressWindow *> m_transferWindows;
    QHash<qint64, Task> tasks;
    qint64 lastTaskId = 0;
};
