// Requests with a streamed body and the kept connection a chain of upload parts shares, against
// a scripted HTTP server on loopback that counts its connections and keeps every request as sent.

#include "cloud/TransferReply.h"
#include "core/AppSettings.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Twice the 10000 ms transfer timeout that initTestCase() writes, so a stalled reply can end with
// its own timeout error before run() gives up on it.
constexpr int kWaitMs = 20000;

// Answers each complete request (head and Content-Length body) with the next scripted answer;
// an answer flagged closeAfter closes the connection once written.
class ScriptServer : public QObject
{
public:
    struct Answer
    {
        QByteArray bytes;
        bool closeAfter = false;
    };

    ScriptServer()
    {
        // Port 0 lets the system pick a free port, which port() and url() then report, so two
        // servers can listen at once in one test.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                ++connections;
                // Each socket has its own buffer, as a request can arrive over several readyRead
                // signals. The assignment also clears what an earlier socket at the same address
                // may have left in the hash.
                m_buffers[s] = QByteArray();
                connect(s, &QTcpSocket::readyRead, this, [this, s] { take(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString &path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path)); }

    QList<Answer> answers;
    QList<QByteArray> requests; // head and body of each, as received
    int connections = 0;

private:
    // Adds what has come to the socket's buffer and answers as many whole requests as it now
    // holds. An incomplete one stays buffered for the next readyRead, so requests lists complete
    // requests and nothing else.
    void take(QTcpSocket *s)
    {
        QByteArray &buffer = m_buffers[s];
        buffer += s->readAll();
        for (;;) {
            const int headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            // Stays 0 when the head announces no length; the request then ends with its blank
            // line.
            qint64 length = 0;
            // Splitting at the line feed leaves a carriage return on each line, which trimmed()
            // takes off together with the space after the colon. 15 is the length of
            // "content-length:".
            for (const QByteArray &line : buffer.left(headEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            // headEnd is where the blank line's four bytes begin. With headEnd 100 and a length of
            // 20, the request is complete at 124 bytes.
            if (buffer.size() < headEnd + 4 + length)
                return;
            requests.append(buffer.left(int(headEnd + 4 + length)));
            buffer.remove(0, int(headEnd + 4 + length));
            // A request beyond the script gets a 500 at once, so an unexpected extra request shows
            // as a wrong body or status and not as a long wait.
            const Answer answer = answers.isEmpty() ? Answer{"HTTP/1.1 500 No Script\r\nContent-Length: 0\r\n\r\n"}
                                                    : answers.takeFirst();
            s->write(answer.bytes);
            if (answer.closeAfter) {
                s->flush();
                // Closes after the pending bytes are written, so the client gets the whole answer
                // first.
                s->disconnectFromHost();
                return;
            }
        }
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// HTTP/1.1 keeps a connection open unless told otherwise, so a kept one needs no header and just
// the closing form adds "Connection: close".
QByteArray jsonAnswer(const QByteArray &body, bool keepAlive = true)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
        + (keepAlive ? "" : "\r\nConnection: close") + "\r\n\r\n" + body;
}

// Runs one request to its end and returns the body it answered with.
struct Outcome
{
    int status = 0;
    TransferReply::Error error = TransferReply::NoError;
    // Counted and not just flagged, so that a signal sent twice shows up in the tests.
    int errors = 0;
    int finishes = 0;
    QByteArray body;
};

// Constructing the reply is enough to start it. The handlers are connected before the event loop
// runs again, and they use the reply as context, so deleting it before the return ends their
// references to out. The link belongs to the caller and outlives the reply, which lets the next
// run() use it again.
Outcome run(const QUrl &url, const TransferReply::Body &body, TransferLink *link)
{
    Outcome out;
    QPointer<TransferReply> reply = new TransferReply("POST", url, {{"X-Test", "1"}}, body, link);
    QObject::connect(reply, &TransferReply::readyRead, reply, [&] { out.body += reply->readAll(); });
    QObject::connect(reply, &TransferReply::errorOccurred, reply, [&](TransferReply::Error e) {
        out.error = e;
        ++out.errors;
    });
    QObject::connect(reply, &TransferReply::finished, reply, [&] {
        // Takes whatever is still unread at the end, so out.body does not depend on a last
        // readyRead.
        out.body += reply->readAll();
        ++out.finishes;
    });
    if (!QTest::qWaitFor([&] { return out.finishes > 0; }, kWaitMs))
        qWarning("the reply did not end"); // shows as 0 finishes
    QTest::qWait(50); // a second finished or error would come now
    out.status = reply->statusCode();
    delete reply;
    return out;
}

} // namespace

class TestTransferLink : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;
    // The same bytes as in m_file; the tests cut their expected bodies from here.
    QByteArray m_bytes;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString ini = m_dir.filePath(QStringLiteral("Lumora2.ini"));
        AppSettings::setSettingsFilePath(ini);
        AppSettings::writeIniValue(QStringLiteral("Cloud"), QStringLiteral("transferTimeoutMs"), QStringLiteral("10000"));
        m_file = m_dir.filePath(QStringLiteral("source.bin"));
        for (int i = 0; i < 700000; ++i)
            m_bytes.append(char(i * 7 + i / 251));
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(m_bytes);
    }

    // The body as sent: prefix, the file's run from its offset, suffix; the length announced.
    void bodyFraming_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("length");
        QTest::newRow("inside the file") << qint64(1000) << qint64(5000);
        QTest::newRow("several pieces") << qint64(3) << qint64(650000);
        QTest::newRow("no file bytes") << qint64(0) << qint64(0);
        // 600000 + 100000 is exactly the file's 700000 bytes, so the run ends with the file.
        QTest::newRow("to the last byte") << qint64(600000) << qint64(100000);
    }
    void bodyFraming()
    {
        QFETCH(qint64, offset);
        QFETCH(qint64, length);
        ScriptServer server;
        server.answers << ScriptServer::Answer{jsonAnswer("{\"code\":200}")};
        TransferReply::Body body{"--b\r\nhead\r\n\r\n", m_file, offset, length, "\r\n--b--\r\n"};
        const Outcome out = run(server.url("/part?x=1"), body, nullptr);
        QCOMPARE(out.error, TransferReply::NoError);
        QCOMPARE(out.finishes, 1);
        QCOMPARE(out.status, 200);
        QCOMPARE(out.body, QByteArray("{\"code\":200}"));
        QCOMPARE(server.requests.size(), 1);
        const QByteArray request = server.requests.first();
        const int headEnd = request.indexOf("\r\n\r\n");
        const QByteArray head = request.left(headEnd);
        // For the first row this is 13 bytes of prefix, 5000 of the file and 9 of suffix, so the
        // announced length must be 5022.
        const QByteArray expected = body.prefix + m_bytes.mid(int(offset), int(length)) + body.suffix;
        QVERIFY(head.startsWith("POST /part?x=1 HTTP/1.1\r\n"));
        QVERIFY(head.contains("\r\nContent-Length: " + QByteArray::number(expected.size())));
        QVERIFY(head.contains("\r\nX-Test: 1"));
        QVERIFY(head.contains("\r\nConnection: close")); // no link to keep it in
        QCOMPARE(request.mid(headEnd + 4), expected);
    }

    // A chain of requests on one link goes over one connection, and the link stays open.
    void linkKeepsTheConnection()
    {
        ScriptServer server;
        for (int i = 0; i < 3; ++i)
            server.answers << ScriptServer::Answer{jsonAnswer("{\"n\":" + QByteArray::number(i) + "}")};
        TransferLink link;
        for (int i = 0; i < 3; ++i) {
            const Outcome out = run(server.url("/p"), {"<", m_file, i * 100, 100, ">"}, &link);
            QCOMPARE(out.error, TransferReply::NoError);
            QCOMPARE(out.body, "{\"n\":" + QByteArray::number(i) + "}");
            // Checked when the reply is already deleted: the open connection belongs to the link
            // and not to the reply that used it.
            QVERIFY(link.isOpen());
        }
        // The count on the server's side is the proof of reuse; the bodies alone would be right
        // with three connections too.
        QCOMPARE(server.connections, 1);
        QCOMPARE(server.requests.size(), 3);
        QVERIFY(server.requests.at(2).contains("\r\nConnection: keep-alive\r\n"));
        QVERIFY(server.requests.at(2).endsWith("<" + m_bytes.mid(200, 100) + ">"));
    }

    // The server's word ends the link: "Connection: close", or an answer read to the close.
    void linkClosedWhenTheServerSaysSo_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("Connection: close") << jsonAnswer("{}", false);
        // Without a length the close is what ends this body, so the connection cannot carry
        // another answer.
        QTest::newRow("body to the close") << QByteArray("HTTP/1.1 200 OK\r\n\r\n{}");
        QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\n{}");
    }
    void linkClosedWhenTheServerSaysSo()
    {
        QFETCH(QByteArray, answer);
        ScriptServer server;
        // The first answer is flagged closeAfter; the row without a length could not finish
        // otherwise. The second needs a new connection, made through the same link object.
        server.answers << ScriptServer::Answer{answer, true} << ScriptServer::Answer{jsonAnswer("{\"again\":1}")};
        TransferLink link;
        const Outcome first = run(server.url("/p"), {"a", QString(), 0, 0, "b"}, &link);
        QCOMPARE(first.error, TransferReply::NoError);
        QCOMPARE(first.body, QByteArray("{}"));
        QVERIFY(!link.isOpen());
        const Outcome second = run(server.url("/p"), {"c", QString(), 0, 0, "d"}, &link);
        QCOMPARE(second.body, QByteArray("{\"again\":1}"));
        QCOMPARE(server.connections, 2);
    }

    // A kept connection the server dropped while idle is not used again: the request goes on a
    // new one and arrives whole exactly once.
    void droppedLinkIsReplaced()
    {
        ScriptServer server;
        // The first answer says nothing of closing, but the server closes after it. The client can
        // learn of this from the socket alone, not from the head.
        server.answers << ScriptServer::Answer{jsonAnswer("{\"n\":1}"), true} << ScriptServer::Answer{jsonAnswer("{\"n\":2}")};
        TransferLink link;
        QCOMPARE(run(server.url("/p"), {"x", m_file, 0, 5000, "y"}, &link).body, QByteArray("{\"n\":1}"));
        QTest::qWait(100); // the server's close reaches this side
        const Outcome out = run(server.url("/p"), {"x", m_file, 5000, 5000, "y"}, &link);
        QCOMPARE(out.error, TransferReply::NoError);
        QCOMPARE(out.body, QByteArray("{\"n\":2}"));
        QCOMPARE(server.connections, 2);
        // Two in all: the second request was neither lost on the old connection nor sent twice.
        QCOMPARE(server.requests.size(), 2);
        QVERIFY(server.requests.at(1).endsWith("x" + m_bytes.mid(5000, 5000) + "y"));
    }

    // A link is kept for one server only.
    void linkNotUsedForAnotherServer()
    {
        ScriptServer one, two;
        one.answers << ScriptServer::Answer{jsonAnswer("{\"at\":1}")};
        two.answers << ScriptServer::Answer{jsonAnswer("{\"at\":2}")};
        TransferLink link;
        QCOMPARE(run(one.url("/p"), {"a", QString(), 0, 0, "b"}, &link).body, QByteArray("{\"at\":1}"));
        QCOMPARE(run(two.url("/p"), {"a", QString(), 0, 0, "b"}, &link).body, QByteArray("{\"at\":2}"));
        QCOMPARE(one.requests.size(), 1);
        QCOMPARE(two.requests.size(), 1);
    }

    // The file cannot give what the request announced: no request is completed and the reply
    // says why, once.
    void unreadableSource_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("length");
        QTest::newRow("missing file") << QStringLiteral("missing.bin") << qint64(0) << qint64(10);
        // From 699000 the file has 1000 bytes left of the 5000 announced, so the shortage shows
        // when the file is read or measured, not when it is opened.
        QTest::newRow("shorter than announced") << QStringLiteral("source.bin") << qint64(699000) << qint64(5000);
    }
    void unreadableSource()
    {
        QFETCH(QString, path);
        QFETCH(qint64, offset);
        QFETCH(qint64, length);
        ScriptServer server;
        server.answers << ScriptServer::Answer{jsonAnswer("{}")};
        TransferLink link;
        const Outcome out = run(server.url("/p"), {"a", m_dir.filePath(path), offset, length, "b"}, &link);
        QCOMPARE(out.error, TransferReply::SourceError);
        QCOMPARE(out.errors, 1);
        QCOMPARE(out.finishes, 1);
        // The server may have seen a head or part of a body; it records a request once the
        // announced length is in.
        QVERIFY(server.requests.isEmpty());
        // After a request cut short the server would take the next one's bytes as the missing
        // body, so the connection must not be kept.
        QVERIFY(!link.isOpen());
    }
};

QTEST_GUILESS_MAIN(TestTransferLink)
#include "tst_transferlink.moc"
