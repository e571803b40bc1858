#include "desktop/DesktopLoader.h"

#include "tiles/WelcomeFontTables.h"

#include "cloud/DownloaderHelper.h"
#include "cloud/UploaderHelper.h"
#include "cloud/ui/CloudDiskWindow.h"
#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/SettingInfo.h"
#include "core/TaskInfo.h"
#include "desktop/DesktopGrid.h"
#include "desktop/DesktopSession.h"
#include "desktop/DesktopSync.h"
#include "desktop/DesktopWindow.h"
#include "desktop/SmoothStackedWidget.h"
#include "login/MqttLogin.h"
#include "login/ui/LoginView.h"
#include "login/ui/OrganizationLoginDialog.h"
#include "tiles/BaseItemView.h"
#include "tiles/LumoraEnum.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

DesktopLoader::DesktopLoader(DesktopWindow *window) : QObject(window), w(window) {}

bool DesktopLoader::isLoadableRow(const DesktopItemInfo *row)
{
    if (!row || !isDesktopItemType(row->getType()))
        return false;
    if (row->getPage() < 0 || row->getPage() >= kMaxPages)
        return false;
    const int x = row->getX();
    const int y = row->getY();
    const int width = row->getWidth();
    const int height = row->getHeight();
    return x >= 0 && y >= 0 && width > 0 && height > 0 && x <= DesktopGrid::Columns * DesktopGrid::CellWidth - width &&
           y <= DesktopGrid::BandTop - height;
}

QString DesktopLoader::customBackgroundPath()
{
    return PublicUtils::getUserDir() + QStringLiteral("/background.jpg");
}

void DesktopLoader::onSyncSuccess()
{
    PublicUtils *utils = PublicUtils::getInstance();
    if (!utils->isLogin() || w->sync->isDesktopLoaded())
        return;
    DataBase *db = DataBase::getInstance();
    w->sync->setDatabaseFingerprint(db->databaseFileMd5());
    db->ensureOpen();

    delete w->organDialog;
    w->organDialog = nullptr;

    applyUserSettings();
    loadPages();

    if (w->loginView) {
        w->loginView->setParent(nullptr);
        w->loginView->hide();
    }
    w->btnLogout->show();
    w->btnApps->show();
    w->btnPageManager->show();
    PublicUtils::setElidedText(utils->getUserInfo()->getName(), w->userNameLabel, int(24 * w->xScale));
    w->userNameLabel->show();

    const QString uuid = utils->getUserInfo()->getUuid();
    if (db->selectEditInfo(uuid) == 0)
        storeStartingDesktop(uuid);

    for (int i = w->loggedOutTiles.size() - 1; i >= 0; --i) {
        w->loggedOutTiles.at(i)->hide();
        w->loggedOutTiles.at(i)->setParent(nullptr);
    }
    for (int i = w->pages.size() - 1; i >= 0; --i) {
        QTableWidget *page = w->pages.at(i);
        w->pageStack->removePage(page);
        delete page;
    }
    w->pages.clear();
    w->pageRects.clear();
    w->userTiles.clear();
    w->welcomeView = nullptr;

    QList<DesktopItemInfo *> rows;
    db->selectDesktopItems(uuid, &rows, nullptr);
    bool cloudDiskTile = false;
    for (DesktopItemInfo *row : qAsConst(rows)) {
        if (!isLoadableRow(row)) {
            delete row;
            continue;
        }
        while (row->getPage() >= w->pages.size())
            w->addDesktopPage();
        if (row->getType() == LumoraEnum::CloudDisk && !cloudDiskTile) {
            cloudDiskTile = true;
            w->sync->refreshShareBadge();
        }
        row->setIcon(w->iconFor(row->getType(), row->getPath(), row));
        w->userTiles.append(w->createTile(row));
    }
    if (w->pages.isEmpty())
        w->addDesktopPage();
    w->pageStack->updateDotOrigin();

    createCloudDiskWindow();
    restoreTransfers(uuid);

    if (!w->mqttLogin) {
        w->mqttLogin = new MqttLogin(utils->getUserInfo()->getUsername(), QDateTime::currentDateTime(), w);
        connect(w->mqttLogin, &MqttLogin::signalOtherDeviceLogin, w, &DesktopWindow::onOtherDeviceLogin);
        if (utils->isScanLogin())
            connect(w->mqttLogin, &MqttLogin::signalScancodePassword, w, &DesktopWindow::onScancodePassword);
    }
    w->sync->desktopReady();
    Q_EMIT signalDesktopLoaded();
}

void DesktopLoader::storeStartingDesktop(const QString &uuid)
{
    DataBase *db = DataBase::getInstance();
    db->beginTransaction();
    db->insertEditInfo(uuid);
    for (const BaseItemView *tile : qAsConst(w->loggedOutTiles)) {
        DesktopItemInfo *info = tile->getDesktopItemInfo();
        if (info && info->getType() != LumoraEnum::AndroidApp)
            db->insertDesktopItem(uuid, info);
    }
    DesktopItemInfo schedule;
    schedule.setType(LumoraEnum::Schedule);
    schedule.setX(1200);
    schedule.setY(255);
    schedule.setWidth(2400);
    schedule.setHeight(1530);
    schedule.setPage(0);
    schedule.setId(w->newId());
    schedule.setIcon(QPixmap(QStringLiteral(":/res/image/btn_my_computer.png")));
    schedule.setName(QStringLiteral("课表"));
    schedule.setPath(QStringLiteral("课表"));
    db->insertDesktopItem(uuid, &schedule);
    db->commitTransaction();
}

void DesktopLoader::restoreTransfers(const QString &uuid)
{
    DataBase *db = DataBase::getInstance();
    for (int type : {2, 1}) {
        QList<TaskInfo *> tasks;
        db->selectTasks(uuid, type, &tasks);
        for (const TaskInfo *t : qAsConst(tasks)) {
            if (t->getStatus() == QLatin1String("success"))
                continue;
            if (type == 2)
                DownloaderHelper::getInstance()->addPausedTask(w->cloudDiskWindow, t->getFileUrl(), t->getFileSize(),
                                                               t->getFileName(), t->getProcessSize());
            else
                UploaderHelper::getInstance()->addPausedTask(w->cloudDiskWindow, t->getFileUrl(), t->getFolderId(),
                                                             t->getProcessSize(), t->getLoginFlag(), t->getUploadId());
        }
        qDeleteAll(tasks);
    }
    w->cloudDiskWindow->runGetInitTaskList();
}

void DesktopLoader::createCloudDiskWindow()
{
    if (w->cloudDiskWindow)
        return;
    w->cloudDiskWindow = new CloudDiskWindow;
    connect(w->cloudDiskWindow, &CloudDiskWindow::signalCloudClose, w, &DesktopWindow::onCloudWindowClose);
}

void DesktopLoader::applyUserSettings()
{
    const QString uuid = PublicUtils::getInstance()->getUserInfo()->getUuid();
    delete userSetting;
    userSetting = new SettingInfo(w);
    DataBase::getInstance()->selectSetting(uuid, userSetting);
    if (!userSetting->getBackground().isEmpty()) {
        const int bgType = userSetting->getBgType();
        if (bgType == 2) {
            const QString file = customBackgroundPath();
            if (userSetting->getBackground().compare(file, Qt::CaseInsensitive) != 0) {
                userSetting->setBackground(file);
                DataBase::getInstance()->updateSettingBackground(PublicUtils::hashCode(uuid), file);
            }
            userSetting->getImage().save(file, "JPG");
        }
        w->backgroundType = bgType;
        w->background = userSetting->getBackground();
        w->applyBackground();
    }
    welcomeText = userSetting->getContent();
    welcomeSizeIndex = qBound(0, userSetting->getFontSize(), WelcomeFontTables::kSizeCount - 1);
    welcomeColorIndex = qBound(0, userSetting->getFontColor(), WelcomeFontTables::kColorCount - 1);
    welcomeFont = userSetting->getFont();
    welcomeBold = userSetting->isBold();
    welcomeItalic = userSetting->isItalic();
    welcomeUnderline = userSetting->isUnderline();
}

void DesktopLoader::loadPages()
{
    w->pageIds.clear();
    w->pageNames.clear();
    DataBase::getInstance()->selectPages(&w->pageIds, &w->pageNames);
}

void DesktopLoader::onSettingDialogClose(bool isNew, SettingInfo *mSettingInfo)
{
    PublicUtils *utils = PublicUtils::getInstance();
    if (!utils->isLogin() || !mSettingInfo)
        return;
    const QString uuid = utils->getUserInfo()->getUuid();
    if (isNew) {
        // A first row starts on the built-in wallpaper unless the teacher already chose one;
        // overwriting the choice would pair a colour type with "0".
        if (mSettingInfo->getBackground().isEmpty()) {
            mSettingInfo->setBgType(0);
            mSettingInfo->setBackground(QStringLiteral("0"));
        }
        DataBase::getInstance()->insertSetting(uuid, mSettingInfo);
    } else {
        DataBase::getInstance()->updateSetting(PublicUtils::hashCode(uuid), mSettingInfo);
    }
}
