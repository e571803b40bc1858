#pragma once

#include "core/SettingInfo.h"
#include "core/ui/CanvasScaler.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>

class SettingAboutPage;
class PublicDialog;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QWidget;
class SetColorDialog;
class SwitchButton;
class Toast;
class WelcomeWordsPage;

// The settings window: a full-screen dimmed overlay with a white panel, the navigation on its
// left and one page on its right. It edits the signed-in teacher's appearance record in memory
// and reports every change at once; the record goes back to the desktop on close.
class SettingDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingDialog)
public:
    static constexpr QSize DesignSize{3840, 2160};
    enum Page { BackgroundPage = 0, WelcomePage = 1, DataSamePage = 2, StartupPage = 3, AboutPage = 4 };

    // Asks for a picture file: (parent, caption, start folder, filter) -> path, empty when none.
    // An empty picker puts back the system's file dialog.
    using FilePicker = std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;
    static void setFilePicker(FilePicker picker);

    explicit SettingDialog(QWidget *parent = nullptr);
    ~SettingDialog() override;

    void showPage(int page, bool isLogin);

    // Where the teacher's own background picture is kept: the teacher's data folder.
    static QString backgroundTarget();

    // Read-only views for tests.
    const QStringList &backgroundIds() const { return bgIds; }
    SettingInfo *editedSetting() const { return settingInfo; }
    bool isNewSetting() const { return isNew; }
    SetColorDialog *lastColorDialog() const { return colorDialog; }
    int currentPage() const;
    Toast *dialogToast() const { return toast; }
    WelcomeWordsPage *welcomeWordsPage() const { return welcomePage; }
    SettingAboutPage *aboutPage() const { return m_aboutPage; }
    // The data-sync question while it is open.
    PublicDialog *dataSameDialog() const;

Q_SIGNALS:
    void signalBackgroundChange(int type, const QString &background);
    void onDialogClose(bool isNew, SettingInfo *mSettingInfo);
    void signalBindAndroid();
    void signalWelcomWordsChanged(const QString &welcomeWords);
    void siganlFontSizeChanged(int sizeIndex);
    void signalFontColorChanged(int fontColorIndex);
    void signalFontNameChanged(const QString &fontName);
    void signalFontBoldChanged(bool isBold);
    void signalFontItalicChanged(bool isItalic);
    void signalFontUnderlineChanged(bool isUnderline);

public Q_SLOTS:
    void on_btnClose_clicked();
    void on_btnBackground_clicked();
    void on_btnWelcome_clicked();
    void on_btnDataSame_clicked();
    void on_btnStartup_clicked();
    void on_btnAboutUs_clicked();
    void on_btnBind_clicked();
    void resolutionRatioChanged();
    void setNoLoginStyle(int index);
    void onSettingBgItemClick(int position);
    void onColorItemClick(const QString &color);
    // The welcome-words page (WelcomeWordsPage).
    void on_editWeicome_textChanged();
    void on_btnTextArrow_clicked();
    void on_gbTextStyle_clicked();
    void on_btnSizeArrow_clicked();
    void on_listTypeFace_itemClicked(QListWidgetItem *item);
    void on_listTextSize_itemClicked(QListWidgetItem *item);
    void on_btnColor_clicked();
    void onFontColorChange(const QString &color, int colorIndex);
    void on_btnBold_clicked();
    void on_btnLtalics_clicked();
    void on_btnUnderline_clicked();
    // The data-sync and start-up switches.
    void onSwitchDataSame(const QString &viewId, bool state);
    void onSwitchStartup(const QString &viewId, bool state);
    // The about page (SettingAboutPage).
    void on_btnUpdate_clicked();
    void onUpdateClose();
    // Escape closes the window the way its close button does.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A press outside the controls closes the welcome page's popups.
    void mousePressEvent(QMouseEvent *event) override;

private:
    struct NavEntry {
        QGroupBox *group = nullptr;
        QWidget *inner = nullptr;
    };
    void buildForm();
    NavEntry addNavEntry(const QString &groupName, const QString &innerName, bool button, int width, int y,
                         const QString &text);
    QLabel *addLabel(QWidget *parent, const QString &name, const QRect &rect, const QString &text);
    void setTabStyle(int page);
    void styleEntry(const NavEntry &entry, bool selected);
    void updateStyles();
    void buildSwitchPages();
    void initBackgroundList();
    void chooseOwnPicture();

    CanvasScaler canvas;
    Toast *toast = nullptr;
    SettingInfo *settingInfo = nullptr;
    QStringList bgIds = {QStringLiteral("0"),
                         QStringLiteral("1"),
                         QStringLiteral("2"),
                         QStringLiteral("3"),
                         QStringLiteral("4"),
                         QStringLiteral("5"),
                         QStringLiteral("6"),
                         QStringLiteral("btn_chang_bg_color"),
                         QStringLiteral("btn_change_bg_custom")};
    SetColorDialog *colorDialog = nullptr;
    QString uuid;
    bool isNew = true;

    QGroupBox *groupBox = nullptr;
    QGroupBox *gbGroup = nullptr;
    QLabel *lbSetting = nullptr;
    QPushButton *btnClose = nullptr;
    QLabel *lbLineH = nullptr;
    QLabel *lbLineV = nullptr;
    QGroupBox *gbContent = nullptr;
    QTabWidget *tabWidget = nullptr;
    QWidget *tabBackground = nullptr;
    QWidget *tabWelcome = nullptr;
    QWidget *tabDataSame = nullptr;
    QWidget *tabStartup = nullptr;
    QWidget *tabAbout = nullptr;
    QListWidget *listBg = nullptr;
    QPushButton *btnBind = nullptr;
    QLabel *lbBind = nullptr;
    QLabel *lbDataTittle = nullptr;
    QLabel *lbDataSameDetail = nullptr;
    SwitchButton *switchBtnDataSame = nullptr;
    QLabel *lbStartup = nullptr;
    SwitchButton *switchStartup = nullptr;
    WelcomeWordsPage *welcomePage = nullptr;
    SettingAboutPage *m_aboutPage = nullptr;
    QPointer<PublicDialog> m_dataSameDialog;
    NavEntry background;
    NavEntry welcome;
    NavEntry dataSame;
    NavEntry startup;
    NavEntry about;
    NavEntry startupOut;
    NavEntry aboutOut;
};
