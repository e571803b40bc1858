/*
 * Builds the signed-in desktop after a successful sync and keeps that teacher's settings and
 * welcome words. onSyncSuccess() is the main path: settings and page rows are read, a starting set
 * of tiles is stored when needed, the signed-out tiles come down, stored rows are filtered and
 * handed to DesktopPages, and last the cloud-disk window gets its unfinished transfers. The
 * welcome fields are shared state: the stored settings and the single-value handlers write them,
 * and updateWelcomeWords() copies them to the band.
 */
#include "desktop/DesktopLoader.h"

#include "cloud/DownloaderHelper.h"
#include "cloud/UploaderHelper.h"
#include "cloud/ui/CloudDiskWindow.h"
#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/SafeName.h"
#include "core/SettingInfo.h"
#include "core/TaskInfo.h"
#include "desktop/DesktopCloudDisk.h"
#include "desktop/DesktopGrid.h"
#include "desktop/DesktopPages.h"
#include "desktop/DesktopSync.h"
#include "tiles/BaseItemView.h"
#include "tiles/LumoraEnum.h"
#include "tiles/WelcomeFontTables.h"
#include "tiles/WelcomeWordView.h"

#include <QLabel>

#include <QDir>

DesktopLoader::DesktopLoader(DesktopPages *pages, DesktopSync *sync, DesktopCloudDisk *cloudDisk, QObject *parent)
    : QObject(parent), m_pages(pages), m_sync(sync), m_cloudDisk(cloudDisk)
{
}

// The page bound matters beyond display: addLoadedTile() creates pages until the row's number
// exists, so an unchecked number could make a huge count of widgets.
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
    // The size is subtracted from the limit instead of added to the position. Both sizes are known
    // to be positive here, so a huge stored x or width cannot overflow the sum and pass the test.
    return x >= 0 && y >= 0 && width > 0 && height > 0 && x <= DesktopGrid::Columns * DesktopGrid::CellWidth - width &&
           y <= DesktopGrid::BandTop - height;
}

QString DesktopLoader::customBackgroundPath()
{
    return PublicUtils::getUserDir() + QStringLiteral("/background.jpg");
}

QString DesktopLoader::localFilePath(const QString &storedPath, const QString &userDir)
{
    // The closing slash makes the prefix test stop at a folder border: "/data/ann" must not match
    // "/data/anna/x".
    const QString root = QDir::cleanPath(userDir) + QLatin1Char('/');
    // Written on Windows, too.
    const QString path = QDir::cleanPath(QString(storedPath).replace(QLatin1Char('\\'), QLatin1Char('/')));
    // Paths already under userDir, and empty input, come back exactly as stored, with their
    // original separators.
    if (storedPath.isEmpty() || userDir.isEmpty() || path.startsWith(root))
        return storedPath;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return storedPath;
    // Only the last two parts survive the move: "C:\Users\a\box\x.txt" with userDir "D:/u" becomes
    // "D:/u/box/x.txt". A file directly on a drive, "C:\x.txt", would give "C:" as its folder and
    // is returned unchanged.
    const QString folder = parts.at(parts.size() - 2);
    const QString name = parts.last();
    // The names come from a restored store: two plain names, nothing that climbs.
    if (safeName(folder) != folder || safeName(name) != name || folder.endsWith(QLatin1Char(':')))
        return storedPath;
    return root + folder + QLatin1Char('/') + name;
}

void DesktopLoader::onSyncSuccess()
{
    PublicUtils *utils = PublicUtils::getInstance();
    // A repeated sync success must not load a desktop that is already up.
    if (!utils->isLogin() || m_sync->isDesktopLoaded())
        return;
    DataBase *db = DataBase::getInstance();
    // Taken before the store is opened and before the writes below, so it describes the file as it
    // was on entry.
    m_sync->setDatabaseFingerprint(db->databaseFileMd5());
    db->ensureOpen();

    applyUserSettings();
    // The page rows must be in memory before any page widget is made; otherwise addDesktopPage()
    // would take the pages for new ones and insert rows for them.
    m_pages->loadPages();
    Q_EMIT signalSigningIn();

    const QString uuid = utils->getUserInfo()->getUuid();
    // Runs before the rows are selected, so a new teacher's starting tiles are read back and built
    // by the same loop as stored ones.
    if (db->selectEditInfo(uuid) == 0)
        storeStartingDesktop(uuid);

    m_pages->takeDownSignedOut();
    QList<DesktopItemInfo *> rows;
    // The selected records belong to this method until addLoadedTile() takes them; rejected ones
    // are deleted in the loop.
    db->selectDesktopItems(uuid, &rows, nullptr);
    bool cloudDiskTile = false;
    for (DesktopItemInfo *row : qAsConst(rows)) {
        if (!isLoadableRow(row)) {
            delete row;
            continue;
        }
        if (row->getType() == LumoraEnum::DesktopFile)
            row->setPath(localFilePath(row->getPath(), PublicUtils::getUserDir()));
        // One refresh is enough, even if the store holds several cloud-disk rows.
        if (row->getType() == LumoraEnum::CloudDisk && !cloudDiskTile) {
            cloudDiskTile = true;
            m_sync->refreshShareBadge();
        }
        m_pages->addLoadedTile(row);
    }
    m_pages->finishLoading();

    // The window must exist first, because restoreTransfers() hands it to both transfer helpers.
    m_cloudDisk->createCloudDiskWindow();
    restoreTransfers(uuid);
    m_sync->desktopReady();
    Q_EMIT signalDesktopLoaded();
}

// Writes the edit row and the starting tiles in one transaction. Android application tiles are
// left out of the copy.
void DesktopLoader::storeStartingDesktop(const QString &uuid)
{
    DataBase *db = DataBase::getInstance();
    db->beginTransaction();
    db->insertEditInfo(uuid);
    for (const BaseItemView *tile : m_pages->loggedOutTiles()) {
        DesktopItemInfo *info = tile->getDesktopItemInfo();
        if (info && info->getType() != LumoraEnum::AndroidApp)
            db->insertDesktopItem(uuid, info);
    }
    // Starts at x 1200, where the fixed tiles of page 0 end (960 + 240), so it covers none of
    // them. It is only a row here; its tile is made when the rows are read back.
    DesktopItemInfo schedule;
    schedule.setType(LumoraEnum::Schedule);
    schedule.setX(1200);
    schedule.setY(255);
    schedule.setWidth(2400);
    schedule.setHeight(1530);
    schedule.setPage(0);
    schedule.setId(m_pages->newId());
    schedule.setIcon(QPixmap(QStringLiteral(":/res/image/btn_my_computer.png")));
    schedule.setName(QStringLiteral("课表"));
    schedule.setPath(QStringLiteral("课表"));
    db->insertDesktopItem(uuid, &schedule);
    db->commitTransaction();
}

void DesktopLoader::restoreTransfers(const QString &uuid)
{
    CloudDiskWindow *cloudDiskWindow = m_cloudDisk->cloudDiskWindow();
    DataBase *db = DataBase::getInstance();
    // Type 2 rows go to the downloader and type 1 rows to the uploader. Whatever is not marked
    // "success" returns as a paused task with its progress.
    for (int type : {2, 1}) {
        QList<TaskInfo *> tasks;
        db->selectTasks(uuid, type, &tasks);
        for (const TaskInfo *t : qAsConst(tasks)) {
            if (t->getStatus() == QLatin1String("success"))
                continue;
            if (type == 2)
                DownloaderHelper::getInstance()->addPausedTask(cloudDiskWindow, t->getFileUrl(), t->getFileSize(),
                                                               t->getFileName(), t->getProcessSize());
            else
                UploaderHelper::getInstance()->addPausedTask(cloudDiskWindow, t->getFileUrl(), t->getFolderId(),
                                                             t->getProcessSize(), t->getLoginFlag(), t->getUploadId());
        }
        qDeleteAll(tasks);
    }
    cloudDiskWindow->runGetInitTaskList();
}

void DesktopLoader::applyUserSettings()
{
    const QString uuid = PublicUtils::getInstance()->getUserInfo()->getUuid();
    // A pointer obtained earlier from settingInfo() is invalid after this.
    delete userSetting;
    userSetting = new SettingInfo(this);
    DataBase::getInstance()->selectSetting(uuid, userSetting);
    // With no stored background no signal is sent, and the current one stays.
    if (!userSetting->getBackground().isEmpty()) {
        const int bgType = userSetting->getBgType();
        if (bgType == 2) {
            const QString file = customBackgroundPath();
            // The stored path may name another folder, so it is replaced by the one valid here; a
            // difference in letter case alone causes no write.
            if (userSetting->getBackground().compare(file, Qt::CaseInsensitive) != 0) {
                userSetting->setBackground(file);
                DataBase::getInstance()->updateSettingBackground(PublicUtils::hashCode(uuid), file);
            }
            // The picture is written before the signal, so listeners find the file in place.
            userSetting->getImage().save(file, "JPG");
        }
        Q_EMIT signalBackgroundChange(bgType, userSetting->getBackground());
    }
    welcomeText = userSetting->getContent();
    // Stored indexes are clamped to their tables: -1 becomes 0, and kSizeCount becomes kSizeCount
    // - 1.
    welcomeSizeIndex = qBound(0, userSetting->getFontSize(), WelcomeFontTables::kSizeCount - 1);
    welcomeColorIndex = qBound(0, userSetting->getFontColor(), WelcomeFontTables::kColorCount - 1);
    welcomeFont = userSetting->getFont();
    welcomeBold = userSetting->isBold();
    welcomeItalic = userSetting->isItalic();
    welcomeUnderline = userSetting->isUnderline();
    updateWelcomeWords();
}

void DesktopLoader::onWelcomeTextChange(const QString &text)
{
    welcomeText = text;
    updateWelcomeWords();
}

void DesktopLoader::onWelcomeFontSizeChange(int sizeIndex)
{
    // Expects an index within the size table; it is kept as given.
    welcomeSizeIndex = sizeIndex;
    updateWelcomeWords();
}

void DesktopLoader::onWelcomeFontColorChange(int colorIndex)
{
    welcomeColorIndex = colorIndex;
    updateWelcomeWords();
}

void DesktopLoader::onWelcomeFontNameChange(const QString &fontName)
{
    welcomeFont = fontName;
    updateWelcomeWords();
}

void DesktopLoader::onWelcomeFontBoldChange(bool bold)
{
    welcomeBold = bold;
    updateWelcomeWords();
}

void DesktopLoader::onWelcomeFontItalicChange(bool italic)
{
    welcomeItalic = italic;
    updateWelcomeWords();
}

void DesktopLoader::onWelcomeFontUnderlineChange(bool underline)
{
    welcomeUnderline = underline;
    updateWelcomeWords();
}

void DesktopLoader::updateWelcomeWords()
{
    WelcomeWordView *view = m_pages->welcomeView();
    // Without a band the values stay in the fields and show at the next call that finds one.
    if (!view)
        return;
    view->setWelcomeWords(welcomeText, WelcomeFontTables::sizeAt(welcomeSizeIndex),
                          WelcomeFontTables::colorAt(welcomeColorIndex));
    QLabel *label = view->getContentLabel();
    // Starting from the label's own font keeps what is not set below, such as its size.
    QFont font = label->font();
    font.setFamily(welcomeFont);
    // 75 and 50 are bold and normal on Qt 5's font weight scale.
    font.setWeight(welcomeBold ? 75 : 50);
    font.setItalic(welcomeItalic);
    font.setUnderline(welcomeUnderline);
    label->setFont(font);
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
        // A new row is stored under the uuid itself, while an update finds its row by the uuid's
        // hash.
        DataBase::getInstance()->insertSetting(uuid, mSettingInfo);
    } else {
        DataBase::getInstance()->updateSetting(PublicUtils::hashCode(uuid), mSettingInfo);
    }
}
