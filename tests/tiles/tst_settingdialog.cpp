/*
 * Tests the settings window on its own, without a desktop behind it. A test builds the window for
 * the current user, opens a page, clicks child widgets found by object name and checks the page,
 * the highlighted entry, the emitted signals, the edited record and the files written. A new user
 * is signed in before each test or data row, so stored rows and pictures do not leak between them.
 * The file picker is replaced by a function that records its calls and returns a path set by the
 * test.
 */
#include "support/PictureBytes.h"
#include "core/DataBase.h"
#include "core/PublicUtils.h"
#include "core/SettingInfo.h"
#include "core/ui/Toast.h"
#include "support/LinkFixture.h"
#include "tiles/ListItemBackground.h"
#include "tiles/ListItemColor.h"
#include "tiles/SetColorDialog.h"
#include "tiles/SettingDialog.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// The order matters: the index of an entry is the number of the page it opens, and the navigation
// test relies on that.
const QStringList kSignedIn = {QStringLiteral("gbBackground"), QStringLiteral("gbWelcome_2"),
                               QStringLiteral("gbDataSame"), QStringLiteral("gbStartup"), QStringLiteral("gbAbout")};
// These two lead to pages 3 and 4, the same pages as the last two entries of the signed-in list.
const QStringList kSignedOut = {QStringLiteral("gbStartUp1"), QStringLiteral("gbAboutU")};

// Returns the encoded file content and not an image, so that a copied file can be compared byte
// for byte.
QByteArray pictureBytes(const QColor &colour, const QSize &size, const char *format)
{
    return PictureBytes::encoded(size, format, colour);
}

// A file that cannot be opened gives an empty array, which then fails the comparison with the
// expected bytes.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The settings window: navigation signed in and out, the bind entry, the edited record, and the
// background page driven by clicks on its tiles.
class TestSettingDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    // init and cleanup run around each test function, and for data-driven ones around each row.
    void init();
    void cleanup();
    void openingPage_data();
    void openingPage();
    void signedInNavigationClicks();
    void signedOutNavigationPresses();
    void bindEntry_data();
    void bindEntry();
    void wallpaperTile();
    void colourTileOpensChoosers();
    void ownPicture();
    void ownPictureThroughFileDialog();
    void ownPictureRefused_data();
    void ownPictureRefused();
    void closeReportsRecord();
    void storedRowIsNotNew();
    void rescaleFollowsScreen();

private:
    SettingDialog *makeDialog();
    void installPicker();
    void signIn();
    void clickTile(int position);
    QGroupBox *entry(const QString &name) const { return dialog->findChild<QGroupBox *>(name); }
    // The highlight exists only as this colour in the entry's style sheet, so that is where it is
    // looked for. The entry must exist.
    bool selected(const QString &name) const { return entry(name)->styleSheet().contains(QStringLiteral("#DE6F6F")); }

    QTemporaryDir dir;
    // Owned by the test: makeDialog replaces it and cleanup deletes it.
    SettingDialog *dialog = nullptr;
    QString picked;
    // Counts the picker calls since init, which shows both that tile 8 asks for a file and that
    // the wallpaper tiles do not.
    int pickerCalls = 0;
    QString pickerCaption;
    QString pickerFilter;
};

void TestSettingDialog::initTestCase()
{
    QVERIFY(dir.isValid());
    // Written before the database is first used here, so that the temporary data root is in place
    // by then.
    writeLinkSettings({{QStringLiteral("Setting/dataRoot"), dir.filePath(QStringLiteral("data"))}});
    DataBase::getInstance()->setFolder(dir.path());
    installPicker();
}

// The picker is set on the class and not on one window, so a single call serves the windows made
// later. It is a separate method because the file dialog test removes the picker and has to put it
// back.
void TestSettingDialog::installPicker()
{
    SettingDialog::setFilePicker([this](QWidget *, const QString &caption, const QString &, const QString &filter) {
        ++pickerCalls;
        pickerCaption = caption;
        pickerFilter = filter;
        // Read at the time of the call, so a test can change the answer between two clicks; an
        // empty string acts as a cancelled dialog.
        return picked;
    });
}

void TestSettingDialog::signIn()
{
    // The counter lives as long as the program, so each sign-in gets a fresh uuid
    // ("uuid-setting1", then "uuid-setting2") that has no stored row yet.
    static int run = 0;
    PublicUtils::getInstance()->setUserInfo(QStringLiteral("tok"), QStringLiteral("uuid-setting%1").arg(++run),
                                            QStringLiteral("李老师"), QStringLiteral("setting%1").arg(run),
                                            QStringLiteral("pw"), QString(), QString(), QString(), QString(), false);
    QVERIFY(DataBase::getInstance()->ensureOpen());
}

void TestSettingDialog::init()
{
    // Tests that need the signed-out state clear the user themselves, before they build the
    // window.
    signIn();
    // Both flags sit in a shared object and outlive a test, so what bindEntry sets must be undone
    // here.
    PublicUtils::getInstance()->setSerialUnused(false);
    PublicUtils::getInstance()->setBindSuccess(false);
    picked.clear();
    pickerCalls = 0;
}

void TestSettingDialog::cleanup()
{
    delete dialog;
    // Without the reset, the delete in makeDialog would hit the freed window in the next test.
    dialog = nullptr;
}

// The constructor reads the current user's stored row, so the sign-in state and any row must be in
// place before this call.
SettingDialog *TestSettingDialog::makeDialog()
{
    delete dialog;
    dialog = new SettingDialog;
    return dialog;
}

void TestSettingDialog::clickTile(int position)
{
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("listBg"));
    auto *tile = qobject_cast<ListItemBackground *>(list->itemWidget(list->item(position)));
    // A failure here leaves this helper only; the test goes on and then fails on its own checks.
    QVERIFY(tile);
    // Scrolling comes before the visibility check and the click, because a tile outside the view
    // cannot be pressed.
    list->scrollToItem(list->item(position));
    QWidget *face = position < 7 ? tile->findChild<QWidget *>(QStringLiteral("icon"))
                                 : tile->findChild<QWidget *>(QStringLiteral("gbGroup"));
    QVERIFY(face->isVisible());
    // A point relative to the size stays inside the tile at any screen scale: a face of 192 by 114
    // is pressed at (48, 28).
    QTest::mouseClick(face, Qt::LeftButton, Qt::NoModifier, QPoint(face->width() / 4, face->height() / 4));
}

void TestSettingDialog::openingPage_data()
{
    QTest::addColumn<bool>("login");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("highlighted");

    QTest::newRow("signed in, background") << true << 0 << 0 << "gbBackground";
    QTest::newRow("signed in, welcome") << true << 1 << 1 << "gbWelcome_2";
    // The argument of showPage is not the page index: 2 opens page 3, signed in or not, and an
    // unknown value such as 9 falls back to page 0.
    QTest::newRow("signed in, start-up") << true << 2 << 3 << "gbStartup";
    QTest::newRow("signed in, anything else") << true << 9 << 0 << "gbBackground";
    QTest::newRow("signed out, start-up") << false << 2 << 3 << "gbStartUp1";
}

void TestSettingDialog::openingPage()
{
    QFETCH(bool, login);
    QFETCH(int, page);
    QFETCH(int, tab);
    QFETCH(QString, highlighted);

    // The user goes before the window is built, so the window starts without a record as well.
    if (!login)
        PublicUtils::getInstance()->clearUserInfo();
    makeDialog()->showPage(page, login);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->currentPage(), tab);
    // Visibility includes the parents, so this holds only because the window itself is already
    // shown.
    for (const QString &name : kSignedIn)
        QCOMPARE(entry(name)->isVisible(), login);
    for (const QString &name : kSignedOut)
        QCOMPARE(entry(name)->isVisible(), !login);
    const QStringList shown = login ? kSignedIn : kSignedOut;
    // Looks at the whole visible group, so a second highlighted entry fails as surely as a missing
    // one.
    for (const QString &name : shown)
        QCOMPARE(selected(name), name == highlighted);
}

void TestSettingDialog::signedInNavigationClicks()
{
    makeDialog()->showPage(0, true);
    // Background comes last because the window opens on it; clicked first, it would prove nothing.
    const QList<QPair<QString, int>> steps = {{QStringLiteral("btnWelcome"), 1},
                                              {QStringLiteral("btnDataSame"), 2},
                                              {QStringLiteral("btnStartup"), 3},
                                              {QStringLiteral("btnAboutUs"), 4},
                                              {QStringLiteral("btnBackground"), 0}};
    for (const auto &step : steps) {
        auto *button = dialog->findChild<QPushButton *>(step.first);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        QCOMPARE(dialog->currentPage(), step.second);
        QCOMPARE(selected(kSignedIn.at(step.second)), true);
        // Checks the other entries too, since the previous one has to lose its highlight.
        for (int i = 0; i < kSignedIn.size(); ++i)
            QCOMPARE(selected(kSignedIn.at(i)), i == step.second);
        // The radius is 5 at a screen width of 3840, scaled and cut to a whole number: a width of
        // 1920 gives 2.5 and so 2px. Restyling an entry must keep this scaled value.
        QVERIFY(entry(kSignedIn.at(step.second))
                    ->styleSheet()
                    .contains(QStringLiteral("border-radius: %1px;")
                                  .arg(int(5 * float(QGuiApplication::primaryScreen()->geometry().width()) / 3840))));
    }
}

void TestSettingDialog::signedOutNavigationPresses()
{
    PublicUtils::getInstance()->clearUserInfo();
    makeDialog()->showPage(2, false);
    // Start-up is already open, so the next step goes to the other entry first and then comes
    // back.
    QCOMPARE(dialog->currentPage(), 3);
    // A press on the caption reaches its entry; a right press does nothing.
    auto *about = dialog->findChild<QLabel *>(QStringLiteral("lbAbout"));
    QTest::mousePress(about, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(dialog->currentPage(), 3);
    QTest::mouseClick(about, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(dialog->currentPage(), 4);
    QVERIFY(selected(QStringLiteral("gbAboutU")));
    QVERIFY(!selected(QStringLiteral("gbStartUp1")));
    // This time the press lands on the entry's own area near the corner and not on its caption;
    // both must work.
    QTest::mouseClick(entry(QStringLiteral("gbStartUp1")), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QCOMPARE(dialog->currentPage(), 3);
    QVERIFY(selected(QStringLiteral("gbStartUp1")));
    QVERIFY(!selected(QStringLiteral("gbAboutU")));
}

// The first row meets the three conditions for showing the entry: signed out, serial unused, not
// bound. Each later row breaks exactly one of them.
void TestSettingDialog::bindEntry_data()
{
    QTest::addColumn<bool>("login");
    QTest::addColumn<bool>("serialUnused");
    QTest::addColumn<bool>("bound");
    QTest::addColumn<bool>("shown");

    QTest::newRow("signed out, no serial, unbound") << false << true << false << true;
    QTest::newRow("signed out, bound") << false << true << true << false;
    QTest::newRow("signed out, serial in use") << false << false << false << false;
    QTest::newRow("signed in") << true << true << false << false;
}

void TestSettingDialog::bindEntry()
{
    QFETCH(bool, login);
    QFETCH(bool, serialUnused);
    QFETCH(bool, bound);
    QFETCH(bool, shown);

    if (!login)
        PublicUtils::getInstance()->clearUserInfo();
    // Set before the window is built and shown, and over the values from init.
    PublicUtils::getInstance()->setSerialUnused(serialUnused);
    PublicUtils::getInstance()->setBindSuccess(bound);
    makeDialog()->showPage(2, login);
    auto *button = dialog->findChild<QPushButton *>(QStringLiteral("btnBind"));
    QCOMPARE(button->isVisible(), shown);
    // The button and its caption have to appear and disappear together.
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("lbBind"))->isVisible(), shown);
    if (shown) {
        QSignalSpy spy(dialog, &SettingDialog::signalBindAndroid);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        QCOMPARE(spy.count(), 1);
    }
}

void TestSettingDialog::wallpaperTile()
{
    makeDialog()->showPage(0, true);
    // Seven wallpapers, the colour tile and the own-picture tile.
    QCOMPARE(dialog->backgroundIds().size(), 9);
    QSignalSpy spy(dialog, &SettingDialog::signalBackgroundChange);
    // Wallpaper 0 is picked after 3, so going back to the first one is also seen to be reported.
    for (int position : {3, 0, 6}) {
        clickTile(position);
        QCOMPARE(spy.count(), 1);
        // Taking the signal out empties the spy, so the count of 1 holds again in the next round.
        // For position 3 the arguments are 0 and "3": the type as a number, the background as a
        // string.
        QCOMPARE(spy.takeFirst(), (QVariantList{0, QString::number(position)}));
        QCOMPARE(dialog->editedSetting()->getBgType(), 0);
        QCOMPARE(dialog->editedSetting()->getBackground(), QString::number(position));
        // A wallpaper is recorded by its number alone; image data belongs to own pictures.
        QVERIFY(dialog->editedSetting()->getImage().isNull());
    }
    QCOMPARE(pickerCalls, 0);
}

void TestSettingDialog::colourTileOpensChoosers()
{
    makeDialog()->showPage(0, true);
    QSignalSpy spy(dialog, &SettingDialog::signalBackgroundChange);
    clickTile(7);
    SetColorDialog *first = dialog->lastColorDialog();
    QVERIFY(first && first->isVisible());
    clickTile(7);
    SetColorDialog *second = dialog->lastColorDialog();
    // Each click on the tile makes another chooser and leaves the earlier one alone. Both are
    // children of the settings window and are deleted with it.
    QVERIFY(second && second != first);
    QCOMPARE(dialog->findChildren<SetColorDialog *>().size(), 2);
    // Opening a chooser is not a choice yet, so nothing may be reported.
    QCOMPARE(spy.count(), 0);

    // Picks from either chooser are applied; neither closes.
    for (auto pick : {qMakePair(first, 11), qMakePair(second, 23)}) {
        QListWidget *list = pick.first->colorList();
        list->scrollToItem(list->item(pick.second));
        auto *swatch = qobject_cast<ListItemColor *>(list->itemWidget(list->item(pick.second)));
        auto *button = swatch->findChild<QPushButton *>(QStringLiteral("pushButton"));
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        // Retried, so the test also passes if the pick arrives through the event loop after the
        // click has returned.
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.takeFirst(), (QVariantList{1, PresetBackgroundColorList.at(pick.second)}));
        QCOMPARE(dialog->editedSetting()->getBgType(), 1);
        QCOMPARE(dialog->editedSetting()->getBackground(), PresetBackgroundColorList.at(pick.second));
        QVERIFY(pick.first->isVisible());
    }
}

void TestSettingDialog::ownPicture()
{
    makeDialog()->showPage(0, true);
    QSignalSpy spy(dialog, &SettingDialog::signalBackgroundChange);
    // Asked for after init has signed in, because the path lies in the directory of the current
    // user.
    const QString target = SettingDialog::backgroundTarget();
    QVERIFY(target.startsWith(PublicUtils::getUserDir()));

    // Cancelled: nothing.
    clickTile(8);
    // init left the picked path empty, so the picker was asked and answered like a cancelled
    // dialog.
    QCOMPARE(pickerCalls, 1);
    QCOMPARE(pickerCaption, QStringLiteral("选择图片"));
    QCOMPARE(pickerFilter, QStringLiteral("图片文件(*.png *.jpg)"));
    QCOMPARE(spy.count(), 0);
    QVERIFY(!QFile::exists(target));

    picked = dir.filePath(QStringLiteral("green.png"));
    const QByteArray bytes = pictureBytes(QColor(20, 160, 60), QSize(320, 180), "PNG");
    writeFile(picked, bytes);
    clickTile(8);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst(), (QVariantList{2, target}));
    // The picked file is copied as it is; decoding and saving it again would change the bytes.
    QCOMPARE(readAll(target), bytes);
    SettingInfo *info = dialog->editedSetting();
    QCOMPARE(info->getBgType(), 2);
    QCOMPARE(info->getBackground(), target);
    // The record also holds the decoded picture, in its full size.
    QCOMPARE(info->getImage().size(), QSize(320, 180));
    QVERIFY(!dialog->dialogToast()->isVisible());
}

void TestSettingDialog::ownPictureThroughFileDialog()
{
    makeDialog()->showPage(0, true);
    const QString file = dir.filePath(QStringLiteral("through-dialog.jpg"));
    const QByteArray bytes = pictureBytes(QColor(200, 120, 20), QSize(160, 90), "JPEG");
    writeFile(file, bytes);
    // An empty function takes the replacement away, so tile 8 opens the real file dialog.
    SettingDialog::setFilePicker({});
    QString caption;
    QStringList filters;
    // The file dialog runs its own loop: it is answered from a timer, by typing into it.
    QTimer answer;
    bool typed = false;
    // The captured locals stay alive while this runs, because clickTile does not return until the
    // dialog has closed.
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *fileDialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // This is the name of the path field in Qt's own widget dialog; a native dialog would have
        // no such child to type into.
        auto *name = fileDialog ? fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
        // Not open yet: the timer tries again 20 ms later.
        if (!name || !fileDialog->isVisible())
            return;
        // Stopped before typing, so a later tick cannot type the path a second time.
        answer.stop();
        caption = fileDialog->windowTitle();
        filters = fileDialog->nameFilters();
        QTest::keyClicks(name, file);
        QTest::keyClick(name, Qt::Key_Return);
        typed = true;
    });
    answer.start(20);
    QSignalSpy spy(dialog, &SettingDialog::signalBackgroundChange);
    clickTile(8);
    // Put back before the first check, since a failing check returns at once and would leave the
    // later tests without their picker.
    installPicker();
    // Tells a dialog that was really answered from a click that opened nothing.
    QVERIFY(typed);
    QCOMPARE(caption, QStringLiteral("选择图片"));
    QCOMPARE(filters, QStringList{QStringLiteral("图片文件(*.png *.jpg)")});
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(1).toString(), SettingDialog::backgroundTarget());
    QCOMPARE(readAll(SettingDialog::backgroundTarget()), bytes);
}

void TestSettingDialog::ownPictureRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("toast");

    QTest::newRow("over 100 MiB") << "large" << QStringLiteral("图片大小不可超出100M");
    QTest::newRow("not a picture") << "text" << QStringLiteral("无法识别的图片文件");
}

// Both rows run the same steps and differ in the refused file and the message.
void TestSettingDialog::ownPictureRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, toast);

    makeDialog()->showPage(0, true);
    // A background chosen earlier: the refused one must leave it and the record alone.
    const QString target = SettingDialog::backgroundTarget();
    const QByteArray old = pictureBytes(Qt::blue, QSize(64, 36), "JPEG");
    writeFile(target, old);
    // Wallpaper 2 gives the record a known value, checked again at the end.
    clickTile(2);
    // Created after that click, so its signal is not counted.
    QSignalSpy spy(dialog, &SettingDialog::signalBackgroundChange);

    picked = dir.filePath(QStringLiteral("refused.png"));
    // Both rows use the same file name, so the one from the row before is cleared away.
    QFile::remove(picked);
    if (kind == QLatin1String("large")) {
        QFile f(picked);
        // 100 * 1024 * 1024 is 104857600, so this is one byte over the limit. The file holds no
        // picture either, yet the message about the size is expected, so the size has to be
        // checked before the content.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(104857601));
    } else {
        writeFile(picked, QByteArrayLiteral("<html>not a picture</html>"));
    }
    clickTile(8);
    QCOMPARE(pickerCalls, 1);
    QCOMPARE(spy.count(), 0);
    QVERIFY(dialog->dialogToast()->isVisible());
    QCOMPARE(dialog->dialogToast()->text(), toast);
    // The file must be judged before anything is written to the target, or the old picture would
    // be lost.
    QCOMPARE(readAll(target), old);
    QCOMPARE(dialog->editedSetting()->getBgType(), 0);
    QCOMPARE(dialog->editedSetting()->getBackground(), QStringLiteral("2"));
}

void TestSettingDialog::closeReportsRecord()
{
    makeDialog()->showPage(0, true);
    // init signed in a user without a stored row.
    QVERIFY(dialog->isNewSetting());
    clickTile(5);
    QSignalSpy spy(dialog, &SettingDialog::onDialogClose);
    auto *close = dialog->findChild<QPushButton *>(QStringLiteral("btnClose"));
    QTest::mouseClick(close, Qt::LeftButton, Qt::NoModifier, close->rect().center());
    QCOMPARE(spy.count(), 1);
    // Changed, yet still new: the teacher has no stored row.
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    auto *info = spy.at(0).at(1).value<SettingInfo *>();
    // The signal carries the window's own record and not a copy, so a receiver must finish with it
    // before deleting the window.
    QCOMPARE(info, dialog->editedSetting());
    QCOMPARE(info->getBackground(), QStringLiteral("5"));
    // The owner deletes the window; it does not hide itself.
    QVERIFY(dialog->isVisible());
    // Escape takes the same route as the button and reports again, so a receiver can get more than
    // one report from a window that it leaves open.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCOMPARE(spy.count(), 2);
    QVERIFY(dialog->isVisible());
}

void TestSettingDialog::storedRowIsNotNew()
{
    SettingInfo stored;
    stored.setBgType(1);
    stored.setBackground(QStringLiteral("#0063B1"));
    stored.setFontColor(7);
    // Inserted before the window is built, under the uuid that the window will look up.
    QVERIFY(DataBase::getInstance()->insertSetting(PublicUtils::getInstance()->getUserInfo()->getUuid(), &stored));
    makeDialog();
    QVERIFY(!dialog->isNewSetting());
    QCOMPARE(dialog->editedSetting()->getBackground(), QStringLiteral("#0063B1"));
    // The font colour shows that the whole row is loaded, not just the background fields.
    QCOMPARE(dialog->editedSetting()->getFontColor(), 7);

    // Nobody signed in: no record is read, whatever the store holds.
    PublicUtils::getInstance()->clearUserInfo();
    makeDialog();
    QVERIFY(dialog->isNewSetting());
}

void TestSettingDialog::rescaleFollowsScreen()
{
    makeDialog()->showPage(0, true);
    // The expected sizes are worked out from the real screen, so the test holds at any resolution.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const float x = screen.width() / 3840.0f;
    const float y = screen.height() / 2040.0f;
    // The height is designed at 2160 but scaled by screen height / 2040, so it exceeds the screen:
    // on 1920 by 1080 the window is 1920 by 1143.
    QCOMPARE(dialog->size(), QSize(int(3840 * x), int(2160 * y)));
    // Centred: it overhangs the top and the bottom alike.
    QCOMPARE(dialog->y(), (screen.height() - dialog->height()) / 2);
    // Each number is scaled and cut on its own; at 1920 by 1080 this is (578, 284) with a size of
    // 762 by 574.
    QCOMPARE(dialog->findChild<QGroupBox *>(QStringLiteral("gbGroup"))->geometry(),
             QRect(int(1157 * x), int(537 * y), int(1524 * x), int(1086 * y)));
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("listBg"));
    QCOMPARE(list->item(0)->sizeHint(), QSize(int(384 * x), int(216 * y)));
    // The list item and the widget in it are sized separately, so both are checked, here on the
    // first and the last tile.
    QCOMPARE(list->itemWidget(list->item(8))->size(), QSize(int(384 * x), int(216 * y)));
}

// Supplies a main function with a QApplication, which has to exist before a widget is made.
QTEST_MAIN(TestSettingDialog)
#include "tst_settingdialog.moc"
