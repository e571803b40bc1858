#pragma once

#include <QList>

class QGroupBox;
class QLabel;
class QListWidget;
class QMainWindow;
class QPushButton;
class QWidget;
class QrCodeWidget;

// The file fast pass window's form on its design canvas (1220 x 1820 while the lists are empty,
// 2620 x 1820 beside them): the two QR sections, the upload and download list pages and the
// hover hint. Every widget carries its design geometry until the window scales it.
class FileFastPassForm
{
public:
    void setupUi(QMainWindow *window);
    // Every child of the form below the central widget, parents before their children.
    QList<QWidget *> scaledChildren() const;

    QWidget *centralWidget = nullptr;
    QGroupBox *gbBackground = nullptr;
    QGroupBox *gbPage = nullptr;
    QLabel *tvTittle = nullptr;
    QGroupBox *gbBtnTop = nullptr;
    QPushButton *btnMinPass = nullptr;
    QPushButton *btnClosePass = nullptr;
    QLabel *lbLineH = nullptr;
    QLabel *lbLineH_2 = nullptr;

    QLabel *tvPhone = nullptr;
    QPushButton *imgToWinArraw = nullptr;
    QLabel *tvWin = nullptr;
    QLabel *tvToWinStepOne = nullptr;
    QLabel *tvToWinStepTwo = nullptr;
    QrCodeWidget *qrViewToWin = nullptr;
    QPushButton *btnRefreshToWin = nullptr;
    QLabel *tvToWinSsid = nullptr;
    QLabel *tvToWinSsidPass = nullptr;

    QLabel *tvWin_2 = nullptr;
    QPushButton *imgToPhoneArraw = nullptr;
    QLabel *tvPhone_2 = nullptr;
    QLabel *tvToPhoneStepOne = nullptr;
    QLabel *tvToPhoneStepTwo = nullptr;
    QLabel *tvToPhoneStepThree = nullptr;
    QrCodeWidget *qrViewToPhone = nullptr;
    QPushButton *btnRefreshToPhone = nullptr;
    QLabel *tvToPhoneSsid = nullptr;
    QLabel *tvToPhoneSsidPass = nullptr;
    QPushButton *btnSelectFile = nullptr;

    QGroupBox *gbuploadPage = nullptr;
    QLabel *tvUploadTittle = nullptr;
    QGroupBox *gbUploadTittle = nullptr;
    QPushButton *btnSelectAllUpload = nullptr;
    QListWidget *listViewUpload = nullptr;
    QPushButton *btnDeleteUpload = nullptr;
    QPushButton *btnManageUpload = nullptr;
    QPushButton *btnCancelEdtUpload = nullptr;

    QGroupBox *gbdownloadPage = nullptr;
    QLabel *tvDownloadTittle = nullptr;
    QGroupBox *gbDownloadTittle = nullptr;
    QPushButton *btnSelectAllDownload = nullptr;
    QListWidget *listViewDownload = nullptr;
    QPushButton *btnDeleteDownload = nullptr;
    QPushButton *btnManageDownload = nullptr;
    QPushButton *btnCancelEdtDownload = nullptr;

    QLabel *lbItemName = nullptr;

private:
    // A list page with its title, column heads, select-all box, list and three buttons.
    struct ListPage {
        QGroupBox *page;
        QLabel *title;
        QGroupBox *heads;
        QPushButton *selectAll;
        QListWidget *list;
        QPushButton *remove;
        QPushButton *manage;
        QPushButton *cancel;
    };
    ListPage buildListPage(const char *suffix, const char *titleText, const char *userHead, const char *lastHead,
                           int pageY, int pageHeight, int headsWidth, int lineX, int listHeight, int buttonsY,
                           int deleteX, int manageX);
};
