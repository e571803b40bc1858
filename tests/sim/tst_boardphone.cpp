// lumora-board's phone mode against a PC side written here: what it publishes, what it streams
// and what it takes, byte for byte, so the stand-in speaks the fast-pass formats the PC expects.
#include "login/ui/QrCodeWidget.h"
#include "support/LinkFixture.h"
#include "support/MosquittoFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <memory>

namespace
{
const QString W = QStringLiteral("00:E0:4C:68:01:23");
const QString P = QStringLiteral("AA:BB:CC:DD:EE:07");
// The phone publishes its requests under the PC's MAC and takes answers under its own. The tests
// therefore read kPcTopic and publish to kPhoneTopic.
const QString kPcTopic = QStringLiteral("/edu/dsf/filepass/") + W;
const QString kPhoneTopic = QStringLiteral("/edu/dsf/filepass/") + P;

// An item header of the stream: length in four hex digits, then ":name:size:type:" in GBK.
QByteArray header(const QString &name, qint64 size, int type)
{
    // The length counts GBK bytes, not characters, and includes its own four digits. The end item
    // ":.:0:3:" is 7 bytes, so 7 + 4 = 11 gives "000b:.:0:3:". For 课件.pptx with 200000 bytes the
    // text is ":课件.pptx:30d40:1:", 19 bytes in GBK, and the prefix is "0017".
    const QByteArray text = QTextCodec::codecForName("GBK")->fromUnicode(
        QLatin1Char(':') + name + QLatin1Char(':') + QString::number(size, 16) + QLatin1Char(':') +
        QString::number(type) + QLatin1Char(':'));
    return QByteArray::number(text.size() + 4, 16).rightJustified(4, '0') + text;
}

QByteArray readAll(const QString &path)
{
    // A file that can't be opened reads as empty, so a missing file shows up as a mismatch when
    // content is expected.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestBoardPhone : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pairingTexts_data();
    void pairingTexts();
    void scansAPicture();
    void sendsToThePc();
    void takesFromThePc();
    void cancels();

private:
    QJsonObject lastData(const QString &action);
    // The phone's stream reached the PC (the wait for lines may already have taken it in).
    bool connected() { return pc.hasPendingConnections() || pc.waitForNewConnection(15000); }
    // A line from now on, or from line `from`.
    bool waitLine(const QString &prefix, int from = -1)
    {
        // A negative `from` becomes index 0, so a line printed before the call can match as well.
        // Tests that expect a prefix seen earlier take lines().size() before their command and
        // pass it here.
        return phone->waitLine([&](const QString &l) { return l.startsWith(prefix); }, 15000,
                               from < 0 ? 0 : from);
    }
    QString pairing(const QString &type) const
    {
        // Both values go in with one arg() call. The pairing rows expect the ssid field to be read
        // back as 教室, so the board has to decode it.
        return QStringLiteral("https://127.0.0.1:1/hmteacher/#/download/mobile?from=filePass;type=%1;ssid=5pWZ5a6k;"
                              "password=cEBzcw==;ip=127.0.0.1;mac=%2")
            .arg(type, W);
    }

    // Members are destroyed in reverse order: the phone goes first, then the watch, the PC's
    // server and the broker, and last the folder they work in. Keep the phone below what it uses.
    QTemporaryDir tmp;
    QString storage;
    MosquittoFixture broker;
    QTcpServer pc;
    std::unique_ptr<MqttWatch> watch;
    std::unique_ptr<BoardFixture> phone;
};

void TestBoardPhone::initTestCase()
{
    QVERIFY(tmp.isValid());
    QVERIFY(broker.start());
    // Port 0 lets the system pick a free port, which the phone is given through --tcp-port below.
    // The server must listen before that number can be read.
    QVERIFY(pc.listen(QHostAddress::LocalHost, 0));
    storage = tmp.filePath(QStringLiteral("phone"));
    writeFile(storage + QStringLiteral("/课件.pptx"), patternBytes(200000, 1));
    // An empty file makes the send test cover an item that has a header and no bytes.
    writeFile(storage + QStringLiteral("/空.txt"), QByteArray());
    watch = std::make_unique<MqttWatch>(broker, QStringLiteral("/edu/dsf/filepass/#"));
    // The subscription has to stand before the phone starts, because a broker does not hand
    // ordinary messages to those who subscribe later.
    QVERIFY(watch->ready());
    phone = std::make_unique<BoardFixture>(
        broker, storage,
        QStringList{QStringLiteral("--phone"), QStringLiteral("--phone-mac"), P, QStringLiteral("--phone-user"),
                    QStringLiteral("李四"), QStringLiteral("--phone-num"), QStringLiteral("13900000000"),
                    QStringLiteral("--tcp-port"), QString::number(pc.serverPort())});
    QVERIFY(waitLine(QStringLiteral("READY")));
    QVERIFY(phone->send(QStringLiteral("phone pair ") + pairing(QStringLiteral("toWin"))));
    QVERIFY(phone->waitConnected());
}

QJsonObject TestBoardPhone::lastData(const QString &action)
{
    QJsonObject found;
    // The loop runs on after a match, so the newest message of that action wins. A payload that is
    // not a JSON object parses to an empty one and is passed over.
    for (const WatchedMessage &m : watch->on(kPcTopic)) {
        const QJsonObject e = QJsonDocument::fromJson(m.payload).object();
        if (e.value(QStringLiteral("type")).toString() == QLatin1String("fastpass") &&
            e.value(QStringLiteral("action")).toString() == action)
            found = e.value(QStringLiteral("data")).toObject();
    }
    // With no match this is an empty object, which lets callers poll with isEmpty() or with
    // toInt(), which then gives 0.
    return found;
}

void TestBoardPhone::pairingTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("upper code") << pairing(QStringLiteral("toWin"))
                                << QStringLiteral("PAIRED toWin ip=127.0.0.1 mac=%1 ssid=教室").arg(W);
    QTest::newRow("lower code") << pairing(QStringLiteral("toPhone"))
                                << QStringLiteral("PAIRED toPhone ip=127.0.0.1 mac=%1 ssid=教室").arg(W);
    // The right page without the pairing fields is no pairing, and the answer repeats the whole
    // text.
    QTest::newRow("bare page address") << QStringLiteral("https://127.0.0.1:1/hmteacher/#/download/mobile")
                                       << QStringLiteral("UNPAIRED https://127.0.0.1:1/hmteacher/#/download/mobile");
    QTest::newRow("no MAC") << QStringLiteral("https://x/?from=filePass;type=toWin;ssid=YQ==;ip=127.0.0.1")
                            << QStringLiteral("UNPAIRED https://x/?from=filePass;type=toWin;ssid=YQ==;ip=127.0.0.1");
}

void TestBoardPhone::pairingTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    // Earlier rows left PAIRED and UNPAIRED lines behind. Counting before the command keeps them
    // from answering for this row.
    const int from = phone->lines().size();
    QVERIFY(phone->send(QStringLiteral("phone pair ") + text));
    QString said;
    // Either outcome ends the wait, so a wrong one fails in the comparison with its text shown and
    // not as a timeout.
    QVERIFY(phone->waitLine(
        [&](const QString &l) {
            said = l;
            return l.startsWith(QLatin1String("PAIRED ")) || l.startsWith(QLatin1String("UNPAIRED "));
        },
        15000, from));
    QCOMPARE(said, line);
}

void TestBoardPhone::scansAPicture()
{
    QrCodeWidget code;
    code.resize(400, 400);
    code.setQrStr(pairing(QStringLiteral("toPhone")));
    QImage image(480, 480, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The 400-pixel code lands at (40, 40) in a 480-pixel image, which leaves a white margin of 40
    // pixels on each side. DrawChildren alone leaves out the widget's window background, so the
    // white fill stays.
    code.render(&image, QPoint(40, 40), QRegion(), QWidget::DrawChildren);
    const QString path = tmp.filePath(QStringLiteral("code.png"));
    QVERIFY(image.save(path));
    int from = phone->lines().size();
    QVERIFY(phone->send(QStringLiteral("phone scan ") + path));
    QVERIFY(waitLine(QStringLiteral("PAIRED toPhone ip=127.0.0.1"), from));
    QImage blank(100, 100, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QVERIFY(blank.save(tmp.filePath(QStringLiteral("blank.png"))));
    from = phone->lines().size();
    QVERIFY(phone->send(QStringLiteral("phone scan ") + tmp.filePath(QStringLiteral("blank.png"))));
    // sendsToThePc runs next and still expects its request on the PC's topic, so a failed scan
    // must not undo the pairing made above.
    QVERIFY(waitLine(QStringLiteral("UNPAIRED no code found"), from));
}

// phone2win carries the four fields with their types; after the answer the phone connects and
// sends each file's header and bytes, then the end item.
void TestBoardPhone::sendsToThePc()
{
    QVERIFY(phone->send(QStringLiteral("phone send 1711600000123 课件.pptx 空.txt")));
    QVERIFY(watch->waitFor(kPcTopic));
    const QJsonObject request = lastData(QStringLiteral("phone2win"));
    // The task id is larger than 32 bits, hence the LL literal. Comparing whole objects also fails
    // on an extra field or on a number sent as text.
    QCOMPARE(request, (QJsonObject{{QStringLiteral("taskId"), 1711600000123LL},
                                   {QStringLiteral("phoneMac"), P},
                                   {QStringLiteral("userName"), QStringLiteral("李四")},
                                   {QStringLiteral("phoneNum"), QStringLiteral("13900000000")}}));
    QVERIFY(request.value(QStringLiteral("taskId")).isDouble());
    // An answer for another task, or of the other kind, starts nothing.
    QVERIFY(broker.publish(kPhoneTopic, R"({"type":"fastpass","action":"answer","data":{"answerType":1,"taskId":1711600000123}})"));
    QVERIFY(broker.publish(kPhoneTopic, R"({"type":"fastpass","action":"answer","data":{"answerType":0,"taskId":5}})"));
    QVERIFY(broker.publish(kPhoneTopic, R"({"type":"fastpass","action":"answer","data":{"answerType":0,"taskId":1711600000123}})"));
    QVERIFY(waitLine(QStringLiteral("ANSWER 0 1711600000123")));
    QVERIFY(connected());
    std::unique_ptr<QTcpSocket> s(pc.nextPendingConnection());
    // The two answers that don't fit went out first. Had one of them started a transfer too, a
    // second connection could be waiting here.
    QVERIFY(!pc.hasPendingConnections());
    // The items follow each other with no separator. The empty file adds just its header, and the
    // end item is named ".", with size 0 and type 3.
    const QByteArray expected = header(QStringLiteral("课件.pptx"), 200000, 1) +
                                readAll(storage + QStringLiteral("/课件.pptx")) + header(QStringLiteral("空.txt"), 0, 1) +
                                header(QStringLiteral("."), 0, 3);
    // Some of it may have come in while the lines were awaited.
    QByteArray got = s->readAll();
    // Data arrives in pieces, so reading goes on until the expected length is reached or 15
    // seconds pass with nothing new.
    while (got.size() < expected.size() && s->waitForReadyRead(15000))
        got += s->readAll();
    QCOMPARE(got.size(), expected.size());
    QVERIFY(got == expected);
    s->close(); // the PC ends the connection after the end item
    QVERIFY(waitLine(QStringLiteral("SEND 1711600000123 done bytes=")));
}

// win2phone, then on answer 1 the phone takes what the PC sends into its folder and closes.
void TestBoardPhone::takesFromThePc()
{
    QVERIFY(phone->send(QStringLiteral("phone take 77 got")));
    // The request may not have reached the watch yet, so this polls; until then the missing taskId
    // reads as 0.
    QTRY_VERIFY(lastData(QStringLiteral("win2phone")).value(QStringLiteral("taskId")).toInt() == 77);
    // Answer 1 accepts a take, where sending needed answer 0.
    QVERIFY(broker.publish(kPhoneTopic, R"({"type":"fastpass","action":"answer","data":{"answerType":1,"taskId":77}})"));
    QVERIFY(connected());
    std::unique_ptr<QTcpSocket> s(pc.nextPendingConnection());
    const QByteArray content = patternBytes(70000, 9);
    // write() queues the bytes, and the wait below is what gets them sent. The size field for
    // 70000 bytes is "11170" in hex.
    s->write(header(QStringLiteral("作业.docx"), content.size(), 1) + content + header(QStringLiteral("."), 0, 3));
    QVERIFY(s->waitForDisconnected(15000)); // the phone closes once the list is complete
    QVERIFY(waitLine(QStringLiteral("TAKE 77 received")));
    // The folder named in the command is made inside the phone's storage, and the GBK name must
    // come out as the same Unicode file name.
    QCOMPARE(readAll(storage + QStringLiteral("/got/作业.docx")), content);
}

// The phone's cancel names the task and file position; the PC's cancel (lower-case "taskid") is
// reported.
void TestBoardPhone::cancels()
{
    QVERIFY(phone->send(QStringLiteral("phone cancel 1711600000123 1")));
    // The task was finished in sendsToThePc, yet a cancel for it is still published.
    QTRY_VERIFY(!lastData(QStringLiteral("cancelPass")).isEmpty());
    const QJsonObject c = lastData(QStringLiteral("cancelPass"));
    QCOMPARE(c, (QJsonObject{{QStringLiteral("taskId"), 1711600000123LL}, {QStringLiteral("filePosition"), 1}}));
    QVERIFY(broker.publish(kPhoneTopic,
                           R"({"type":"fastpass","action":"cancelPass","data":{"filePosition":2,"taskid":1711600000124}})"));
    // The report gives the task first and the position second, the reverse of their order in the
    // message.
    QVERIFY(waitLine(QStringLiteral("CANCELLED 1711600000124 2")));
    // A task id that is not a number makes send() return false.
    QVERIFY(!phone->send(QStringLiteral("phone cancel x 1")));
}

// scansAPicture draws a QWidget, which needs the full QApplication that this macro creates.
QTEST_MAIN(TestBoardPhone)
#include "tst_boardphone.moc"
