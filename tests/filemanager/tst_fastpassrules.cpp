// The file fast pass rules without widgets: the pairing text, the receive folder and the window's
// size beside its lists.
#include "filemanager/FastPassRules.h"

#include <QtTest>

using namespace FastPassRules;

// Feeds tables of fixed inputs to three FastPassRules functions and compares the results with
// values written in the tables. Qt Test runs each test slot once per row of the _data slot that
// shares its name, so a column's name and type must match the QFETCH that reads it. The slots
// share no state and can run in any order. The runner creates no application object, so the
// functions tested here have to work without one.
class TestFastPassRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pairingText_data();
    void pairingText();
    void receiveFolder_data();
    void receiveFolder();
    void listPages_data();
    void listPages();
};

// The network part is expected only when both lists have two entries and, for the phone direction,
// files are chosen. Otherwise the bare page address is expected, without any parameters.
void TestFastPassRules::pairingText_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("filesChosen");
    QTest::addColumn<QStringList>("info");
    QTest::addColumn<QStringList>("address");
    QTest::addColumn<QString>("expected");
    const QString page = QStringLiteral("https://edu.test/hmteacher/#/download/mobile");
    const QStringList info{QStringLiteral("教室"), QStringLiteral("12345678")};
    // The first entry must not reach the text: the expected mac is the one pairingText() passes
    // separately, and only the second entry appears, as ip.
    const QStringList address{QStringLiteral("72:CD:0D:AA:BB:CD"), QStringLiteral("192.168.137.1")};
    // Name and password are the Base64 of their UTF-8 bytes, so 教室 becomes 5pWZ5a6k.
    const QString network = QStringLiteral(";ssid=5pWZ5a6k;password=MTIzNDU2Nzg=;ip=192.168.137.1;mac=00:E0:4C:68:01:23");
    // The enum travels as int, a type QVariant knows without registration, and is cast back at the
    // call.
    const int toWin = int(Direction::ToWin);
    const int toPhone = int(Direction::ToPhone);
    QTest::newRow("upper, no files chosen") << toWin << false << info << address
                                            << page + QStringLiteral("?from=filePass;type=toWin") + network;
    QTest::newRow("upper, files chosen") << toWin << true << info << address
                                         << page + QStringLiteral("?from=filePass;type=toWin") + network;
    QTest::newRow("lower, files chosen") << toPhone << true << info << address
                                         << page + QStringLiteral("?from=filePass;type=toPhone") + network;
    QTest::newRow("lower, no files chosen") << toPhone << false << info << address << page;
    // One entry instead of two stands for a missing password; half the data must not give half a
    // network part.
    QTest::newRow("no hotspot data") << toWin << true << QStringList{QStringLiteral("教室")} << address << page;
    QTest::newRow("no hotspot address") << toWin << true << info << QStringList{QStringLiteral("72:CD:0D:AA:BB:CD")}
                                        << page;
    QTest::newRow("nothing known") << toPhone << true << QStringList() << QStringList() << page;
    // Nothing is URL-encoded: blanks, "&" and "+" of the name go in as their Base64.
    QTest::newRow("name with blanks and signs")
        << toWin << false << QStringList{QStringLiteral("a b&c+"), QStringLiteral("p@ss")} << address
        << page + QStringLiteral("?from=filePass;type=toWin;ssid=YSBiJmMr;password=cEBzcw==;ip=192.168.137.1;"
                                 "mac=00:E0:4C:68:01:23");
}

void TestFastPassRules::pairingText()
{
    QFETCH(int, direction);
    QFETCH(bool, filesChosen);
    QFETCH(QStringList, info);
    QFETCH(QStringList, address);
    QFETCH(QString, expected);
    QCOMPARE(qrText(QStringLiteral("https://edu.test"), Direction(direction), filesChosen, info, address,
                    QStringLiteral("00:E0:4C:68:01:23")),
             expected);
}

void TestFastPassRules::receiveFolder_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("phoneNum");
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << "张三" << "13800000000" << "张三_13800000000";
    // Slashes become underscores while dots beside other characters stay; "_1" is the joiner and
    // the number.
    QTest::newRow("climbing name") << "../../x" << "1" << ".._.._x_1";
    // A part made only of dots has each replaced: two, the joiner and one more give four
    // underscores.
    QTest::newRow("dots only") << ".." << "." << "____";
    QTest::newRow("separators of both kinds") << "a/b" << "c\\d" << "a_b_c_d";
    QTest::newRow("empty") << "" << "" << "_";
    QTest::newRow("control character") << QStringLiteral("a\nb") << "1" << "a_b_1";
}

void TestFastPassRules::receiveFolder()
{
    QFETCH(QString, userName);
    QFETCH(QString, phoneNum);
    QFETCH(QString, folder);
    // Single-digit month, hour, minute and second show that the folder name pads them with zeros.
    const QDateTime t(QDate(2024, 3, 28), QTime(9, 5, 7));
    // The qualifier is needed: inside this class the plain name finds the test slot, which hides
    // the function.
    const QString path = FastPassRules::receiveFolder(QStringLiteral("/data/禾朗学堂/"), userName, phoneNum, t);
    QCOMPARE(path, QStringLiteral("/data/禾朗学堂/") + folder + QStringLiteral("/2024-03-28-09-05-07"));
    // Two components below the root whatever the phone sent.
    QCOMPARE(QDir::cleanPath(path).count(QLatin1Char('/')), 4);
}

void TestFastPassRules::listPages_data()
{
    QTest::addColumn<bool>("rows");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QPoint>("current");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QSize>("page");
    QTest::addColumn<int>("buttonsX");
    // 1920 x 1080: ratios 0.5 and 0.5294; every product truncated.
    QTest::newRow("empty keeps its place") << false << QSize(1920, 1080) << QPoint(300, 40) << false
                                           << QRect(300, 40, 610, 963) << QSize(600, 952) << 600 - 70;
    // The width is 2620 * 0.5 = 1310 and the height 1820 * 0.5294 = 963.5, cut to 963. Centring
    // gives x = (1920 - 1310) / 2 = 305 and y = (1080 - 963) / 2 = 58, whatever the current
    // position.
    QTest::newRow("rows widen and centre") << true << QSize(1920, 1080) << QPoint(300, 40) << true
                                           << QRect(305, 58, 1310, 963) << QSize(1300, 952) << 1300 - 70;
    // Both ratios are 1 here, so the unscaled sizes show directly.
    QTest::newRow("design canvas") << true << QSize(3840, 2040) << QPoint(0, 0) << true
                                   << QRect(610, 110, 2620, 1820) << QSize(2600, 1800) << 2600 - 70;
}

void TestFastPassRules::listPages()
{
    QFETCH(bool, rows);
    QFETCH(QSize, screen);
    QFETCH(QPoint, current);
    QFETCH(bool, visible);
    QFETCH(QRect, window);
    QFETCH(QSize, page);
    QFETCH(int, buttonsX);
    // The 70 is the width subtracted from the page width to get buttonsX, so the buttons end at
    // the page's right edge; it is not scaled by the ratios.
    const PageLayout l = listPageLayout(rows, DesignCanvas::ratiosFor(screen), screen, current, 70);
    QCOMPARE(l.pagesVisible, visible);
    QCOMPARE(QRect(l.position, l.window), window);
    QCOMPARE(l.page, page);
    QCOMPARE(l.buttonsX, buttonsX);
}

QTEST_APPLESS_MAIN(TestFastPassRules)
#include "tst_fastpassrules.moc"
