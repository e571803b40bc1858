/*
 * Builds the choosers and list rows as real widgets, clicks or resizes them, and reads back their
 * signals, style sheets and geometry. Child widgets are found by object name, so those names are
 * part of what the tests rely on. The data-driven tests cover the background tiles by position,
 * the row's scaling by size and the welcome tables by index. Each test makes its own widgets, and
 * the dialogs belong to a local owner widget that deletes them when the test ends.
 */
#include "tiles/ListItemBackground.h"
#include "tiles/ListItemColor.h"
#include "tiles/ListItemFont.h"
#include "tiles/SetColorDialog.h"
#include "tiles/WelcomeFontTables.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The colour chooser, the background tiles and the list rows: what each shows and reports.
class TestChoosers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void colorChooserOrderAndPick();
    void colorChooserCloseHides();
    void backgroundTiles_data();
    void backgroundTiles();
    void backgroundTilePressReportsPosition();
    void rowScaling_data();
    void rowScaling();
    void swatchRadius();
    void fontRowText();
    void welcomeTables_data();
    void welcomeTables();
};

void TestChoosers::colorChooserOrderAndPick()
{
    QWidget owner;
    owner.resize(1200, 800);
    owner.show();
    auto *chooser = new SetColorDialog(&owner);
    chooser->show();
    // The clicks below need visible buttons, so the window has to be up first.
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QListWidget *list = chooser->colorList();
    QCOMPARE(list->count(), 24);
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << qobject_cast<ListItemColor *>(list->itemWidget(list->item(i)))->getColor();
    // The swatches must follow the preset table entry by entry. The checks of the first and last
    // colour also pin the ends of the table itself.
    QCOMPARE(shown, PresetBackgroundColorList);
    QCOMPARE(shown.first(), QStringLiteral("#000000"));
    QCOMPARE(shown.last(), QStringLiteral("#FF8C00"));

    QSignalSpy spy(chooser, &SetColorDialog::signalOnColorItemClick);
    // Scrolls before clicking, since a late row such as 23 may lie outside the visible part of the
    // list. A failed QVERIFY here leaves the lambda, not the test function.
    const auto click = [list](int row) {
        list->scrollToItem(list->item(row));
        auto *swatch = qobject_cast<ListItemColor *>(list->itemWidget(list->item(row)));
        auto *button = swatch->findChild<QPushButton *>(QStringLiteral("pushButton"));
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    };
    click(0);
    // QTRY_COMPARE runs the event loop while it waits, so the report may arrive later than the
    // click.
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("#000000"));
    click(23);
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("#FF8C00"));
    // A pick leaves the chooser open, so another colour can be tried straight away.
    QVERIFY(chooser->isVisible());
}

void TestChoosers::colorChooserCloseHides()
{
    QWidget owner;
    owner.show();
    auto *chooser = new SetColorDialog(&owner);
    // The QPointer turns null if the chooser is deleted, which tells hiding from destroying when
    // the close button is clicked.
    QPointer<SetColorDialog> alive(chooser);
    chooser->show();
    auto *close = chooser->findChild<QPushButton *>(QStringLiteral("btnClose"));
    QTest::mouseClick(close, Qt::LeftButton, Qt::NoModifier, close->rect().center());
    QVERIFY(!chooser->isVisible());
    QVERIFY(alive);
}

void TestChoosers::backgroundTiles_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("wallpaper");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("dot");
    QTest::addColumn<QString>("image");

    // Positions 0 to 6 are wallpapers whose id and picture number equal the position. Their
    // caption and dot columns are fillers, because backgroundTiles() returns before it reads them.
    for (int i = 0; i < 7; ++i)
        QTest::addRow("wallpaper %d", i) << i << QString::number(i) << true << QString() << false
                                         << QStringLiteral("wallpaper%1.jpg").arg(i);
    // Positions 7 and 8 are the captioned tiles, and only the colour tile has the dot.
    QTest::newRow("colour") << 7 << "btn_chang_bg_color" << false << QStringLiteral("颜色") << true
                            << "btn_chang_bg_color.png";
    QTest::newRow("own picture") << 8 << "btn_change_bg_custom" << false << QStringLiteral("本地图片") << false
                                 << "btn_change_bg_custom.png";
}

void TestChoosers::backgroundTiles()
{
    QFETCH(int, position);
    QFETCH(QString, id);
    QFETCH(bool, wallpaper);
    QFETCH(QString, caption);
    QFETCH(bool, dot);
    QFETCH(QString, image);

    ListItemBackground tile;
    tile.setPosition(position);
    tile.setBackgroundItem(id, 9);
    auto *icon = tile.findChild<QLabel *>(QStringLiteral("icon"));
    auto *frame = tile.findChild<QGroupBox *>(QStringLiteral("groupBox"));
    auto *name = tile.findChild<QLabel *>(QStringLiteral("lbName"));
    auto *redDot = tile.findChild<QLabel *>(QStringLiteral("lbColor"));
    auto *button = tile.findChild<QPushButton *>(QStringLiteral("btnChange"));
    // The tile is not shown, so isVisible() would be false for all its children. isVisibleTo()
    // tells whether a child would appear together with the tile.
    QCOMPARE(icon->isVisibleTo(&tile), wallpaper);
    QCOMPARE(frame->isVisibleTo(&tile), !wallpaper);
    if (wallpaper) {
        QCOMPARE(icon->styleSheet(), QStringLiteral("image: url(:/res/image/%1);").arg(image));
        // A style sheet that names an absent resource just draws nothing, so the resource is
        // looked up as well.
        QVERIFY(QFile::exists(QStringLiteral(":/res/image/") + image));
        return;
    }
    QCOMPARE(name->text(), caption);
    QCOMPARE(redDot->isVisibleTo(&tile), dot);
    QCOMPARE(button->styleSheet(), QStringLiteral("image: url(:/res/image/%1);").arg(image));
    QVERIFY(QFile::exists(QStringLiteral(":/res/image/") + image));
}

void TestChoosers::backgroundTilePressReportsPosition()
{
    // One wallpaper stands for positions 0 to 6, and both captioned tiles are tried.
    for (int position : {3, 7, 8}) {
        ListItemBackground tile;
        tile.setPosition(position);
        tile.setBackgroundItem(QString::number(position), 9);
        tile.resize(384, 216);
        tile.show();
        QSignalSpy spy(&tile, &ListItemBackground::onItemClickSignal);
        // A wallpaper is pressed on its picture, a captioned tile on the group around its button.
        QWidget *target = position < 7 ? tile.findChild<QWidget *>(QStringLiteral("icon"))
                                       : tile.findChild<QWidget *>(QStringLiteral("gbGroup"));
        QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(spy.count(), 0);
        // The click is a press and a release but must report once. The right press before it
        // reported nothing.
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), position);
        if (position >= 7) {
            auto *button = tile.findChild<QPushButton *>(QStringLiteral("btnChange"));
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
            // The button inside the tile reports the same position. A count of 2 also shows that
            // its click is not reported a second time by the group around it.
            QCOMPARE(spy.count(), 2);
            QCOMPARE(spy.at(1).at(0).toInt(), position);
        }
    }
}

void TestChoosers::rowScaling_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("padding");
    QTest::addColumn<QRect>("label");

    // The other two rows are measured against this one, where 38 pixels of height go with 24 of
    // text and 6 of padding.
    QTest::newRow("design") << QSize(360, 38) << 24 << 6 << QRect(0, 0, 360, 38);
    QTest::newRow("doubled") << QSize(720, 76) << 48 << 12 << QRect(0, 0, 720, 76);
    // The width doubles and the height halves. Text and padding both halve, 24 to 12 and 6 to 3,
    // so a wide row does not get text too tall for it.
    QTest::newRow("wide and low") << QSize(720, 19) << 12 << 3 << QRect(0, 0, 720, 19);
}

void TestChoosers::rowScaling()
{
    QFETCH(QSize, size);
    QFETCH(int, pixels);
    QFETCH(int, padding);
    QFETCH(QRect, label);

    ListItemFont row;
    row.resize(size);
    // Qt holds back the resize event of a hidden widget until it is shown, so the style is read
    // after show().
    row.show();
    const QString style = row.textLabel()->styleSheet();
    QVERIFY2(style.contains(QStringLiteral("font-size:%1px").arg(pixels)), qPrintable(style));
    QVERIFY2(style.contains(QStringLiteral("padding-left:%1px").arg(padding)), qPrintable(style));
    QVERIFY(style.contains(QStringLiteral("#DE6F6F")));
    QCOMPARE(row.textLabel()->geometry(), label);
}

void TestChoosers::swatchRadius()
{
    ListItemColor swatch(nullptr, QStringLiteral("#0063B1"));
    swatch.resize(140, 140);
    swatch.show();
    QCOMPARE(swatch.cornerRadius(), 20);
    auto *button = swatch.findChild<QPushButton *>(QStringLiteral("pushButton"));
    // A margin of 4 on each side leaves 140 - 2 * 4 = 132 for the button.
    QCOMPARE(button->geometry(), QRect(4, 4, 132, 132));
    QVERIFY(button->styleSheet().contains(QStringLiteral("background: #0063B1;border-radius: 20px;")));
    const QImage face = swatch.grab().toImage();
    // QColor::name() writes its hex digits in lower case, unlike the text given to the swatch.
    QCOMPARE(face.pixelColor(70, 70).name(), QStringLiteral("#0063b1"));

    // The index set here comes back as the second argument of the click signal, after the colour.
    swatch.setColorIndex(5);
    QSignalSpy spy(&swatch, &ListItemColor::onItemClick);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("#0063B1"));
    QCOMPARE(spy.at(0).at(1).toInt(), 5);
}

void TestChoosers::fontRowText()
{
    ListItemFont row;
    // A family that is not installed must still keep its name in the row and not be replaced by a
    // substitute.
    row.setFontName(QStringLiteral("No Such Family 12345"));
    QCOMPARE(row.getText(), QStringLiteral("No Such Family 12345"));
    row.setFontName(QStringLiteral("Noto Sans CJK SC"));
    QCOMPARE(row.getText(), QStringLiteral("Noto Sans CJK SC"));
    // QFont::family() returns the family asked for, so this holds without the font being
    // installed.
    QCOMPARE(row.textLabel()->font().family(), QStringLiteral("Noto Sans CJK SC"));
}

void TestChoosers::welcomeTables_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("size");

    QTest::newRow("first") << 0 << "#FFFFFF" << 60;
    QTest::newRow("medium") << 1 << "#F2F2F2" << 66;
    QTest::newRow("large") << 2 << "#D7D7D7" << 72;
    // The two tables differ in length: index 19 is still a colour, but it is past the sizes and
    // gives the default of 66.
    QTest::newRow("last colour, no such size") << 19 << "#8401FF" << 66;
    // A stored index from an old or foreign archive falls back to the default: white, medium.
    QTest::newRow("past the colours") << 20 << "#FFFFFF" << 66;
    // The defaults are not one shared index: white is colour 0, while 66 is size 1.
    QTest::newRow("negative") << -1 << "#FFFFFF" << 66;
}

void TestChoosers::welcomeTables()
{
    QFETCH(int, index);
    QFETCH(QString, colour);
    QFETCH(int, size);
    QCOMPARE(WelcomeFontTables::colorAt(index), colour);
    QCOMPARE(WelcomeFontTables::sizeAt(index), size);
}

QTEST_MAIN(TestChoosers)
#include "tst_choosers.moc"
