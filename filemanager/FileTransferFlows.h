#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class GetDirSizeThread;
class QWidget;
class TcpServerHelper;
class TransferProgressWindow;

// The file manager's copies between the Android side and this PC and within the Android side:
// one task each, with its stream and its progress window.
class FileTransferFlows : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileTransferFlows)
public:
    // What the progress window of a task names as its two ends.
    enum class Flow { ToWindows, FromWindows, AndroidDrop, AndroidPaste };
    struct Names
    {
        QString from;
        QString to;
        bool operator==(const Names &o) const { return from == o.from && to == o.to; }
    };
    // Where no name can be taken from a path: the Android storage.
    static inline const QString kAndroidName = QStringLiteral("安卓文件");
    static constexpr int kInterruptDelayMs = 100;
    static constexpr int kDeleteDelayMs = 10;

    // Asks where an Android entry is saved: (parent, caption, proposed path, filter) -> chosen
    // path, "" when cancelled. The save file dialog unless replaced.
    using SaveDialog = std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;
    static void setSaveDialog(SaveDialog dialog);

    // window: the file manager, parent of the save dialog and of the progress windows.
    explicit FileTransferFlows(QWidget *window);
    ~FileTransferFlows() override;

    // "   复制到windows" on one entry: asks where to save, then receives it there.
    void copyToWindows(const QString &androidPath, const QString &name);
    // A Windows file or folder dropped or pasted; an empty destPath means currentFolder.
    void copyWinToAndroid(const QString &srcPath, const QString &destPath, const QString &currentFolder);
    // An entry dropped on a folder entry.
    void moveToAndroidDir(const QString &srcPath, const QString &destPath);
    // Paste within the Android side; the progress window names currentFolder as the source.
    void pasteWithinAndroid(const QString &srcPath, const QString &destPath, const QString &currentFolder);

    // flow ToWindows: src unused, dest = the local folder that receives. FromWindows: src = the
    // local file or folder, dest = the Android folder. AndroidDrop / AndroidPaste: src = the
    // Android source, dest = the Android folder, currentFolder = the folder being shown.
    static Names progressNames(Flow flow, const QString &src, const QString &dest,
                               const QString &currentFolder = QString());
    // Now in milliseconds, but always above the last id handed out, so no two tasks share one.
    static qlonglong newTaskId();

    const QList<TcpServerHelper *> &transfers() const { return m_transfers; }
    TransferProgressWindow *transferWindow(const QString &taskId) const;
    QStringList transferWindowIds() const { return m_transferWindows.keys(); }

public Q_SLOTS:
    void onGetDirSizeForPaste(GetDirSizeThread *thread, qlonglong taskId, const QString &destPath,
                              const QString &srcPath, const QList<qint64> &sizeDatas);
    void onTransferWindowClose(const QString &taskId);
    void onTcpClintConnect(TcpServerHelper *tcpHelper, int type, const QStringList &pathList,
                           const QString &sendUserName);
    void onTcpDisconnect(qlonglong taskId, TcpServerHelper *tcpHelper);
    void onReceiveFileSucces(int tcpType, qlonglong taskId, const QString &allPath);
    void onReveiveData(const QString &data);

private:
    void startTcpTransfer(qlonglong taskId, int tcpType, const QStringList &pathList, const QString &saveName);
    void interruptTask(const QString &taskId);
    void startFromWindows(const QString &srcPath, const QString &destPath);
    void startWithinAndroid(const QString &srcPath, const QString &destPath, const Names &names);
    void showProgress(qlonglong taskId, const Names &names);
    // A stream is opened only for a request that went out: a listener nobody was asked to
    // connect to would wait for ever and take the peer of a later task.
    static bool requestsGoOut();

    QWidget *m_window;
    QList<TcpServerHelper *> m_transfers;
    QHash<TcpServerHelper *, qlonglong> m_taskOfTransfer;
    QHash<QString, QPointer<TransferProgressWindow>> m_transferWindows;
    QList<GetDirSizeThread *> m_sizeThreads;
};
