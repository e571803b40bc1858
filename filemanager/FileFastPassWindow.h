#pragma once

#include "filemanager/FastPassRules.h"

#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QStringList>

class FastPassLists;
class FileFastPassForm;
class ItemPassFIle;
class MqttBusiness;
class QNetworkConfigurationManager;
class TcpServerHelper;
class Toast;

// File fast pass: files between the teacher's phone and the PC over the PC's hotspot. Two QR
// codes give the phone the hotspot and the PC's address; the phone then asks over the broker to
// send files or to take the files the teacher chose, and the contents go over the file stream.
// Made once; closing only hides it, and transfers go on meanwhile.
class FileFastPassWindow : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileFastPassWindow)
public:
    static constexpr int DesignWidth = 1220;
    static constexpr int DesignHeight = 1820;

    explicit FileFastPassWindow(QWidget *parent = nullptr);
    ~FileFastPassWindow() override;

    // Both codes, as the desktop does each time it shows the window.
    void refreshQrCodes();
    // The list-page layout: wide while a list has rows.
    void updateListPages();

    const QStringList &chosenFiles() const;
    const QList<TcpServerHelper *> &transfers() const { return m_transfers; }
    Toast *toast() const { return m_toast; }
    FastPassLists *lists() const { return m_lists; }

Q_SIGNALS:
    // Declared for the desktop, which connects it; the window never emits it.
    void signalCloseFilePass();

public Q_SLOTS:
    void onResolutionRatioChanged();
    void on_btnClosePass_clicked();
    void on_btnMinPass_clicked();
    void on_btnRefreshToWin_clicked();
    void on_btnRefreshToPhone_clicked();
    void onFileFastPass(const QString &action, qlonglong taskId, const QString &phoneMac, const QString &userName,
                        const QString &phoneNum);
    void onPhoneCancelPass(qlonglong taskId, int position);
    void onTcpClintConnect(TcpServerHelper *tcpHelper, int type, const QStringList &pathList,
                           const QString &sendUserName);
    void onTcpDisconnect(qlonglong taskId, TcpServerHelper *tcpHelper);
    void onRecvFileProgress(qlonglong taskId, const QString &phoneMac, const QString &path, const QString &fileName,
                            const QString &fileType, qlonglong fileSize, const QString &userName, int progress,
                            int filePosition);
    void onReceiveFileSucces(int tcpType, qlonglong taskId, const QString &allPath);
    void onReveiveData(const QString &Data);
    // The network changed: new codes while the hotspot is on, a warning otherwise.
    void onNetworkConfigurationChanged();

    void on_btnSelectFile_clicked();
    void onCancelFilePass(ItemPassFIle *mItemPassFIle);
    void onSelectPassFile(ItemPassFIle *mItemPassFIle, bool isSelect);
    void onShowHintLabel(QPoint point, QString text);
    void onHideHintLabel();
    void onOpenFile(const QString &path);
    void on_btnManageUpload_clicked();
    void on_btnSelectAllUpload_clicked();
    void on_btnDeleteUpload_clicked();
    void on_btnCancelEdtUpload_clicked();
    void on_btnManageDownload_clicked();
    void on_btnSelectAllDownload_clicked();
    void on_btnDeleteDownload_clicked();
    void on_btnCancelEdtDownload_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void startTcpTransfer(qlonglong taskId, int tcpType, const QStringList &pathList, const QString &saveName,
                          const QString &sendUserName, const QString &phoneMac);
    void rebuildQrCode(FastPassRules::Direction direction);
    void applyScaledStyle();
    void showToast(const QString &text);

    FileFastPassForm *ui = nullptr;
    QList<QWidget *> m_scaledWidgets;
    QList<QRect> m_designRects;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    float m_widthRatio = 1.0f;
    float m_heightRatio = 1.0f;
    bool m_dragging = false;
    bool m_wide = false; // laid out beside its lists
    QPoint m_dragPoint;
    QList<TcpServerHelper *> m_transfers;
    Toast *m_toast = nullptr;
    FastPassLists *m_lists = nullptr; // chosen files and the lists' edit state
    QNetworkConfigurationManager *m_networkWatcher = nullptr;
    MqttBusiness *m_ownLink = nullptr; // only when no desktop link existed
};
