/*
 * Checks how a one-line command text such as open:5 is split into a verb, an argument and a tile
 * kind, and how a file name is taken from a path. Both tests are table driven, with inputs and
 * expected results in the _data slots. Texts that do not fit the rules must come back as None and
 * not as a half-filled command.
 */
#include "desktop/CopyDataCommand.h"

#include <QtTest>

class TestCopyDataCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void names_data();
    void names();
};

void TestCopyDataCommand::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("verb");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("kind");

    using C = CopyDataCommand;
    // Kind is -1 for each verb other than open, even when the argument is a number, as here.
    QTest::newRow("show") << "ShowNormal:0" << int(C::ShowNormal) << "0" << -1;
    QTest::newRow("start") << "start:com.a" << int(C::Start) << "com.a" << -1;
    QTest::newRow("open cloud") << "open:5" << int(C::Open) << "5" << 5;
    QTest::newRow("open resource") << "open:6" << int(C::Open) << "6" << 6;
    QTest::newRow("open last kind") << "open:21" << int(C::Open) << "21" << 21;
    QTest::newRow("open dir") << "openadir:/sdcard/DCIM" << int(C::OpenADir) << "/sdcard/DCIM" << -1;
    QTest::newRow("open file") << "openafile:/sdcard/a.txt" << int(C::OpenAFile) << "/sdcard/a.txt" << -1;
    // The argument of openafile ends at the next colon, so /sdcard/a:b.txt becomes /sdcard/a.
    QTest::newRow("android path cut at a colon")
        << "openafile:/sdcard/a:b.txt" << int(C::OpenAFile) << "/sdcard/a" << -1;
    // After C++ escaping the input is C:\a\b.txt. For send and install everything behind the first
    // colon belongs to the path, so drive letters survive, and backslashes turn into slashes.
    QTest::newRow("send windows path") << "send:C:\\a\\b.txt" << int(C::Send) << "C:/a/b.txt" << -1;
    QTest::newRow("send keeps later verbs")
        << "send:/home/t/send:x/send:y.txt" << int(C::Send) << "/home/t/send:x/send:y.txt" << -1;
    QTest::newRow("send plain path") << "send:/home/t/课件.pptx" << int(C::Send) << "/home/t/课件.pptx" << -1;
    QTest::newRow("install") << "install:D:\\apk\\install:x.apk" << int(C::Install) << "D:/apk/install:x.apk" << -1;

    QTest::newRow("no colon") << "start" << int(C::None) << "" << -1;
    QTest::newRow("empty") << "" << int(C::None) << "" << -1;
    QTest::newRow("unknown verb") << "foo:1" << int(C::None) << "" << -1;
    QTest::newRow("verb case matters") << "Start:com.a" << int(C::None) << "" << -1;
    QTest::newRow("verb with blank") << " start:com.a" << int(C::None) << "" << -1;
    QTest::newRow("open not a number") << "open:five" << int(C::None) << "" << -1;
    // Valid kinds run from 0 to 21, so 21 is accepted above, while 22 and -1 are refused.
    QTest::newRow("open kind too big") << "open:22" << int(C::None) << "" << -1;
    QTest::newRow("open negative kind") << "open:-1" << int(C::None) << "" << -1;
    QTest::newRow("start without package") << "start:" << int(C::None) << "" << -1;
    QTest::newRow("send without path") << "send:" << int(C::None) << "" << -1;
    QTest::newRow("install without path") << "install:" << int(C::None) << "" << -1;
}

void TestCopyDataCommand::parse()
{
    QFETCH(QString, text);
    QFETCH(int, verb);
    QFETCH(QString, argument);
    QFETCH(int, kind);
    const CopyDataCommand c = CopyDataCommand::parse(text);
    QCOMPARE(int(c.verb), verb);
    // For None only the verb and the kind are fixed; the argument is left open.
    if (c.verb != CopyDataCommand::None)
        QCOMPARE(c.argument, argument);
    QCOMPARE(c.kind, kind);
}

void TestCopyDataCommand::names_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("windows path") << "C:/a/b.txt"
                                  << "b.txt";
    QTest::newRow("linux path") << "/home/t/课件.pptx"
                                << "课件.pptx";
    QTest::newRow("bare name") << "notes.txt"
                               << "notes.txt";
    // The name is what follows the last slash, so a path ending in one has an empty name.
    QTest::newRow("folder") << "/home/t/docs/"
                            << "";
}

void TestCopyDataCommand::names()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(CopyDataCommand::nameOf(path), name);
}

// Runs without an application object, so parse and nameOf must not come to depend on one.
QTEST_APPLESS_MAIN(TestCopyDataCommand)
#include "tst_copydatacommand.moc"
