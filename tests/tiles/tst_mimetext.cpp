/*
 * Checks the text form in which a dragged tile travels: six fields joined by bars, holding type,
 * two offsets, name, path and index. writer pins the exact text, roundTrip reads it back, and
 * readerRefuses lists texts that must give no value. tileDropNeedsImage covers the step above,
 * where mime data counts as a tile only with a picture, the program's own mark and a readable
 * text.
 */
#include "tiles/DesktopItemMimeText.h"

#include <QImage>
#include <QMimeData>
#include <QtTest>

class TestMimeText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writer_data();
    void writer();
    void roundTrip_data();
    void roundTrip();
    void readerRefuses_data();
    void readerRefuses();
    void readsPlainText();
    void tileDropNeedsImage();
};

void TestMimeText::writer_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");

    // The offset runs from the press point to the centre of the picture, with halves rounded down:
    // 240 / 2 - 100 = 20 and 255 / 2 - 50 = 127 - 50 = 77. The closing -1 is the index of an item
    // for which none was set.
    QTest::newRow("icon") << 0 << QSize(240, 255) << QPoint(100, 50) << "notes"
                          << "C:/notes.txt"
                          << "0|20|77|notes|C:/notes.txt|-1";
    QTest::newRow("weather at corner") << 15 << QSize(960, 510) << QPoint(0, 0) << "天气"
                                       << "天气"
                                       << "15|480|255|天气|天气|-1";
    // Pressing beyond the centre gives negative offsets: 120 - 200 = -80 and 127 - 250 = -123.
    QTest::newRow("pressed below right") << 1 << QSize(240, 255) << QPoint(200, 250) << "a"
                                         << "/x/a"
                                         << "1|-80|-123|a|/x/a|-1";
    // A bar inside a field would look like a separator, so it is written as %7C. The percent sign
    // becomes %25, which keeps the escapes unambiguous; blanks stay as they are.
    QTest::newRow("bar and percent escaped") << 2 << QSize(240, 255) << QPoint(120, 127) << "a|b 50%"
                                             << "/home/t/x|y"
                                             << "2|0|0|a%7Cb 50%25|/home/t/x%7Cy|-1";
}

void TestMimeText::writer()
{
    QFETCH(int, type);
    QFETCH(QSize, picture);
    QFETCH(QPoint, press);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(QString, text);
    DesktopItemMimeText m;
    m.type = type;
    const QPoint d = DesktopItemMimeText::centreOffset(picture, press);
    m.dx = d.x();
    m.dy = d.y();
    m.name = name;
    m.path = path;
    QCOMPARE(m.toText(), text);
}

void TestMimeText::roundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("index");

    QTest::newRow("plain") << "notes"
                           << "C:/notes.txt" << -1;
    QTest::newRow("bar in name") << "a|b"
                                 << "/tmp/a|b" << 3;
    // Text that already looks like an escape must come back unchanged. "%7C" in a name is written
    // as "%257C", so reading it gives "%7C" and not a bar.
    QTest::newRow("escape look-alikes kept") << "100%7C done %25"
                                             << "/p/%7c%" << 0;
    QTest::newRow("empty fields") << ""
                                  << "" << -1;
    QTest::newRow("only bars") << "||"
                               << "|" << 7;
}

void TestMimeText::roundTrip()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(int, index);
    DesktopItemMimeText m;
    // 21 is the highest type the reader takes; readerRefuses has 22 as the first one refused.
    m.type = 21;
    m.dx = -5;
    m.dy = 9;
    m.name = name;
    m.path = path;
    m.index = index;
    const QString text = m.toText();
    // Five bars separate six fields whatever the name and path contain, so an unescaped bar from
    // either would show up here.
    QCOMPARE(text.count(QLatin1Char('|')), 5);
    const auto back = DesktopItemMimeText::fromText(text);
    QVERIFY(back.has_value());
    QCOMPARE(back->type, 21);
    QCOMPARE(back->dx, -5);
    QCOMPARE(back->dy, 9);
    QCOMPARE(back->name, name);
    QCOMPARE(back->path, path);
    QCOMPARE(back->index, index);
}

void TestMimeText::readerRefuses_data()
{
    QTest::addColumn<QString>("text");
    // Each text breaks one rule: exactly six fields, a type from 0 to 21, and whole numbers for
    // type, offsets and index. An empty number field is refused and not read as 0.
    QTest::newRow("empty") << "";
    QTest::newRow("two fields") << "a|b";
    QTest::newRow("five fields") << "0|1|2|n|p";
    QTest::newRow("seven fields") << "0|1|2|n|p|-1|x";
    QTest::newRow("kind above range") << "99|0|0|n|p|-1";
    QTest::newRow("kind 22") << "22|0|0|n|p|-1";
    QTest::newRow("negative kind") << "-1|0|0|n|p|-1";
    QTest::newRow("kind not a number") << "x|0|0|n|p|-1";
    QTest::newRow("dx not whole") << "0|1.5|0|n|p|-1";
    QTest::newRow("dy empty") << "0|1||n|p|-1";
    QTest::newRow("index not a number") << "0|1|2|n|p|last";
}

void TestMimeText::readerRefuses()
{
    QFETCH(QString, text);
    QVERIFY(!DesktopItemMimeText::fromText(text).has_value());
}

void TestMimeText::readsPlainText()
{
    const auto m = DesktopItemMimeText::fromText(QStringLiteral("15|0|0|天气|天气|-1"));
    QVERIFY(m.has_value());
    QCOMPARE(m->type, 15);
    QCOMPARE(m->name, QStringLiteral("天气"));
    QCOMPARE(m->index, -1);
}

void TestMimeText::tileDropNeedsImage()
{
    const QString text = QStringLiteral("15|0|0|天气|天气|-1");
    QMimeData plain;
    plain.setText(text);
    // The text is valid, as readsPlainText shows, so the refusal comes from what the mime data
    // lacks. A null pointer gives no value either.
    QVERIFY(!DesktopItemMimeText::fromMimeData(&plain).has_value());
    QVERIFY(!DesktopItemMimeText::fromMimeData(nullptr).has_value());

    // The same object is used for the next three checks, so between the refused and the accepted
    // state only the mark changes.
    QMimeData tile;
    tile.setText(text);
    tile.setImageData(QImage(4, 4, QImage::Format_ARGB32));
    // The same text and picture from another program: no mark, or a guessed one.
    QVERIFY(!DesktopItemMimeText::fromMimeData(&tile).has_value());
    tile.setData(QLatin1String(DesktopItemMimeText::kOwnFormat), "00112233445566778899aabbccddeeff");
    QVERIFY(!DesktopItemMimeText::fromMimeData(&tile).has_value());
    // markOwn replaces the wrong mark set above; after that the unchanged text and picture are
    // accepted.
    DesktopItemMimeText::markOwn(&tile);
    const auto m = DesktopItemMimeText::fromMimeData(&tile);
    QVERIFY(m.has_value());
    QCOMPARE(m->type, 15);

    // Image data with some other text (a browser drag) is no tile drop.
    QMimeData browser;
    browser.setText(QStringLiteral("https://example.org/a|b"));
    browser.setImageData(QImage(4, 4, QImage::Format_ARGB32));
    // Marked on purpose, so that the text alone is the reason for the refusal: its single bar
    // makes two fields instead of six.
    DesktopItemMimeText::markOwn(&browser);
    QVERIFY(!DesktopItemMimeText::fromMimeData(&browser).has_value());
}

QTEST_APPLESS_MAIN(TestMimeText)
#include "tst_mimetext.moc"
