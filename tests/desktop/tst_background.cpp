/*
 * Checks the text that BackgroundStyle::styleSheet() builds from a background type and a value.
 * The data table holds one row per case with the expected style, and an empty style means the
 * value is turned down. The test body fetches a row, creates the picture file where the row asks
 * for one, and compares the returned string exactly.
 */
#include "desktop/BackgroundStyle.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The background frame's style sheet: only well-formed values reach it.
class TestBackground : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void styleSheet_data();
    void styleSheet();
};

void TestBackground::styleSheet_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("style"); // "" = left as it is
    QTest::newRow("wallpaper 3") << 0 << "3"
                                 << "border-image: url(:/res/image/wallpaper3.jpg)";
    QTest::newRow("wallpaper 0") << 0 << "0"
                                 << "border-image: url(:/res/image/wallpaper0.jpg)";
    QTest::newRow("wallpaper 6") << 0 << "6"
                                 << "border-image: url(:/res/image/wallpaper6.jpg)";
    // Of the numbers tried, 6 is the highest that gives a style and 7 the lowest that gives none.
    QTest::newRow("wallpaper 7") << 0 << "7"
                                 << "";
    QTest::newRow("wallpaper 12") << 0 << "12"
                                  << "";
    // Pasted in unchanged, this value would close url( early and add a second declaration to the
    // style sheet.
    QTest::newRow("wallpaper injected") << 0 << "1.jpg);background:url(x"
                                        << "";
    QTest::newRow("colour") << 1 << "#112233"
                            << "background-color: #112233";
    QTest::newRow("colour, lower case") << 1 << "#a0b0c0"
                                        << "background-color: #a0b0c0";
    QTest::newRow("colour with more") << 1 << "red;x"
                                      << "";
    QTest::newRow("colour, short form") << 1 << "#123"
                                        << "";
    QTest::newRow("colour with a trailing declaration") << 1 << "#112233;color:red"
                                                        << "";
    QTest::newRow("missing picture") << 2 << "/nowhere/b.jpg"
                                     << "";
    // The test creates this file, so the empty style can't come from a missing picture; it has to
    // come from the characters in the path.
    QTest::newRow("picture with a bracket") << 2 << "~/b);x.jpg"
                                            << "";
    // A space in the path is accepted, and the expected picture style ends in a semicolon, unlike
    // the wallpaper and colour ones.
    QTest::newRow("picture") << 2 << "~/b g.jpg"
                             << "border-image: url(~/b g.jpg);";
    QTest::newRow("unknown type") << 3 << "3"
                                  << "";
}

void TestBackground::styleSheet()
{
    QFETCH(int, type);
    QFETCH(QString, value);
    QFETCH(QString, style);
    QTemporaryDir dir;
    // Picture paths starting with "~" are files made here.
    if (value.startsWith(QLatin1Char('~'))) {
        // With dir at /tmp/t, "~/b g.jpg" becomes "/tmp/t/b g.jpg", and the expected style gets
        // the same folder.
        value = dir.path() + value.mid(1);
        style.replace(QLatin1Char('~'), dir.path());
        QFile f(value);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QCOMPARE(BackgroundStyle::styleSheet(type, value), style);
}

QTEST_APPLESS_MAIN(TestBackground)
#include "tst_background.moc"
