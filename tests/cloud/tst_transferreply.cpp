/*
 * Checks TransferReply from a caller's side, over real sockets, with answers whose bytes and
 * timing the tests choose. A test hands a Script to ScriptedServer::listen(), builds the reply
 * from the server's url() and attaches a Reader before the event loop runs, as the reply starts by
 * itself. Server, reply and Reader share one thread and take turns through timers and signals; a
 * step can wait until the Reader holds enough bytes, by way of setProgress(). The tests then
 * compare the Reader's body and its string of signal letters. Timeout and CA reach the reply
 * through the settings file, so they are written before it is made.
 */
#include "support/CloudFixture.h"

#include "cloud/TransferReply.h"
#include "core/AppSettings.h"
#include "core/CloudSettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Three times the quiet timeout, so a reply that hangs reports its own TimeoutError before the
// test stops waiting.
constexpr int kWaitMs = 30000;      // for anything that must happen
constexpr int kQuietTimeoutMs = 10000; // transfer timeout where none is expected to strike

// One write of the scripted server: after delayMs, and once the reader holds at least
// afterBodyBytes body bytes (so a piece can be made to arrive only after the last was read).
struct Step
{
    QByteArray bytes;
    int delayMs = 0;
    // Negative means no waiting. From 0 up the server needs a function given to setProgress();
    // without one the step is never sent.
    qint64 afterBodyBytes = -1;
};
using Script = QVector<Step>;

Step piece(const QByteArray &bytes, int delayMs = 0, qint64 afterBodyBytes = -1)
{
    Step s;
    s.bytes = bytes;
    s.delayMs = delayMs;
    s.afterBodyBytes = afterBodyBytes;
    return s;
}

// bytes cut into n pieces of nearly equal size, each after a short pause.
Script pieces(const QByteArray &bytes, int n, int delayMs = 30)
{
    Script out;
    const int size = (bytes.size() + n - 1) / n;
    for (int at = 0; at < bytes.size(); at += size)
        out << piece(bytes.mid(at, size), delayMs);
    return out;
}

// The same seed gives the same bytes in each run, so a failure can be repeated.
QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray out(size, Qt::Uninitialized);
    for (char &c : out)
        c = char(gen.bounded(256));
    return out;
}

// A head of about size bytes of filler header lines, ending with the blank line when complete.
QByteArray bigHead(int size, bool complete)
{
    QByteArray head = "HTTP/1.1 200 OK\r\n";
    // Stops at the first line that reaches size, so the head is longer than asked by less than one
    // line of about 115 bytes.
    for (int i = 0; head.size() < size; ++i)
        head += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(100, 'f') + "\r\n";
    if (complete)
        head += "Content-Length: 0\r\n\r\n";
    return head;
}

// An HTTP server on 127.0.0.1 that records the request of its first connection and, once the
// request head is in, answers with the script; then closes or stays silent.
class ScriptedServer
{
public:
    ScriptedServer()
    {
        // The class is no QObject itself, so m_server is the context of its connections and
        // timers, and they end with it.
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    }

    // Takes the script before any client can connect and picks a free port. False means the port
    // could not be opened, so callers check it.
    bool listen(const Script &script, bool closeAtEnd)
    {
        m_script = script;
        m_closeAtEnd = closeAtEnd;
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString &pathAndQuery, const QString &host = QStringLiteral("127.0.0.1")) const
    {
        return QUrl(QStringLiteral("http://%1:%2%3").arg(host).arg(port()).arg(pathAndQuery));
    }
    // How many body bytes the reader holds, for the steps that wait on it.
    void setProgress(std::function<qint64()> progress) { m_progress = std::move(progress); }

    QByteArray request;
    // Counts refused connections too, so a client that connects twice is noticed.
    int connections = 0;
    bool requestSeen = false;
    bool peerClosed = false; // the client closed its end
    // Set once the steps are used up, also when the client left before the last of them.
    bool scriptDone = false;

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++connections;
            // The first socket is not deleted while the server lives, so m_peer stays set after it
            // has disconnected and a later connection is still refused.
            if (m_peer) { // only the first connection is scripted
                socket->abort();
                socket->deleteLater();
                continue;
            }
            m_peer = socket;
            socket->setParent(&m_server);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] {
                request += m_peer->readAll();
                // The script is started once, by the blank line that ends the head. Bytes that
                // come later are still recorded, so a test can see that a GET sent nothing after
                // its head.
                if (!requestSeen && request.contains("\r\n\r\n")) {
                    requestSeen = true;
                    advance();
                }
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { peerClosed = true; });
        }
    }

    // Does one thing a call, then returns to the event loop: it starts the step's delay, waits for
    // the reader, writes the step, or ends the script. Timers bring it back, so the client in the
    // same thread gets its turn in between.
    void advance()
    {
        if (!m_peer || scriptDone)
            return;
        if (m_next >= m_script.size()) {
            scriptDone = true;
            if (m_closeAtEnd)
                m_peer->disconnectFromHost(); // after what is still queued has gone
            return;
        }
        const Step &s = m_script.at(m_next);
        // m_waited remembers that the delay of this step has passed; without it the timer's return
        // would start the same delay again. It is cleared once the step is written.
        if (!m_waited && s.delayMs > 0) {
            m_waited = true;
            QTimer::singleShot(s.delayMs, &m_server, [this] { advance(); });
            return;
        }
        // Asks again every 5 ms, as nothing signals the server when the reader's body grows.
        if (s.afterBodyBytes >= 0 && (!m_progress || m_progress() < s.afterBodyBytes)) {
            QTimer::singleShot(5, &m_server, [this] { advance(); });
            return;
        }
        m_peer->write(s.bytes);
        // Hands the bytes to the system now, so that this step does not wait in the socket's
        // buffer to be joined with the next.
        m_peer->flush();
        ++m_next;
        m_waited = false;
        // Through the event loop and not by a direct call, so that a long script does not nest and
        // the client can read between steps.
        QTimer::singleShot(0, &m_server, [this] { advance(); });
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_peer;
    Script m_script;
    bool m_closeAtEnd = true;
    int m_next = 0;
    bool m_waited = false;
    std::function<qint64()> m_progress;
};

// Reads a reply the way the downloads do (all that is there at each readyRead), or a small piece
// per readyRead; records the order of the signals and whether one came from inside read().
struct Reader
{
    TransferReply *reply = nullptr;
    int piece = 0; // 0: read until nothing is there
    QByteArray body;
    QByteArray events; // r = readyRead, e = errorOccurred, f = finished
    QList<TransferReply::Error> errors;
    // -1 says that the body is over, 0 would say that nothing is there for now. The tests expect
    // -1 after success and failure alike.
    qint64 readAtEnd = 0; // what read() gave last, in the finished handler
    bool signalInsideRead = false;
    std::function<void()> onReadyRead; // after the reading of a readyRead

    // The handlers hold this Reader and go when the reply is deleted, so the Reader must be
    // declared before the reply, to be destroyed after it. A readyRead is noted first, then read,
    // and then onReadyRead runs, so a hook that aborts sees the bytes of that signal already
    // taken.
    void attach(TransferReply *r)
    {
        reply = r;
        QObject::connect(r, &TransferReply::readyRead, r, [this] {
            note('r');
            if (piece > 0)
                readOnce(piece);
            else
                drain();
            if (onReadyRead)
                onReadyRead();
        });
        QObject::connect(r, &TransferReply::errorOccurred, r, [this](TransferReply::Error e) {
            note('e');
            errors << e;
        });
        QObject::connect(r, &TransferReply::finished, r, [this] {
            note('f');
            // Reads to the end even when piece is set, so body holds what the small reads had left
            // over.
            readAtEnd = drain(); // what came before an error is still there
        });
    }

    int count(char c) const { return events.count(c); }

private:
    bool m_inRead = false;

    // m_inRead is true just during reply->read(), so a letter noted then means that read() sent a
    // signal directly instead of leaving it to the event loop.
    void note(char c)
    {
        events += c;
        if (m_inRead)
            signalInsideRead = true;
    }
    // Gives back what read() returned, unchanged, so that callers can tell the end (-1) from
    // nothing there yet (0).
    qint64 readOnce(qint64 max)
    {
        QByteArray buffer(int(max), '\0');
        m_inRead = true;
        const qint64 n = reply->read(buffer.data(), max);
        m_inRead = false;
        if (n > 0)
            body.append(buffer.constData(), int(n));
        return n;
    }
    // Stops at 0 and at -1 and returns which of them it was; readAtEnd relies on this.
    qint64 drain()
    {
        qint64 n = 0;
        while ((n = readOnce(16384)) > 0) {
        }
        return n;
    }
};

// Each header line in headers must bring its own CRLF, as the one added here is the blank line
// that ends the head.
QByteArray head(const QByteArray &statusLine, const QByteArray &headers = QByteArray())
{
    return statusLine + "\r\n" + headers + "\r\n";
}

QByteArray requestHead(const QByteArray &request)
{
    const int end = request.indexOf("\r\n\r\n");
    // end + 2 keeps the CRLF of the last header line and drops the blank line. Split at line
    // feeds, the result therefore ends with one empty item, which requestForm() leaves out.
    return end < 0 ? request : request.left(end + 2);
}

} // namespace

// QFETCH and addColumn need these types known to the meta-type system, and the macro must stand
// outside any namespace, hence after the unnamed one.
Q_DECLARE_METATYPE(Script)
Q_DECLARE_METATYPE(TransferReply::Headers)

// The downloads' HTTP/1.1 client against hand-made answers on loopback, and over TLS against the
// stand-in cloud.
class TestTransferReply : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_ini;
    // Started by the first https() row and kept for the others, so the server comes up once.
    std::unique_ptr<CloudFixture> m_cloud;

    // Called before a reply is made: by init() with the quiet value and by tests that need another
    // one.
    void setTimeout(int ms)
    {
        AppSettings::writeIniValue(QLatin1String(CloudSettings::kGroup), QLatin1String(CloudSettings::kTimeoutKey),
                                   QString::number(ms));
    }

    // Opens a free port to learn its number and closes it again, so a connection to it is refused.
    // The number is to be used at once, since another program could take the port; 0 means that
    // none could be opened.
    static quint16 closedPort()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return 0;
        const quint16 port = probe.serverPort();
        probe.close();
        return port;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_ini = m_dir.filePath(QStringLiteral("Lumora2.ini"));
        AppSettings::setSettingsFilePath(m_ini);
    }

    // Qt Test calls this before each data row as well, so a short timeout set by one row of
    // failures() does not reach the next.
    void init() { setTimeout(kQuietTimeoutMs); }

    void cleanupTestCase() { AppSettings::setSettingsFilePath(QString()); }

    void requestForm_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("pathAndQuery");
        QTest::addColumn<TransferReply::Headers>("headers");
        QTest::addColumn<QByteArray>("target");

        QTest::newRow("path and query") << "127.0.0.1" << "/gateway/resDir/a.bin?x=1&y=two"
                                        << TransferReply::Headers() << QByteArray("/gateway/resDir/a.bin?x=1&y=two");
        // The request line needs a target, so an empty path has to become "/".
        QTest::newRow("no path") << "127.0.0.1" << "" << TransferReply::Headers() << QByteArray("/");
        // The percent codes must go out as they are: with %2F or %26 decoded, the server would
        // read another query. A fragment is not part of a request.
        QTest::newRow("encoded, fragment dropped")
            << "127.0.0.1" << "/dir%20one/f%C3%A4.txt?q=%2F%26#part" << TransferReply::Headers()
            << QByteArray("/dir%20one/f%C3%A4.txt?q=%2F%26");
        QTest::newRow("caller's headers in order")
            << "127.0.0.1" << "/f" << TransferReply::Headers{{"Range", "bytes=100-"}, {"X-Trace", "abc 1"}}
            << QByteArray("/f");
        // The Host line must show the name from the URL and not the address it resolved to.
        QTest::newRow("named host") << "localhost" << "/f?a=b" << TransferReply::Headers{{"Accept", "*/*"}}
                                    << QByteArray("/f?a=b");
    }

    void requestForm()
    {
        QFETCH(QString, host);
        QFETCH(QString, pathAndQuery);
        QFETCH(TransferReply::Headers, headers);
        QFETCH(QByteArray, target);

        ScriptedServer server;
        QVERIFY(server.listen({piece(head("HTTP/1.1 200 OK", "Content-Length: 0\r\n"))}, true));
        Reader reader;
        auto reply = std::make_unique<TransferReply>(server.url(pathAndQuery, host), headers);
        reader.attach(reply.get());
        QTRY_COMPARE_WITH_TIMEOUT(reader.count('f'), 1, kWaitMs);
        QCOMPARE(reply->error(), TransferReply::NoError);
        // Once the connection is over no byte can still be added to request, so the checks below
        // see all of it.
        QTRY_VERIFY_WITH_TIMEOUT(server.peerClosed, kWaitMs);

        // Only the head goes out: a GET has no body.
        QVERIFY2(server.request.endsWith("\r\n\r\n"), server.request.constData());
        const QList<QByteArray> lines = requestHead(server.request).split('\n');
        QCOMPARE(lines.first(), "GET " + target + " HTTP/1.1\r");
        QList<QByteArray> rest;
        // Starts after the request line and stops before the empty item that the final line feed
        // leaves.
        for (int i = 1; i < lines.size() - 1; ++i) {
            QVERIFY2(lines.at(i).endsWith('\r'), lines.at(i).constData());
            rest << lines.at(i).chopped(1);
        }
        QCOMPARE(rest.count("Host: " + host.toLatin1() + ':' + QByteArray::number(server.port())), 1);
        QCOMPARE(rest.count("Connection: close"), 1);
        int last = -1;
        // Each position must be greater than the one before, so the caller's order is kept while
        // other lines may stand between. A missing header gives -1, which never passes.
        for (const auto &h : headers) {
            const int at = rest.indexOf(h.first + ": " + h.second);
            QVERIFY2(at > last, h.first.constData());
            last = at;
        }
        // The two are Host and Connection; a header added by the client on its own would fail
        // here.
        QCOMPARE(rest.size(), headers.size() + 2);
        QCOMPARE(server.connections, 1);
    }

    // A caller's header value must stay one header line.
    void headerValueCannotAddLines()
    {
        ScriptedServer server;
        QVERIFY(server.listen({piece(head("HTTP/1.1 200 OK", "Content-Length: 0\r\n"))}, true));
        Reader reader;
        auto reply = std::make_unique<TransferReply>(
            server.url(QStringLiteral("/f")), TransferReply::Headers{{"X-Note", "a\r\nX-Injected: 1"}});
        reader.attach(reply.get());
        QTRY_COMPARE_WITH_TIMEOUT(reader.count('f'), 1, kWaitMs);
        // Both ways out are accepted: the value is sent in a form that stays on one line, or the
        // reply ends without connecting, in which case request is empty and the last check holds
        // as well.
        QTRY_VERIFY_WITH_TIMEOUT(server.peerClosed || server.connections == 0, kWaitMs);
        QVERIFY2(!server.request.contains("\r\nX-Injected: 1\r\n"), server.request.constData());
    }

    void bodyForms_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<bool>("closeAtEnd");
        QTest::addColumn<int>("readPiece");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("header"); // "Name: value" that rawHeader must give, or empty

        const QByteArray data = randomBytes(5000, 7);
        // The name is in lower case here while the rows ask for "Content-Length" and
        // "CONTENT-TYPE", so rawHeader() has to ignore case.
        const QByteArray lengthHead = head("HTTP/1.1 200 OK", "Content-Type: application/octet-stream\r\ncontent-length: 5000\r\n");

        // Ends by its length: the server stays open afterwards.
        Script lengthScript{piece(lengthHead)};
        lengthScript << pieces(data, 5);
        QTest::newRow("content-length in pieces") << lengthScript << false << 0 << 200 << data
                                                  << QByteArray("Content-Length: 5000");
        QTest::newRow("content-length, small reads") << lengthScript << false << 7 << 200 << data << QByteArray();
        QTest::newRow("content-length, head and body in one piece")
            << Script{piece(lengthHead + data)} << false << 0 << 200 << data << QByteArray("CONTENT-TYPE: application/octet-stream");
        QTest::newRow("bytes past the length are not body")
            << Script{piece(head("HTTP/1.1 200 OK", "Content-Length: 5\r\n") + "helloEXTRA")} << false << 0 << 200
            << QByteArray("hello") << QByteArray();

        // Chunked: an extension on a size line, a trailer, and pieces cut inside the size line, the
        // data and the CRLF after the data.
        const QByteArray chunkedHead = head("HTTP/1.1 200 OK", "Transfer-Encoding: chunked\r\nX-Kind: chunks\r\n");
        // Sizes are hexadecimal: "10" announces the 16 bytes 0 to f. The chunks hold 5 + 16 + 3 +
        // 4 = 28 bytes, the length of chunked below.
        const QByteArray chunks = "5;name=value\r\nhello\r\n1" "0\r\n0123456789abcdef\r\n"
                                  "3\r\n, w\r\n4;x=\"q\"\r\norld\r\n0\r\nX-Sum: 123\r\n\r\n";
        const QByteArray chunked = "hello0123456789abcdef, world";
        // The first cut leaves "5;name=", the second comes between "hello" and its CRLF. The third
        // piece ends with "012345678", the fourth is the single byte "9", and the last starts at
        // "abcdef", so the parser must carry on from any of these places.
        Script chunkScript{piece(chunkedHead + chunks.left(7)), piece(chunks.mid(7, 12), 30), piece(chunks.mid(19, 15), 30),
                           piece(chunks.mid(34, 1), 30), piece(chunks.mid(35), 30)};
        QTest::newRow("chunked with extensions and trailer") << chunkScript << false << 0 << 200 << chunked
                                                             << QByteArray("X-Kind: chunks");
        QTest::newRow("chunked in one piece") << Script{piece(chunkedHead + chunks)} << false << 0 << 200 << chunked
                                              << QByteArray();
        // The last chunk comes only once the data before it has been read.
        QTest::newRow("chunked, last chunk alone")
            << Script{piece(chunkedHead + "5\r\nhello\r\n"), piece("0\r\n\r\n", 0, 5)} << false << 0 << 200
            << QByteArray("hello") << QByteArray();
        // The first readyRead takes 4 of the 5 bytes, and the server holds the next chunk back
        // until all 5 are read. So readyRead must come again for the one byte left, though nothing
        // new has arrived; otherwise the script stands still.
        QTest::newRow("chunked, small reads")
            << Script{piece(chunkedHead + "5\r\nhello\r\n"), piece("6\r\n world\r\n0\r\n\r\n", 0, 5)} << false << 4
            << 200 << QByteArray("hello world") << QByteArray();

        // Delimited by the close.
        Script closeScript{piece(head("HTTP/1.1 200 OK", "Content-Type: text/plain\r\n"))};
        closeScript << pieces(data, 4);
        QTest::newRow("until the server closes") << closeScript << true << 0 << 200 << data << QByteArray();
        QTest::newRow("until the server closes, small reads") << closeScript << true << 7 << 200 << data << QByteArray();
        QTest::newRow("HTTP/1.0 until the server closes")
            << Script{piece(head("HTTP/1.0 200 OK") + "old"), piece("style", 30)} << true << 0 << 200
            << QByteArray("oldstyle") << QByteArray();

        QTest::newRow("content-length 0") << Script{piece(head("HTTP/1.1 200 OK", "Content-Length: 0\r\n"))} << false << 0
                                          << 200 << QByteArray() << QByteArray("Content-Length: 0");
        // No length and no close: the status alone says that there is no body, and a client that
        // waited for one would run into the timeout.
        QTest::newRow("204") << Script{piece(head("HTTP/1.1 204 No Content", "X-Empty: yes\r\n"))} << false << 0 << 204
                             << QByteArray() << QByteArray("X-Empty: yes");

        const QByteArray real = head("HTTP/1.1 206 Partial Content", "Content-Length: 5\r\nContent-Range: bytes 5-9/10\r\n") + "world";
        QTest::newRow("100 Continue, then the answer") << Script{piece(head("HTTP/1.1 100 Continue")), piece(real, 30)}
                                                       << false << 0 << 206 << QByteArray("world")
                                                       << QByteArray("Content-Range: bytes 5-9/10");
        // What follows the interim head is the next head and not its body. The status must be 206
        // and the body "world", even though both heads came in one read.
        QTest::newRow("100 Continue and the answer in one piece")
            << Script{piece(head("HTTP/1.1 100 Continue", "X-Interim: 1\r\n") + real)} << false << 0 << 206
            << QByteArray("world") << QByteArray();

        // An HTTP error status is still a complete transfer: the reply reports NoError and hands
        // out the body, and the caller has to look at statusCode().
        QTest::newRow("404 with a body")
            << Script{piece(head("HTTP/1.1 404 Not Found", "Content-Length: 12\r\n") + "no such"), piece(" file", 30)}
            << false << 0 << 404 << QByteArray("no such file") << QByteArray();
    }

    void bodyForms()
    {
        QFETCH(Script, script);
        QFETCH(bool, closeAtEnd);
        QFETCH(int, readPiece);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, header);

        ScriptedServer server;
        QVERIFY(server.listen(script, closeAtEnd));
        Reader reader;
        reader.piece = readPiece;
        server.setProgress([&reader] { return qint64(reader.body.size()); });
        auto reply = std::make_unique<TransferReply>(server.url(QStringLiteral("/file")), TransferReply::Headers());
        reader.attach(reply.get());

        QTRY_COMPARE_WITH_TIMEOUT(reader.count('f'), 1, kWaitMs);
        QCOMPARE(reply->error(), TransferReply::NoError);
        QCOMPARE(reader.body.size(), body.size());
        QCOMPARE(reader.body, body);
        QCOMPARE(reply->statusCode(), status);
        if (!header.isEmpty()) {
            const int colon = header.indexOf(':');
            // Skips the colon and the space after it, as rawHeader() gives the bare value.
            QCOMPARE(reply->rawHeader(header.left(colon)), header.mid(colon + 2));
        }
        QCOMPARE(reader.readAtEnd, qint64(-1));
        QVERIFY(!reply->isRunning());
        QTest::qWait(50); // anything still queued comes now
        QCOMPARE(reader.count('e'), 0);
        QCOMPARE(reader.count('f'), 1);
        QVERIFY2(reader.events.endsWith('f'), reader.events.constData());
        QVERIFY(!reader.signalInsideRead);
        // After the end even a read of no bytes gives -1 and not 0, so a caller cannot mistake it
        // for "nothing yet".
        QCOMPARE(reply->read(nullptr, 0), qint64(-1));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("where"); // server, refused, scheme
        QTest::addColumn<Script>("script");
        QTest::addColumn<bool>("closeAtEnd");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<TransferReply::Error>("error");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body"); // what came before the failure

        const QByteArray part = randomBytes(40, 11);
        const QString s = QStringLiteral("server");
        const int quiet = kQuietTimeoutMs;

        // 25 and then 15 bytes come, 40 of the 100 announced. They must all reach the reader
        // before the error does.
        QTest::newRow("body shorter than its length, then close")
            << s << Script{piece(head("HTTP/1.1 200 OK", "Content-Length: 100\r\n") + part.left(25)), piece(part.mid(25), 30)}
            << true << quiet << TransferReply::ClosedError << 200 << part;
        // The second chunk announces 8 bytes and brings 3. Those are handed out too, hence
        // "hellowor".
        QTest::newRow("chunked body cut, then close")
            << s << Script{piece(head("HTTP/1.1 200 OK", "Transfer-Encoding: chunked\r\n") + "5\r\nhello\r\n8\r\nwor")}
            << true << quiet << TransferReply::ClosedError << 200 << QByteArray("hellowor");
        QTest::newRow("closed before any answer") << s << Script() << true << quiet << TransferReply::ClosedError << 0
                                                  << QByteArray();
        QTest::newRow("closed inside the head") << s << Script{piece("HTTP/1.1 200 OK\r\nContent-Le")} << true << quiet
                                                << TransferReply::ClosedError << 0 << QByteArray();

        // status: what statusCode() shows after it (the code of a head that was read in full)
        const auto protocol = [&](const char *name, const QByteArray &answer, int status) {
            QTest::newRow(name) << s << Script{piece(answer)} << false << quiet << TransferReply::ProtocolError << status
                                << QByteArray();
        };
        protocol("status line without a code", head("HTTP/1.1 OK"), 0);
        protocol("status line of another protocol", head("ICY 200 OK", "Content-Length: 0\r\n"), 0);
        protocol("status code too small", head("HTTP/1.1 99 Low", "Content-Length: 0\r\n"), 0);
        protocol("not HTTP at all", "hello there\r\n\r\n", 0);
        protocol("header line without a colon", head("HTTP/1.1 200 OK", "Content-Length 5\r\n") + "hello", 0);
        // From here the head itself is well formed, so its 200 is kept although what it says of
        // the body cannot be used.
        protocol("content-length not a number", head("HTTP/1.1 200 OK", "Content-Length: 5x\r\n") + "hello", 200);
        protocol("negative content-length", head("HTTP/1.1 200 OK", "Content-Length: -5\r\n") + "hello", 200);
        protocol("chunk size not hex", head("HTTP/1.1 200 OK", "Transfer-Encoding: chunked\r\n") + "zz\r\nhello\r\n", 200);
        // No blank line ever comes, so the client has to give up by size and not go on collecting.
        protocol("head over 64 KiB that never ends", bigHead(200 * 1024, false), 0);
        const QByteArray big = bigHead(100 * 1024, true);
        // The first piece is exactly 64 KiB and the blank line comes in the second, 100 ms later.
        // Completing the head does not excuse its size.
        QTest::newRow("head over 64 KiB, complete")
            << s << Script{piece(big.left(64 * 1024)), piece(big.mid(64 * 1024), 100)} << false << quiet
            << TransferReply::ProtocolError << 0 << QByteArray();
        // The bad chunk arrives once the first was read, so the reader's read() meets it.
        QTest::newRow("chunk data without its CRLF, met while reading")
            << s << Script{piece(head("HTTP/1.1 200 OK", "Transfer-Encoding: chunked\r\n") + "5\r\nhello\r\n"),
                           piece("3\r\nabcXY\r\n0\r\n\r\n", 0, 5)}
            << false << quiet << TransferReply::ProtocolError << 200 << QByteArray("helloabc");

        QTest::newRow("nothing listening") << "refused" << Script() << false << quiet << TransferReply::ConnectError << 0
                                           << QByteArray();
        QTest::newRow("not http or https") << "scheme" << Script() << false << quiet << TransferReply::ConnectError << 0
                                           << QByteArray();

        // The server takes the request and then neither answers nor closes, so the 300 ms timeout
        // is the one thing that can end the reply.
        QTest::newRow("silent before the head") << s << Script() << false << 300 << TransferReply::TimeoutError << 0
                                                << QByteArray();
        QTest::newRow("silent inside the body")
            << s << Script{piece(head("HTTP/1.1 200 OK", "Content-Length: 100\r\n") + part.left(10))} << false << 2000
            << TransferReply::TimeoutError << 200 << part.left(10);
    }

    void failures()
    {
        QFETCH(QString, where);
        QFETCH(Script, script);
        QFETCH(bool, closeAtEnd);
        QFETCH(int, timeoutMs);
        QFETCH(TransferReply::Error, error);
        QFETCH(int, status);
        QFETCH(QByteArray, body);

        // Has to come before the reply is made; init() puts the quiet value back for the next row.
        setTimeout(timeoutMs);
        ScriptedServer server;
        QUrl url;
        if (where == QLatin1String("server")) {
            QVERIFY(server.listen(script, closeAtEnd));
            url = server.url(QStringLiteral("/file"));
        } else if (where == QLatin1String("refused")) {
            const quint16 port = closedPort();
            QVERIFY(port != 0);
            url = QUrl(QStringLiteral("http://127.0.0.1:%1/file").arg(port));
        } else {
            url = QUrl(QStringLiteral("ftp://127.0.0.1/file"));
        }
        Reader reader;
        server.setProgress([&reader] { return qint64(reader.body.size()); });
        auto reply = std::make_unique<TransferReply>(url, TransferReply::Headers());
        reader.attach(reply.get());

        QTRY_COMPARE_WITH_TIMEOUT(reader.count('f'), 1, kWaitMs);
        QTest::qWait(50); // a second signal would come now
        // Comparing the whole list checks the kind of error and that it was signalled once.
        QCOMPARE(reader.errors, QList<TransferReply::Error>{error});
        QCOMPARE(reply->error(), error);
        QCOMPARE(reader.count('f'), 1);
        // The error comes directly before finished, so whoever handles finished already knows how
        // the transfer ended.
        QVERIFY2(reader.events.endsWith("ef"), reader.events.constData());
        QCOMPARE(reader.body, body);
        QCOMPARE(reply->statusCode(), status);
        QCOMPARE(reader.readAtEnd, qint64(-1));
        QVERIFY(!reply->isRunning());
        QVERIFY(!reader.signalInsideRead);
    }

    // The timeout is for silence, not for the whole transfer.
    void slowPiecesWithinTimeout()
    {
        setTimeout(3000);
        const QByteArray data = randomBytes(500, 3);
        Script script{piece(head("HTTP/1.1 200 OK", "Content-Length: 500\r\n"))};
        // Five pieces of 100 bytes with 700 ms before each: every gap is far below 3000 ms, but a
        // timer that ran from the start would strike before the fifth piece. New bytes have to
        // restart it.
        script << pieces(data, 5, 700); // 3.5 s in all, more than the timeout
        ScriptedServer server;
        QVERIFY(server.listen(script, false));
        Reader reader;
        auto reply = std::make_unique<TransferReply>(server.url(QStringLiteral("/slow")), TransferReply::Headers());
        reader.attach(reply.get());
        QTRY_COMPARE_WITH_TIMEOUT(reader.count('f'), 1, kWaitMs);
        QCOMPARE(reply->error(), TransferReply::NoError);
        QCOMPARE(reader.body, data);
    }

    void abort_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<Script>("script");
        QTest::addColumn<int>("readPiece");

        const QByteArray data = randomBytes(3000, 5);
        const QByteArray lengthHead = head("HTTP/1.1 200 OK", "Content-Length: 3000\r\n");
        QTest::newRow("before it starts") << "start" << Script{piece(lengthHead + data)} << 0;
        // The 300 ms leave time to abort after the server has seen the request and before it
        // answers.
        QTest::newRow("waiting for the head") << "request" << Script{piece(lengthHead + data, 300)} << 0;
        // The reader takes 500 of the first 1000 bytes and then aborts, so 500 are left unread and
        // the second piece finds the connection gone.
        QTest::newRow("inside readyRead, body half read")
            << "ready" << Script{piece(lengthHead + data.left(1000)), piece(data.mid(1000), 100)} << 500;
        // The end of the body was met: finished is queued but must not come.
        QTest::newRow("inside readyRead, whole body read") << "ready" << Script{piece(lengthHead + data)} << 0;
        // 3000 of the 9000 announced bytes come before the server closes. Without the abort this
        // would be a ClosedError; after it, no second error may follow.
        QTest::newRow("inside readyRead, body cut")
            << "ready" << Script{piece(head("HTTP/1.1 200 OK", "Content-Length: 9000\r\n") + data)} << 0;
    }

    // abort() ends the reply at once; nothing is signalled after it.
    void abort()
    {
        QFETCH(QString, when);
        QFETCH(Script, script);
        QFETCH(int, readPiece);

        ScriptedServer server;
        QVERIFY(server.listen(script, true));
        Reader reader;
        QByteArray eventsAtAbort;
        bool aborted = false;
        auto reply = std::make_unique<TransferReply>(server.url(QStringLiteral("/file")), TransferReply::Headers());
        reader.attach(reply.get());
        TransferReply *r = reply.get();
        // Aborts once, as the hook would otherwise run again at another readyRead. The events are
        // copied after abort() has returned, and the comparisons further down show that nothing
        // was added later.
        const auto stop = [&] {
            if (aborted)
                return;
            aborted = true;
            r->abort();
            eventsAtAbort = reader.events;
        };
        if (when == QLatin1String("start")) {
            // The event loop has not run since the reply was made, so this abort must also stop
            // the connection from being opened; the count of 0 further down checks it.
            stop();
        } else if (when == QLatin1String("ready")) {
            reader.piece = readPiece;
            reader.onReadyRead = stop;
        }
        if (when == QLatin1String("request")) {
            QTRY_VERIFY_WITH_TIMEOUT(server.requestSeen, kWaitMs);
            stop();
        }
        // For the "ready" rows this wait runs the event loop until the hook has aborted.
        QTRY_VERIFY_WITH_TIMEOUT(aborted, kWaitMs);
        QCOMPARE(r->error(), TransferReply::AbortedError);
        QVERIFY(!r->isRunning());
        if (when == QLatin1String("start")) {
            QTest::qWait(300);
            QCOMPARE(server.connections, 0);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(server.peerClosed, kWaitMs); // the connection went with it
            // The server goes through its script although the client has left, so the wait covers
            // the time in which late data could still have caused a signal.
            QTRY_VERIFY_WITH_TIMEOUT(server.scriptDone, kWaitMs);
            QTest::qWait(300); // the rest of the answer has come to a closed socket
        }
        QCOMPARE(reader.events, eventsAtAbort);
        // Bytes that had come may still be read, as after an error; then the body is over.
        char buffer[4096];
        qint64 n = 0;
        // Starts from what the reader took before the abort. How much is still buffered depends on
        // timing, so the test sets just the upper limit of 3000 and that the reading ends with -1.
        qint64 total = reader.body.size();
        while ((n = r->read(buffer, sizeof(buffer))) > 0)
            total += n;
        QCOMPARE(n, qint64(-1));
        QVERIFY(total <= 3000);
        QCOMPARE(reader.events, eventsAtAbort);
        QCOMPARE(r->error(), TransferReply::AbortedError);
    }

    void https_data()
    {
        QTest::addColumn<QString>("host"); // empty: the gateway's own
        QTest::addColumn<bool>("trustCa");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("readPiece");
        QTest::addColumn<TransferReply::Error>("error");

        // The odd 17 bytes keep the size off any round block length, so the last read is a short
        // one.
        QTest::newRow("CA configured") << QString() << true << 3 * 1024 * 1024 + 17 << 0 << TransferReply::NoError;
        QTest::newRow("CA configured, small reads") << QString() << true << 300 * 1024 + 5 << 1000 << TransferReply::NoError;
        QTest::newRow("by the name localhost") << "localhost" << true << 1024 * 1024 << 0 << TransferReply::NoError;
        // Without the CA the server's certificate cannot be verified, and the reply must refuse it
        // rather than go on.
        QTest::newRow("CA not configured") << QString() << false << 1024 << 0 << TransferReply::TlsError;
        QTest::newRow("by name, CA not configured") << "localhost" << false << 1024 << 0 << TransferReply::TlsError;
    }

    void https()
    {
        QFETCH(QString, host);
        QFETCH(bool, trustCa);
        QFETCH(int, size);
        QFETCH(int, readPiece);
        QFETCH(TransferReply::Error, error);

        if (!m_cloud) {
            m_cloud = std::make_unique<CloudFixture>();
            QVERIFY2(m_cloud->start({QStringLiteral("--demo")}), qPrintable(m_cloud->error()));
        }
        // Written for each row before its reply is made, as rows with and without the CA share one
        // server and one settings file.
        m_cloud->writeSettings(m_ini, kQuietTimeoutMs, trustCa);
        QCOMPARE(CloudSettings::caFile().isEmpty(), !trustCa);

        // Each row gets its own file, so none can read what another left. "CA configured, small
        // reads" becomes "tls-CA-configured-small-reads.bin".
        const QString name = QStringLiteral("tls-%1.bin").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))
                                 .remove(QLatin1Char(','));
        const QByteArray data = randomBytes(size, quint32(size));
        QDir().mkpath(m_cloud->dataDir() + QStringLiteral("/resDir"));
        QFile file(m_cloud->dataDir() + QStringLiteral("/resDir/") + name);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(data), qint64(data.size()));
        // Closing writes out what is buffered, so the server finds the whole file.
        file.close();

        QUrl url(m_cloud->gatewayBase() + QStringLiteral("/resDir/") + name);
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        if (!host.isEmpty())
            url.setHost(host);

        Reader reader;
        reader.piece = readPiece;
        auto reply = std::make_unique<TransferReply>(url, TransferReply::Headers());
        reader.attach(reply.get());
        QTRY_COMPARE_WITH_TIMEOUT(reader.count('f'), 1, kWaitMs);
        QCOMPARE(reply->error(), error);
        if (error == TransferReply::NoError) {
            QCOMPARE(reply->statusCode(), 200);
            QCOMPARE(reader.body.size(), data.size());
            // The digests keep a failure message short where the bodies run to megabytes; the
            // sizes are compared first.
            QCOMPARE(QCryptographicHash::hash(reader.body, QCryptographicHash::Sha256),
                     QCryptographicHash::hash(data, QCryptographicHash::Sha256));
            QCOMPARE(reader.count('e'), 0);
        } else {
            QCOMPARE(reader.errors, QList<TransferReply::Error>{error});
            // The handshake failed, so no status and no byte of the file may reach the caller.
            QCOMPARE(reply->statusCode(), 0);
            QVERIFY(reader.body.isEmpty());
            QVERIFY2(reader.events.endsWith("ef"), reader.events.constData());
        }
        QCOMPARE(reader.readAtEnd, qint64(-1));
    }
};

QTEST_GUILESS_MAIN(TestTransferReply)

#include "tst_transferreply.moc"
