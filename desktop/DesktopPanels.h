#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "tiles/PageManagerDialog.h"

class AppPanelDialog;
class DesktopPages;
class PageManagerDialog;
class QWidget;
class SettingDialog;
class SettingInfo;

// The windows the bottom buttons open over the desktop: the app panel and the page manager of
// the signed-in teacher, and the settings window. Each is made on its first click and owned here;
// their changes to the desktop go to the pages, their other wishes out as signals.
class DesktopPanels final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopPanels)
public:
    // host is the window they open over.
    DesktopPanels(DesktopPages *pages, QWidget *host, QObject *parent);
    ~DesktopPanels() override;

    AppPanelDialog *appPanel() const { return m_appPanel; }
    PageManagerDialog *pageManager() const { return m_pageManager; }
    // While the page manager is on screen the desktop under it takes no drops or right-clicks.
    bool isPageManagerShown() const;
    SettingDialog *settingDialog() const;

    void onBtnAppsClicked();
    void onBtnPageManagerClicked();
    void onBtnSettingClicked();
    // The settings window goes on the next turn of the loop (it may be the one asking).
    void closeSettingDialog();
    // Sign-out: the app panel goes on a later turn (the sign-out may come from inside it).
    void signedOut();
    // The page manager asked to close (a press outside it): it goes on the next turn.
    void onPageDialogClose();

Q_SIGNALS:
    void signalBackgroundChange(int type, const QString &background);
    void signalSettingDialogClose(bool isNew, SettingInfo *mSettingInfo);
    // The settings window asks for the binding.
    void signalBindAndroid();
    // The welcome words as the settings window changes them.
    void signalWelcomWordsChanged(const QString &welcomeWords);
    void siganlFontSizeChanged(int sizeIndex);
    void signalFontColorChanged(int fontColorIndex);
    void signalFontNameChanged(const QString &fontName);
    void signalFontBoldChanged(bool isBold);
    void signalFontItalicChanged(bool isItalic);
    void signalFontUnderlineChanged(bool isUnderline);

private:
    DesktopPages *m_pages;
    QWidget *m_host;
    AppPanelDialog *m_appPanel = nullptr;
    QPointer<PageManagerDialog> m_pageManager;
    // Made on the first click after the last close; gone once its close is handled.
    QPointer<SettingDialog> m_settingDialog;
};
