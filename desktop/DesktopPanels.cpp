/*
 * Opens the desktop's app panel, page manager and settings dialog on demand and wires each to the
 * rest of the program. A button slot builds its dialog if there is none, connects it once, then
 * shows it with the current state. The app panel and page manager talk directly to the desktop
 * pages, while the settings dialog's signals are passed on as signals of this object. Each dialog
 * has its own way out, and clearing its pointer is what lets the next click build a new one.
 */
#include "desktop/DesktopPanels.h"

#include "core/DesktopItemInfo.h"
#include "core/PageItemInfo.h"
#include "core/PublicUtils.h"
#include "desktop/DesktopPages.h"
#include "desktop/SmoothStackedWidget.h"
#include "tiles/AppPanelDialog.h"
#include "tiles/BaseItemView.h"
#include "tiles/PageManagerDialog.h"
#include "tiles/SettingDialog.h"

#include <QTimer>

// Both pointers are borrowed: the destructor leaves them alone, and they must be valid whenever a
// button slot runs.
DesktopPanels::DesktopPanels(DesktopPages *pages, QWidget *host, QObject *parent)
    : QObject(parent), m_pages(pages), m_host(host)
{
}

DesktopPanels::~DesktopPanels()
{
    // Deleting null does nothing, so a panel that was not opened needs no check.
    delete m_appPanel;
    delete m_pageManager;
    delete m_settingDialog;
}

// Null until the settings are first opened, and again after closeSettingDialog().
SettingDialog *DesktopPanels::settingDialog() const
{
    return m_settingDialog;
}

void DesktopPanels::onBtnAppsClicked()
{
    // Connect only on creation: a second set of connections would make one add request run
    // appendItem twice.
    if (!m_appPanel) {
        m_appPanel = new AppPanelDialog(m_host);
        connect(m_pages, &DesktopPages::signalDesktopItemAdded, m_appPanel, &AppPanelDialog::onDesktopItemAdded);
        connect(m_pages, &DesktopPages::signalDesktopItemDeleted, m_appPanel, &AppPanelDialog::onDesktopItemDeleted);
        // The panel reads the answer of these: the pages say whether the tile came or went.
        connect(m_appPanel, &AppPanelDialog::signalAppPanelItemAdded, m_pages, &DesktopPages::appendItem);
        // Both must stay direct connections, since a queued slot cannot hand its return value back
        // to the emitter.
        connect(m_appPanel, &AppPanelDialog::signalAppPanelItemDeleted, m_pages, &DesktopPages::removeItem);
    }
    m_appPanel->showPanel(m_pages->userTiles(), m_host->x(), m_host->y(), m_pages->xScale(), m_pages->yScale());
}

void DesktopPanels::onBtnPageManagerClicked()
{
    if (!m_pageManager) {
        m_pageManager = new PageManagerDialog(m_host);
        connect(m_pageManager, &PageManagerDialog::signalOnItemClick, m_pages, &DesktopPages::showPage);
        connect(m_pageManager, &PageManagerDialog::signalOnItemDelete, m_pages, &DesktopPages::confirmPageDelete);
        connect(m_pageManager, &PageManagerDialog::signalChangePage, m_pages, &DesktopPages::swapPages);
        connect(m_pageManager, &PageManagerDialog::signalOnItemEditName, m_pages, &DesktopPages::renamePage);
        connect(m_pageManager, &PageManagerDialog::signalPageDialogClose, this, &DesktopPanels::onPageDialogClose);
        // The manager only asks for a delete; once the desktop has removed a page the list is
        // drawn again, so every row carries its new number.
        connect(m_pages->pageStack(), &QStackedWidget::widgetRemoved, m_pageManager, [this] {
            // The stack signals in the middle of a removal; the queued call draws from the page
            // lists once that work is done. The entries' parent dies with this scope, so
            // setPageList must finish with them before it returns.
            QObject owner;
            m_pageManager->setPageList(m_pages->pageThumbnails(&owner));
        }, Qt::QueuedConnection);
    }
    m_pageManager->showPanel(m_host->x(), m_host->y(), m_pages->xScale(), m_pages->yScale());
    QObject owner;
    m_pageManager->setPageList(m_pages->pageThumbnails(&owner));
}

bool DesktopPanels::isPageManagerShown() const
{
    return m_pageManager && m_pageManager->isVisible();
}

void DesktopPanels::onPageDialogClose()
{
    PageManagerDialog *manager = m_pageManager;
    // Cleared before hide(), so a repeated close signal finds nothing to do.
    m_pageManager = nullptr;
    if (manager) {
        manager->hide();
        // The dialog's own signal leads here, so it must outlive this call.
        manager->deleteLater();
    }
}

void DesktopPanels::onBtnSettingClicked()
{
    if (!m_settingDialog) {
        m_settingDialog = new SettingDialog;
        connect(m_settingDialog, &SettingDialog::signalBackgroundChange, this, &DesktopPanels::signalBackgroundChange);
        connect(m_settingDialog, &SettingDialog::onDialogClose, this, &DesktopPanels::signalSettingDialogClose);
        connect(m_settingDialog, &SettingDialog::signalBindAndroid, this, &DesktopPanels::signalBindAndroid);
        connect(m_settingDialog, &SettingDialog::signalWelcomWordsChanged, this,
                &DesktopPanels::signalWelcomWordsChanged);
        connect(m_settingDialog, &SettingDialog::siganlFontSizeChanged, this, &DesktopPanels::siganlFontSizeChanged);
        connect(m_settingDialog, &SettingDialog::signalFontColorChanged, this, &DesktopPanels::signalFontColorChanged);
        connect(m_settingDialog, &SettingDialog::signalFontNameChanged, this, &DesktopPanels::signalFontNameChanged);
        connect(m_settingDialog, &SettingDialog::signalFontBoldChanged, this, &DesktopPanels::signalFontBoldChanged);
        connect(m_settingDialog, &SettingDialog::signalFontItalicChanged, this,
                &DesktopPanels::signalFontItalicChanged);
        connect(m_settingDialog, &SettingDialog::signalFontUnderlineChanged, this,
                &DesktopPanels::signalFontUnderlineChanged);
        // The record is stored first (above); the window goes on the next turn of the loop.
        connect(m_settingDialog, &SettingDialog::onDialogClose, m_settingDialog, &QObject::deleteLater,
                Qt::QueuedConnection);
    }
    // Read on every click: signed in opens page 0, signed out page 2.
    const bool signedIn = PublicUtils::getInstance()->isLogin();
    m_settingDialog->showPage(signedIn ? 0 : 2, signedIn);
}

void DesktopPanels::closeSettingDialog()
{
    if (m_settingDialog) {
        m_settingDialog->deleteLater();
        m_settingDialog = nullptr;
    }
}

void DesktopPanels::signedOut()
{
    AppPanelDialog *panel = m_appPanel;
    // Cleared at once, so a click before the timer fires builds a new panel; until then the old
    // one still receives tile signals.
    m_appPanel = nullptr;
    if (panel)
        QTimer::singleShot(0, this, [panel] { delete panel; });
}
