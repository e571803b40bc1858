/*
 * Table-driven checks of the TransferRules functions, which get plain numbers, strings and lists,
 * so no server or file takes part. The _data slots fill tables, and Qt Test runs the slot of the
 * same name once for each row, where QFETCH reads the columns by name and type. The slots share no
 * state and can run in any order. Only parts() carries a value from one call to the next: it walks
 * through a whole file by adding up the lengths it got.
 */
#include "cloud/DownloadState.h"
#include "cloud/TransferRules.h"

#include <QtTest>

using namespace TransferRules;
// addColumn and QFETCH need a meta type for the enum. The macro has to stand at global scope, with
// the qualified name, before the first use in reply_data().
Q_DECLARE_METATYPE(TransferRules::ReplyAction)

class TestTransferRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resume_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<qint64>("tmpSize");
        QTest::addColumn<bool>("range");
        QTest::addColumn<qint64>("position");
        QTest::newRow("in step") << qint64(4096) << qint64(4096) << true << qint64(4096);
        // With a range, the smaller of the two sizes wins: 4096 against 9000 gives 4096, whichever
        // side is short.
        QTest::newRow("tmp longer than stored") << qint64(4096) << qint64(9000) << true << qint64(4096);
        QTest::newRow("tmp shorter than stored") << qint64(9000) << qint64(4096) << true << qint64(4096);
        QTest::newRow("tmp missing") << qint64(9000) << qint64(0) << true << qint64(0);
        // Without a range the body starts at byte 0, so even 4096 agreeing bytes count for
        // nothing.
        QTest::newRow("no range sent restarts") << qint64(4096) << qint64(4096) << false << qint64(0);
    }
    void resume()
    {
        QFETCH(qint64, stored);
        QFETCH(qint64, tmpSize);
        QFETCH(bool, range);
        QFETCH(qint64, position);
        QCOMPARE(resumePosition(stored, tmpSize, range), position);
    }

    void reply_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("tmpSize");
        QTest::addColumn<ReplyAction>("action");
        // Content-Range counts from 0 and includes the last byte, so 4096-9999/10000 is the
        // missing 5904 bytes. Append needs the start to equal position and the total to equal
        // size.
        QTest::newRow("206 at position") << 206 << QByteArray("bytes 4096-9999/10000") << qint64(4096) << qint64(10000) << qint64(4096) << ReplyAction::Append;
        // Appending here would write the first 4096 bytes a second time.
        QTest::newRow("206 elsewhere") << 206 << QByteArray("bytes 0-9999/10000") << qint64(4096) << qint64(10000) << qint64(4096) << ReplyAction::Fail;
        QTest::newRow("206 other total") << 206 << QByteArray("bytes 4096-9999/20000") << qint64(4096) << qint64(10000) << qint64(4096) << ReplyAction::Fail;
        QTest::newRow("206 no header") << 206 << QByteArray() << qint64(0) << qint64(10000) << qint64(0) << ReplyAction::Fail;
        // A 200 carries the whole file. Added behind 4096 bytes it would give 14096, so the
        // transfer restarts.
        QTest::newRow("200 for a range") << 200 << QByteArray() << qint64(4096) << qint64(10000) << qint64(4096) << ReplyAction::Restart;
        QTest::newRow("416 complete") << 416 << QByteArray("bytes */10000") << qint64(10000) << qint64(10000) << qint64(10000) << ReplyAction::Complete;
        QTest::newRow("416 incomplete") << 416 << QByteArray("bytes */10000") << qint64(4096) << qint64(10000) << qint64(4096) << ReplyAction::Fail;
        // Three zeros agree with each other, but an unknown size must not pass as a complete file.
        QTest::newRow("416 size unknown") << 416 << QByteArray() << qint64(0) << qint64(0) << qint64(0) << ReplyAction::Fail;
        QTest::newRow("redirect") << 302 << QByteArray() << qint64(0) << qint64(10000) << qint64(0) << ReplyAction::Fail;
        QTest::newRow("not found") << 404 << QByteArray() << qint64(0) << qint64(10000) << qint64(0) << ReplyAction::Fail;
    }
    void reply()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentRange);
        QFETCH(qint64, position);
        QFETCH(qint64, size);
        QFETCH(qint64, tmpSize);
        QFETCH(ReplyAction, action);
        QCOMPARE(classifyReply(status, contentRange, position, size, tmpSize), action);
    }

    void uniqueName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("result");
        QTest::newRow("free") << "a.txt" << QStringList{"b.txt"} << "a.txt";
        QTest::newRow("taken") << "a.txt" << QStringList{"a.txt"} << "a(1).txt";
        QTest::newRow("two taken") << "report.pdf" << QStringList{"report.pdf", "report(1).pdf"} << "report(2).pdf";
        QTest::newRow("no suffix") << "a" << QStringList{"a"} << "a(1)";
        // The counter goes in front of the last dot only.
        QTest::newRow("double suffix") << "x.tar.gz" << QStringList{"x.tar.gz"} << "x.tar(1).gz";
        // Builds 200 names, the plain one and numbers 1 to 199. The search ends at 199 and returns
        // that name although it is taken, so callers can't rely on a free name there.
        QStringList all{"n.bin"};
        for (int i = 1; i <= 199; ++i)
            all << QStringLiteral("n(%1).bin").arg(i);
        QTest::newRow("all taken") << "n.bin" << all << "n(199).bin";
    }
    void uniqueName()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, result);
        QCOMPARE(uniqueFileName(name, taken), result);
    }

    void parts_data()
    {
        QTest::addColumn<qint64>("fileSize");
        QTest::addColumn<QList<qint64>>("lengths");
        // Two full parts of 2048000 leave 904000.
        QTest::newRow("5000000") << qint64(5000000) << QList<qint64>{2048000, 2048000, 904000};
        QTest::newRow("exact multiple") << qint64(4096000) << QList<qint64>{2048000, 2048000};
        QTest::newRow("one byte") << qint64(1) << QList<qint64>{1};
        // An empty file still makes one part, of length 0.
        QTest::newRow("empty") << qint64(0) << QList<qint64>{0};
    }
    void parts()
    {
        QFETCH(qint64, fileSize);
        QFETCH(QList<qint64>, lengths);
        QCOMPARE(partCount(fileSize), qint64(lengths.size()));
        qint64 processed = 0;
        for (int i = 0; i < lengths.size(); ++i) {
            // Part numbers start at 1: 0 bytes processed is part 1, 2048000 is part 2.
            QCOMPARE(partNumber(processed), qint64(i + 1));
            QCOMPARE(partLength(fileSize, processed), lengths.at(i));
            processed += lengths.at(i);
        }
        QCOMPARE(processed, fileSize);
    }

    void speedAndWords()
    {
        // The factor is 1024, not 1000: 2048000 * 1024 / 1000 = 2097152.
        QCOMPARE(speed(2048000, 1000), qint64(2097152));
        QCOMPARE(speed(100, 0), qint64(102400)); // under 1 ms counts as 1 ms
        // The index in this list is the state's number, so the order matters.
        const QStringList words{"wait", "processing", "stop", "cancel", "success", "fail"};
        for (int i = 0; i < words.size(); ++i)
            QCOMPARE(stateWord(i), words.at(i));
        QCOMPARE(stateWord(6), QString());
        QCOMPARE(stateWord(-1), QString());
    }

    void headerName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("clean");
        QTest::newRow("plain") << "Lesson 1.pptx" << "Lesson 1.pptx";
        // CR and LF are dropped, not replaced, so the name can't begin a header line of its own.
        QTest::newRow("line break") << "a\r\nContent-Type: x.pptx" << "aContent-Type: x.pptx";
        QTest::newRow("quote") << "say \"hi\".pdf" << "say hi.pdf";
        QTest::newRow("chinese") << QStringLiteral("课件.pptx") << QStringLiteral("课件.pptx");
    }
    void headerName()
    {
        QFETCH(QString, name);
        QFETCH(QString, clean);
        QCOMPARE(headerFileName(name), clean);
    }

    void startNext_data()
    {
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<int>("index");
        // Position decides, not the kind of state: Fail at 1 comes before Wait at 2.
        QTest::newRow("fail before wait") << QList<int>{Processing, Fail, Wait} << 1;
        QTest::newRow("wait only") << QList<int>{Stop, Processing, Wait} << 2;
        QTest::newRow("none") << QList<int>{Stop, Processing, Success, Cancel} << -1;
    }
    void startNext()
    {
        QFETCH(QList<int>, states);
        QFETCH(int, index);
        QCOMPARE(firstStartable(states), index);
    }
};

QTEST_GUILESS_MAIN(TestTransferRules)
#include "tst_transferrules.moc"
