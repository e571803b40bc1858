/*
 * Drives a real desktop window and its settings window with synthetic clicks and keys, then checks
 * what the desktop shows and what the database holds. The setup points storage at a temporary
 * directory, replaces the file picker and the font list, signs in and builds one desktop that both
 * tests share. A test opens the settings through the desktop's own button, picks something, checks
 * the desktop at once, closes the window and reads the stored row. Window, user and database carry
 * over from one test to the next.
 */
#include "core/DataBase.h"
#include "core/PublicUtils.h"
#include "core/SettingInfo.h"
#include "desktop/DesktopLoader.h"
#include "desktop/DesktopSession.h"
#include "desktop/DesktopWindow.h"
#include "PixelColour.h"
#include "support/LinkFixture.h"
#include "tiles/ListItemBackground.h"
#include "tiles/ListItemColor.h"
#include "tiles/SetColorDialog.h"
#include "tiles/ListItemFont.h"
#include "tiles/LumoraEnum.h"
#include "tiles/SettingDialog.h"
#include "tiles/TileLayout.h"
#include "tiles/WelcomeFontTables.h"
#include "tiles/WelcomeWordView.h"
#include "tiles/WelcomeWordsPage.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTextEdit>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace
{

// One id for both sign-ins and for the direct database lookups, so the second sign-in finds the
// row that closing the settings stored.
const QString kUuid = QStringLiteral("uuid-settingdesktop");

// Searches the top-level widgets, hidden ones included, so the tests can tell a reused window from
// a second one and notice when it has been deleted.
QList<SettingDialog *> settingWindows()
{
    QList<SettingDialog *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<SettingDialog *>(w))
            out << d;
    return out;
}

} // namespace

// The settings button on the desktop: the window made once; the welcome words and a background
// chosen in it by clicks show on the desktop at once, and the stored choice comes back with the
// next sign-in.
class TestSettingDesktop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs the slots in the order they are declared, with initTestCase once before the
    // tests and cleanupTestCase once after them.
    void initTestCase();
    void cleanupTestCase();
    void welcomeWordsFollowLive();
    void chosenBackgroundShowsAtOnce();

private:
    void signIn();
    // Gives null unless exactly one settings window exists and it is visible, so a duplicate
    // window fails the caller's check.
    SettingDialog *openSettings();
    // Positions 0 to 6 are the wallpapers, 7 opens the colour chooser and 8 picks an own picture.
    void clickTile(SettingDialog *dialog, int position);
    void press(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); }
    // Which wallpaper the desktop's background looks like, or -1 when none is close.
    int wallpaperShown() const;
    // The grab renders the frame's child widgets too, so they shift the average a little and the
    // checks compare with a tolerance.
    QColor backgroundColour() const { return averageColour(frame->grab().toImage()); }

    QTemporaryDir dir;
    DesktopWindow *window = nullptr;
    // Belongs to window and goes with it; it is not deleted separately.
    QFrame *frame = nullptr;
    // The index is the wallpaper number, the same number the desktop reports as a string for its
    // background.
    QList<QColor> wallpaperColours;
    // The picker reads this when it is called, so a test sets it before clicking tile 8.
    QString picked;
};

void TestSettingDesktop::initTestCase()
{
    QVERIFY(dir.isValid());
    // Set before the database and the window are used, so that user data lands in the temporary
    // directory and not in the real home.
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("xdg")).toUtf8());
    writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), refusingTcpPort()},
                       {QStringLiteral("Setting/dataRoot"), dir.filePath(QStringLiteral("data"))}});
    DataBase::getInstance()->setFolder(dir.path());
    SettingDialog::setFilePicker(
        [this](QWidget *, const QString &, const QString &, const QString &) { return picked; });
    // A fixed list makes row 1 "DejaVu Serif" whatever fonts the machine has.
    WelcomeWordsPage::setFontFamilySource(
        [] { return QStringList{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Serif")}; });
    for (int i = 0; i < 7; ++i)
        wallpaperColours << averageColour(QImage(QStringLiteral(":/res/image/wallpaper%1.jpg").arg(i)));
    signIn();
    window = new DesktopWindow;
    window->show();
    // Clicks and grabs need a window that is really on screen with its layout done.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    frame = window->findChild<QFrame *>(QStringLiteral("frame"));
    QVERIFY(frame);
    // The signed-in desktop, as the end of the sign-in chain builds it.
    window->desktopLoader()->onSyncSuccess();
}

void TestSettingDesktop::cleanupTestCase()
{
    // Windows left open by a failed test go first. Deleting a child takes it off its parent's
    // list, so deleting the desktop afterwards cannot delete it twice.
    qDeleteAll(settingWindows());
    delete window;
}

void TestSettingDesktop::signIn()
{
    PublicUtils::getInstance()->setUserInfo(QStringLiteral("tok"), kUuid, QStringLiteral("赵老师"),
                                            QStringLiteral("settingdesk"), QStringLiteral("pw"), QString(), QString(),
                                            QString(), QString(), false);
    // A failing QVERIFY returns from this helper alone; the caller carries on, with the failure
    // recorded.
    QVERIFY(DataBase::getInstance()->ensureOpen());
}

SettingDialog *TestSettingDesktop::openSettings()
{
    auto *button = window->findChild<QPushButton *>(QStringLiteral("btnSetting"));
    if (!button)
        return nullptr;
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    const QList<SettingDialog *> open = settingWindows();
    return open.size() == 1 && open.first()->isVisible() ? open.first() : nullptr;
}

void TestSettingDesktop::clickTile(SettingDialog *dialog, int position)
{
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("listBg"));
    // The tile must be scrolled into view before it is clicked.
    list->scrollToItem(list->item(position));
    auto *tile = qobject_cast<ListItemBackground *>(list->itemWidget(list->item(position)));
    // The mouse press has to land on the child that reacts to it: the picture on a wallpaper tile,
    // the group box on the last two.
    QWidget *face = position < 7 ? tile->findChild<QWidget *>(QStringLiteral("icon"))
                                 : tile->findChild<QWidget *>(QStringLiteral("gbGroup"));
    QTest::mouseClick(face, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
}

int TestSettingDesktop::wallpaperShown() const
{
    const QColor shown = backgroundColour();
    int best = -1;
    // The starting value is also the limit: a distance of 30 or more matches nothing and gives -1.
    // With distances 12 and then 9 the second wallpaper wins; on a tie the earlier one stays.
    int bestDistance = 30;
    for (int i = 0; i < wallpaperColours.size(); ++i) {
        const int d = colourDistance(shown, wallpaperColours.at(i));
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void TestSettingDesktop::welcomeWordsFollowLive()
{
    // Design coordinates scaled to the window and cut to whole pixels: with both ratios at 0.5 the
    // point is (180, 63).
    const QPoint cell(int(360 * window->xRatio()), int(127 * window->yRatio()));
    QVERIFY(window->addDesktopItemAt(cell.x(), cell.y(), QStringLiteral("欢迎词"), QStringLiteral("欢迎词"),
                                     LumoraEnum::WelcomeWords, -1));
    WelcomeWordView *band = window->pageSet()->welcomeView();
    QVERIFY(band);
    // The expected font sizes depend on how far the band is from its design width; the cast keeps
    // this from being an integer division.
    const float bandScale = float(band->width()) / WelcomeWordView::DesignSize.width();
    SettingDialog *dialog = openSettings();
    QVERIFY(dialog);
    press(dialog->findChild<QPushButton *>(QStringLiteral("btnWelcome")));
    WelcomeWordsPage *page = dialog->welcomeWordsPage();

    // With everything selected the paste replaces the old words, so the band must show exactly the
    // new text.
    page->editor()->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("三年二班的同学们早上好，今天也要加油"));
    QTest::keyClick(page->editor(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(band->wordsShown(), QStringLiteral("三年二班的同学们早上好，今天也要加油"));

    press(dialog->findChild<QPushButton *>(QStringLiteral("btnColor")));
    // Going to 8 first makes the pick of 0 a real change, and ending on 0 fixes the value expected
    // in the stored row.
    for (int index : {8, 0}) {
        QListWidget *colours = page->colorList();
        press(colours->itemWidget(colours->item(index))->findChild<QPushButton *>(QStringLiteral("pushButton")));
        // Index 0 is white on the desktop, whatever the page draws it in.
        QCOMPARE(band->colorShown(), WelcomeFontTables::colorAt(index));
    }

    press(page->textSizeLabel());
    QListWidget *sizes = page->sizeList();
    // Row 2 stands for a design size of 72. The row number is what gets stored, while the band
    // shows 72 scaled to its width.
    press(qobject_cast<ListItemFont *>(sizes->itemWidget(sizes->item(2)))->textLabel());
    QCOMPARE(band->fontPxShown(), TileLayout::scaledPixels(72, bandScale));
    QVERIFY(band->getContentLabel()->styleSheet().contains(
        QStringLiteral("font-size: %1px;").arg(TileLayout::scaledPixels(72, bandScale))));

    press(page->typefaceLabel());
    QListWidget *families = page->familyList();
    press(qobject_cast<ListItemFont *>(families->itemWidget(families->item(1)))->textLabel());
    QCOMPARE(band->getContentLabel()->font().family(), QStringLiteral("DejaVu Serif"));

    for (const char *name : {"btnBold", "btnLtalics", "btnUnderline"})
        press(dialog->findChild<QPushButton *>(QLatin1String(name)));
    QFont shown = band->getContentLabel()->font();
    // 75 is QFont::Bold on the weight scale from 0 to 99.
    QCOMPARE(shown.weight(), 75);
    QVERIFY(shown.italic());
    QVERIFY(shown.underline());
    // A second press switches italic off again and must leave underline as it was.
    press(dialog->findChild<QPushButton *>(QStringLiteral("btnLtalics")));
    QVERIFY(!band->getContentLabel()->font().italic());
    QVERIFY(band->getContentLabel()->font().underline());

    // Closed, the record is stored: the band reads the same back when it is laid out again.
    QPointer<SettingDialog> closed(dialog);
    press(dialog->findChild<QPushButton *>(QStringLiteral("btnClose")));
    // The pointer clears itself when the window is deleted; the retry runs the event loop, so a
    // deferred deletion can take place.
    QTRY_VERIFY(!closed);
    // One pixel of height triggers a resize, while the unchanged width keeps the scale.
    band->resize(band->size() + QSize(0, 1));
    QCOMPARE(band->wordsShown(), QStringLiteral("三年二班的同学们早上好，今天也要加油"));
    QCOMPARE(band->colorShown(), WelcomeFontTables::colorAt(0));
    shown = band->getContentLabel()->font();
    QCOMPARE(shown.family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(shown.weight(), 75);
    QVERIFY(!shown.italic());
    QVERIFY(shown.underline());
    SettingInfo stored;
    QVERIFY(DataBase::getInstance()->selectSetting(kUuid, &stored));
    QCOMPARE(stored.getFontSize(), 2);
    QCOMPARE(stored.getFontColor(), 0);
}

void TestSettingDesktop::chosenBackgroundShowsAtOnce()
{
    // The welcome words stored by the previous test must not have touched the background.
    QCOMPARE(wallpaperShown(), 0);
    SettingDialog *dialog = openSettings();
    QVERIFY(dialog);
    QCOMPARE(dialog->currentPage(), 0);
    // A second press while it is open shows the same window.
    QCOMPARE(openSettings(), dialog);

    // The list leaves out 0, which is already showing, so each click has to change the picture.
    for (int position : {4, 2, 6}) {
        clickTile(dialog, position);
        // The type tells how to read the background string: 0 is a wallpaper number, 1 a colour
        // such as "#D13438", 2 the path of an own picture.
        QCOMPARE(window->currentBackgroundType(), 0);
        QCOMPARE(window->currentBackground(), QString::number(position));
        QCOMPARE(wallpaperShown(), position);
    }

    clickTile(dialog, 7);
    SetColorDialog *chooser = dialog->lastColorDialog();
    QVERIFY(chooser);
    QListWidget *list = chooser->colorList();
    // The chooser's rows follow the preset list, so the index in the list is also the row.
    const int row = PresetBackgroundColorList.indexOf(QStringLiteral("#D13438"));
    list->scrollToItem(list->item(row));
    auto *swatch = list->itemWidget(list->item(row))->findChild<QPushButton *>(QStringLiteral("pushButton"));
    QTest::mouseClick(swatch, Qt::LeftButton, Qt::NoModifier, swatch->rect().center());
    QTRY_COMPARE(window->currentBackground(), QStringLiteral("#D13438"));
    QCOMPARE(window->currentBackgroundType(), 1);
    QVERIFY(colourDistance(backgroundColour(), QColor(QStringLiteral("#D13438"))) < 6);
    // A pick leaves the chooser open, so it is put away by hand before the next clicks.
    chooser->hide();

    // Two own pictures in a row under the same file name: the second one shows, not a cached first.
    for (const auto &colour : {QColor(200, 30, 30), QColor(30, 60, 200)}) {
        QImage image(colour == QColor(200, 30, 30) ? QSize(400, 225) : QSize(640, 360), QImage::Format_RGB32);
        image.fill(colour);
        // The sources are own200.png and own30.png; the shared name is that of the target, which
        // the desktop reports for both.
        picked = dir.filePath(QStringLiteral("own%1.png").arg(colour.red()));
        QVERIFY(image.save(picked));
        clickTile(dialog, 8);
        QCOMPARE(window->currentBackgroundType(), 2);
        QCOMPARE(window->currentBackground(), SettingDialog::backgroundTarget());
        QVERIFY2(colourDistance(backgroundColour(), colour) < 12, qPrintable(backgroundColour().name()));
    }

    // Closing stores the record; the window goes, and the next press makes a new one.
    QPointer<SettingDialog> closed(dialog);
    auto *close = dialog->findChild<QPushButton *>(QStringLiteral("btnClose"));
    QTest::mouseClick(close, Qt::LeftButton, Qt::NoModifier, close->rect().center());
    QTRY_VERIFY(!closed);
    SettingInfo stored;
    QVERIFY(DataBase::getInstance()->selectSetting(kUuid, &stored));
    QCOMPARE(stored.getBgType(), 2);
    QVERIFY(!stored.getImage().isNull());
    dialog = openSettings();
    QVERIFY(dialog);
    // The row stored by the first close is read back, so the record no longer counts as new.
    QVERIFY(!dialog->isNewSetting());
    QCOMPARE(dialog->editedSetting()->getBgType(), 2);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(settingWindows().isEmpty());

    // Signed out the desktop shows the first wallpaper; signed in again, the teacher's picture.
    window->desktopSession()->performLogout();
    QCOMPARE(wallpaperShown(), 0);
    // Same uuid as before, so the stored row is found; the blue picture is expected because it was
    // picked last.
    signIn();
    window->desktopLoader()->onSyncSuccess();
    QCOMPARE(window->currentBackgroundType(), 2);
    QVERIFY2(colourDistance(backgroundColour(), QColor(30, 60, 200)) < 16, qPrintable(backgroundColour().name()));
}

// The class is declared in a .cpp file, so its generated meta-object code has to be included below
// for the program to link.
QTEST_MAIN(TestSettingDesktop)
#include "tst_settingdesktop.moc"
