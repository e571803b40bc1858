/*
 * Checks the bytes of item headers and the parser that turns a byte stream back into events. A
 * header is four hex digits of total length followed by :name:size:type:, and a file's content
 * follows its header directly. The header tests compare packed bytes with fixed ones and with the
 * simulator's own writer, then probe the length limit, the reading of the digits and the name
 * check. The last test packs a whole stream, feeds it to the parser in pieces of several sizes and
 * expects the same events each time.
 */
#include "messaging/TcpFrameHeader.h"
#include "sim/board/BoardTcp.h"

#include <QTest>

namespace {
// Byte i is (i * 131 + 7) mod 256, so the content starts 7, 138, 13. As 131 is odd, 256 bytes in a
// row hold each value once, among them colons and hex digits that a parser could mistake for a
// header.
QByteArray patternBytes(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 131 + 7) & 0xff);
    return b;
}
} // namespace

// The header codec and the stream parser, without sockets.
class TcpFrameTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void header_data();
    void header();
    void headerTooLong_data();
    void headerTooLong();
    void headerLength_data();
    void headerLength();
    void itemNames_data();
    void itemNames();
    void parserInPieces_data();
    void parserInPieces();
};

void TcpFrameTest::header_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qulonglong>("size");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("bytes");
    // The length counts its own four digits: 4 + 13 for ":a.txt:1f4:1:" makes 17, hex 11. The size
    // is hex too, 500 being 1f4.
    QTest::newRow("file") << "a.txt" << 500ull << 1 << QByteArray("0011:a.txt:1f4:1:");
    QTest::newRow("end") << "." << 0ull << 3 << QByteArray("000b:.:0:3:");
    // The length counts encoded bytes, not characters: two characters take four bytes in GBK, so 4
    // + 1 + 4 + 5 makes 14, hex 0e.
    QTest::newRow("gbk folder") << QStringLiteral("课件") << 0ull << 2
                                << QByteArray::fromHex("30303065" "3abfcebcfe3a303a323a");
    // 0x80000000 is one more than a signed 32-bit integer holds, so the size has to be carried in
    // 64 bits.
    QTest::newRow("64-bit size") << "big" << 0x80000000ull << 1 << QByteArray("0014:big:80000000:1:");
}

void TcpFrameTest::header()
{
    QFETCH(QString, name);
    QFETCH(qulonglong, size);
    QFETCH(int, type);
    QFETCH(QByteArray, bytes);
    QCOMPARE(TcpFrameHeader::pack(name, size, type), bytes);
    // The simulator writes the same bytes with its own code.
    QCOMPARE(BoardTcp::header(name, qint64(size), type), bytes);
}

// Four hex digits say at most 0xffff: a longer header is refused, not written with a fifth.
void TcpFrameTest::headerTooLong_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("written");
    // ":" name ":0:1:" and the four digits: 10 bytes besides the name
    QTest::newRow("longest that fits") << QString(0xffff - 10, QLatin1Char('a')) << true;
    QTest::newRow("one byte over") << QString(0xffff - 9, QLatin1Char('a')) << false;
    QTest::newRow("70,000 characters") << QString(70000, QLatin1Char('a')) << false;
    // These are 32763 characters but 65526 bytes in GBK, so the total is 65536. Counting
    // characters would wrongly let the name through.
    QTest::newRow("two-byte characters over") << QString((0xffff - 9) / 2, QChar(0x8bfe)) << false;
}

void TcpFrameTest::headerTooLong()
{
    QFETCH(QString, name);
    QFETCH(bool, written);
    const QByteArray bytes = TcpFrameHeader::pack(name, 0, TcpFrameHeader::File);
    // Refusal shows as an empty array, so a caller has to test for it before writing.
    QCOMPARE(!bytes.isEmpty(), written);
    if (written) {
        QCOMPARE(bytes.left(4), QByteArray("ffff"));
        QCOMPARE(bytes.size(), 0xffff);
        QCOMPARE(TcpFrameHeader::parseLength(bytes.left(4)), bytes.size());
    }
}

void TcpFrameTest::headerLength_data()
{
    QTest::addColumn<QByteArray>("four");
    QTest::addColumn<int>("value");
    QTest::newRow("lower") << QByteArray("00ff") << 255;
    QTest::newRow("upper") << QByteArray("00FF") << 255;
    QTest::newRow("zero") << QByteArray("0000") << 0;
    QTest::newRow("not hex") << QByteArray("zzzz") << 0;
    // The z adds nothing and the digits after it still count, giving 0x1a, or 26.
    QTest::newRow("mixed") << QByteArray("0z1a") << 0x001a;
    // With fewer than four bytes the result is 0, even if those present are hex digits.
    QTest::newRow("short") << QByteArray("01") << 0;
}

void TcpFrameTest::headerLength()
{
    QFETCH(QByteArray, four);
    QFETCH(int, value);
    QCOMPARE(TcpFrameHeader::parseLength(four), value);
}

void TcpFrameTest::itemNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << "a.txt" << true;
    QTest::newRow("chinese") << QStringLiteral("讲义 1.pptx") << true;
    QTest::newRow("dots inside") << "a..b" << true;
    QTest::newRow("parent") << ".." << false;
    QTest::newRow("self") << "." << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("climbs") << "../e" << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("backslash") << "x\\y" << false;
    // The colon is also the separator inside a header, so a name that holds one would shift the
    // fields after it.
    QTest::newRow("drive") << "C:x" << false;
    QTest::newRow("nul") << QString::fromUtf16(u"a\u0000b", 3) << false;
    QTest::newRow("control") << "a\nb" << false;
}

void TcpFrameTest::itemNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(TcpFrameHeader::isSafeName(name), safe);
}

void TcpFrameTest::parserInPieces_data()
{
    QTest::addColumn<int>("piece");
    QTest::newRow("one byte") << 1;
    QTest::newRow("three bytes") << 3;
    QTest::newRow("all at once") << 100000;
}

void TcpFrameTest::parserInPieces()
{
    QFETCH(int, piece);
    const QByteArray body = patternBytes(600);
    // The stream holds a folder, a status group of value 0, a file with content, an empty file and
    // the end item.
    const QByteArray stream = TcpFrameHeader::pack(QStringLiteral("目录"), 0, 2) + "0000"
                              + TcpFrameHeader::pack("a.txt", 600, 1) + body + TcpFrameHeader::pack("e", 0, 1)
                              + TcpFrameHeader::pack(".", 0, 3);
    TcpFrameParser p;
    QStringList seen;
    QByteArray content;
    TcpFrameEvent ev;
    for (int i = 0; i < stream.size(); i += piece) {
        p.append(stream.mid(i, piece));
        // One append can complete several events or none, so next is called until it returns
        // false; what is incomplete waits for the next piece.
        while (p.next(ev)) {
            if (ev.kind == TcpFrameEvent::Body) {
                content += ev.data;
                // Content may arrive in many Body events. Only the final one has last set, so
                // "body" is noted once whatever the piece size.
                if (ev.last)
                    seen << QStringLiteral("body");
            } else if (ev.kind == TcpFrameEvent::Item) {
                seen << QStringLiteral("%1:%2:%3").arg(ev.type).arg(ev.name).arg(ev.size);
            } else {
                seen << QStringLiteral("text:") + ev.text;
            }
        }
    }
    // The empty file e yields its Item event and no Body event, so code that finishes files on
    // last must treat size 0 separately.
    QCOMPARE(seen, QStringList({QStringLiteral("2:目录:0"), "text:0000", "1:a.txt:600", "body", "1:e:0", "3:.:0"}));
    QCOMPARE(content, body);
    QVERIFY(!p.failed());
}

QTEST_GUILESS_MAIN(TcpFrameTest)
#include "tst_tcpframe.moc"
