/*
 * Runs a real broker, a watching client and the board simulator as child processes, and turns
 * their output into values a test can check. MosquittoFixture must have started first, because
 * MqttWatch and BoardFixture read its host and port once, when they are built. Both of these
 * gather output in a buffer that drain() cuts into whole lines, and their waiting methods call it
 * again and again until a match or a deadline. The one-shot publish and read helpers run a command
 * line client to its end and block the caller meanwhile.
 */
#include "MosquittoFixture.h"

#include "support/LinkFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>

#include <unistd.h>

namespace {

// Returns 0 when the address cannot be listened on. The probe socket closes on return, so that the
// broker can take the port.
quint16 pickFreePort(const QString &host)
{
    QTcpServer s;
    if (!s.listen(QHostAddress(host), 0))
        return 0;
    return s.serverPort();
}

bool accepts(const QString &host, quint16 port)
{
    QTcpSocket sock;
    sock.connectToHost(QHostAddress(host), port);
    return sock.waitForConnected(200);
}

// Sets message lines apart from the debug lines in the same output. The space at the end belongs
// to the mark, so what follows it begins with the retained flag.
const QByteArray kMsgMark = "=MSG= "; // "@" and "%" are format escapes of mosquitto_sub

} // namespace

MosquittoFixture::MosquittoFixture() = default;

MosquittoFixture::MosquittoFixture(const QString &bindAddress) : m_host(bindAddress) {}

MosquittoFixture::~MosquittoFixture()
{
    stop();
}

bool MosquittoFixture::start(quint16 port)
{
    // A running broker is left as it is, even when another port is asked for.
    if (isRunning())
        return true;
    if (port)
        m_port = port;
    // Only the first start picks a port. Later ones reuse m_port, so clients that know the old
    // port can reconnect.
    if (!m_port)
        m_port = pickFreePort(m_host);
    const QString conf = m_dir.filePath(QStringLiteral("mosquitto.conf"));
    QFile f(conf);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(QStringLiteral("listener %1 %2\nallow_anonymous true\npersistence false\n").arg(m_port).arg(m_host).toUtf8());
    // Started by root, mosquitto would change to a user of its own, and that change unties it
    // from this process: it would outlive a killed test.
    if (::geteuid() == 0)
        f.write("user root\n");
    f.close();
    m_proc = std::make_unique<ChildProcess>();
    // With both streams merged, readAll() in log() and stop() gets the broker's log whichever
    // stream it goes to.
    m_proc->setProcessChannelMode(QProcess::MergedChannels);
    m_proc->start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), conf, QStringLiteral("-v")});
    if (!m_proc->waitForStarted(kStartTimeoutMs))
        return false;
    // This limit starts anew after waitForStarted(), so a start can take up to twice
    // kStartTimeoutMs before it fails.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired()) {
        // A broker that has quit, for instance because its port was taken, fails the start at once
        // instead of using up the deadline.
        if (m_proc->state() != QProcess::Running)
            return false;
        if (accepts(m_host, m_port))
            return true;
        // Serves as the pause between two tries. The output is not read here and stays in the
        // process's buffer for log() or stop().
        m_proc->waitForReadyRead(50);
    }
    return false;
}

void MosquittoFixture::stop()
{
    if (!m_proc)
        return;
    if (m_proc->state() != QProcess::NotRunning) {
        m_proc->terminate();
        if (!m_proc->waitForFinished(5000)) {
            m_proc->kill();
            m_proc->waitForFinished(2000);
        }
    }
    // The remaining output has to be saved before reset(), because it goes with the process
    // object.
    m_pastLog += QString::fromUtf8(m_proc->readAll());
    m_proc.reset();
}

bool MosquittoFixture::restart()
{
    // The port and the gathered log carry over, but retained messages do not: the config turns
    // persistence off, so the broker keeps them in memory only.
    stop();
    return start(m_port);
}

bool MosquittoFixture::isRunning() const
{
    return m_proc && m_proc->state() == QProcess::Running;
}

QString MosquittoFixture::log() const
{
    if (m_proc) {
        // Reads on until the broker has been quiet for 10 ms, so that lines about something a
        // client has just done are included.
        while (m_proc->state() == QProcess::Running && m_proc->waitForReadyRead(10))
            m_pastLog += QString::fromUtf8(m_proc->readAll());
        // Takes output that was buffered before the loop, for which waitForReadyRead() does not
        // report, and the last words of a broker that has ended.
        m_pastLog += QString::fromUtf8(m_proc->readAll());
    }
    return m_pastLog;
}

int MosquittoFixture::logCount(const QString &needle) const
{
    // Counts occurrences, not lines: a needle found twice in one line counts as two.
    return log().count(needle);
}

QByteArray MosquittoFixture::readOne(const QString &topic, int timeoutSec, bool retainedOnly) const
{
    QStringList args{QStringLiteral("-h"), host(), QStringLiteral("-p"), QString::number(m_port),
                     QStringLiteral("-t"), topic, QStringLiteral("-C"), QStringLiteral("1"),
                     QStringLiteral("-W"), QString::number(timeoutSec)};
    if (retainedOnly)
        args << QStringLiteral("--retained-only");
    ChildProcess p;
    p.start(QStringLiteral("mosquitto_sub"), args);
    // The extra five seconds let mosquitto_sub reach its own -W limit first: with timeoutSec 3 it
    // is given 8000 ms to end.
    p.waitForFinished((timeoutSec + 5) * 1000);
    QByteArray out = p.readAllStandardOutput();
    // mosquitto_sub adds one newline after the payload. Only that one is cut, so a payload that
    // ends in a newline keeps its own.
    if (out.endsWith('\n'))
        out.chop(1);
    return out;
}

bool MosquittoFixture::publish(const QString &topic, const QByteArray &payload, bool retain, int qos) const
{
    QStringList args{QStringLiteral("-h"), host(), QStringLiteral("-p"), QString::number(m_port),
                     QStringLiteral("-t"), topic, QStringLiteral("-q"), QString::number(qos),
                     payload.isEmpty() ? QStringLiteral("-n") : QStringLiteral("-s")};
    if (retain)
        args << QStringLiteral("-r");
    ChildProcess p;
    p.start(QStringLiteral("mosquitto_pub"), args);
    if (!p.waitForStarted(5000))
        return false;
    // The payload goes through standard input, which -s sends as one message, so line breaks and
    // zero bytes need no quoting. Closing the channel is what tells mosquitto_pub that the message
    // is complete.
    p.write(payload);
    p.closeWriteChannel();
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

void MosquittoFixture::clearRetained(const QString &topic) const
{
    // In MQTT an empty retained message deletes the one kept for its topic.
    ChildProcess p;
    p.start(QStringLiteral("mosquitto_pub"), {QStringLiteral("-h"), host(), QStringLiteral("-p"),
                                              QString::number(m_port), QStringLiteral("-t"), topic,
                                              QStringLiteral("-r"), QStringLiteral("-n")});
    p.waitForFinished(10000);
}

// ---- MqttWatch

MqttWatch::MqttWatch(const MosquittoFixture &broker, const QString &filter)
{
    // line-buffered: mosquitto_sub does not flush its debug lines into a pipe
    m_proc.start(QStringLiteral("stdbuf"),
                 {QStringLiteral("-oL"), QStringLiteral("mosquitto_sub"), QStringLiteral("-h"), broker.host(), QStringLiteral("-p"), QString::number(broker.port()),
                  QStringLiteral("-t"), filter, QStringLiteral("-d"), QStringLiteral("-q"), QStringLiteral("2"),
                  QStringLiteral("-F"), QString::fromLatin1(kMsgMark) + QStringLiteral("%r %q %t %p")});
}

MqttWatch::~MqttWatch()
{
    m_proc.kill();
    m_proc.waitForFinished(2000);
}

void MqttWatch::drain()
{
    // A read can end in the middle of a line. The unfinished part stays in m_buf until the next
    // call brings the rest.
    m_buf += m_proc.readAllStandardOutput();
    int nl;
    while ((nl = m_buf.indexOf('\n')) >= 0) {
        const QByteArray line = m_buf.left(nl);
        m_buf.remove(0, nl + 1);
        if (line.startsWith(kMsgMark)) {
            const QByteArray rest = line.mid(kMsgMark.size());
            const QList<QByteArray> head = rest.split(' ');
            if (head.size() < 3)
                continue;
            WatchedMessage m;
            m.retained = head[0] == "1";
            m.qos = head[1].toInt();
            m.topic = QString::fromUtf8(head[2]);
            // The payload may contain spaces itself, so it is cut by length and not taken from
            // head. For "1 0 a/b hi there" the skip is 1 + 1 + 3 plus three spaces, 8, which
            // leaves "hi there".
            const int skip = head[0].size() + head[1].size() + head[2].size() + 3;
            m.payload = rest.size() >= skip ? rest.mid(skip) : QByteArray();
            m_msgs.append(m);
        } else if (line.contains("received SUBACK")) {
            m_subscribed = true;
        }
    }
}

// Call this before publishing anything that is not retained, since the broker does not send a
// client what was published before it subscribed.
bool MqttWatch::ready(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    drain();
    while (!m_subscribed && !deadline.hasExpired()) {
        // The deadline may pass between the loop's check and this line, so the wait is kept to at
        // least 1 ms.
        m_proc.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        drain();
    }
    return m_subscribed;
}

QList<WatchedMessage> MqttWatch::messages()
{
    drain();
    return m_msgs;
}

QList<WatchedMessage> MqttWatch::on(const QString &topic)
{
    QList<WatchedMessage> out;
    for (const WatchedMessage &m : messages())
        if (m.topic == topic)
            out.append(m);
    return out;
}

// count is the total since the start or the last clear(), not the number of new arrivals. If two
// messages are already there, waiting for 2 returns at once, and a third needs count 3.
bool MqttWatch::waitFor(const QString &topic, int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (on(topic).size() < count) {
        if (deadline.hasExpired())
            return false;
        // keep the caller's event loop turning: the code under test lives on it
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        m_proc.waitForReadyRead(20);
    }
    return true;
}

void MqttWatch::clear()
{
    // Drained first, so that messages already received are dropped too and do not turn up in the
    // next messages().
    drain();
    m_msgs.clear();
}

// ---- BoardFixture

BoardFixture::BoardFixture(const MosquittoFixture &broker, const QString &storage, const QStringList &extraArgs)
{
    const QString bin = QProcessEnvironment::systemEnvironment().value(QStringLiteral("LUMORA_BIN_DIR"),
                                                                        QCoreApplication::applicationDirPath() +
                                                                            QStringLiteral("/../bin"));
    QStringList args{QStringLiteral("--broker-host"), broker.host(), QStringLiteral("--broker-port"),
                     QString::number(broker.port())};
    if (!storage.isEmpty())
        args << QStringLiteral("--storage") << storage;
    args << extraArgs;
    // The process is only launched here; waitConnected() tells when the board has reached the
    // broker.
    m_proc.start(bin + QStringLiteral("/lumora-board"), withOwnBindingPort(args));
}

BoardFixture::~BoardFixture()
{
    kill();
}

void BoardFixture::kill()
{
    if (m_proc.state() != QProcess::NotRunning) {
        m_proc.kill();
        m_proc.waitForFinished(3000);
    }
}

void BoardFixture::drain()
{
    // m_lines only grows, so an index taken from lines() stays valid as a later starting point for
    // waitLine().
    m_buf += m_proc.readAllStandardOutput();
    int nl;
    while ((nl = m_buf.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_buf.left(nl)));
        m_buf.remove(0, nl + 1);
    }
}

QStringList BoardFixture::lines()
{
    drain();
    return m_lines;
}

bool BoardFixture::waitLine(const std::function<bool(const QString &)> &match, int timeoutMs, int from)
{
    const QDeadlineTimer deadline(timeoutMs);
    int seen = from;
    for (;;) {
        drain();
        for (; seen < m_lines.size(); ++seen)
            if (match(m_lines.at(seen)))
                return true;
        // Checked after drain(), so lines the board printed before it ended are still matched.
        if (deadline.hasExpired() || m_proc.state() == QProcess::NotRunning)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        m_proc.waitForReadyRead(20);
    }
}

int BoardFixture::countLines(const QString &prefix)
{
    int n = 0;
    for (const QString &l : lines())
        if (l.startsWith(prefix))
            ++n;
    return n;
}

bool BoardFixture::waitConnected(int timeoutMs)
{
    // Looks from the first line on, so an earlier CONNECTED also counts. To see a reconnect, use
    // waitLine() with a later from.
    return waitLine([](const QString &l) { return l == QLatin1String("CONNECTED"); }, timeoutMs);
}

bool BoardFixture::send(const QString &line, int timeoutMs)
{
    // Taken before the write, so the answer to an earlier line with the same verb is not mistaken
    // for this one.
    const int before = lines().size();
    m_proc.write(line.toUtf8() + '\n');
    m_proc.waitForBytesWritten(1000);
    // MQTT lines answer "OK <verb>", the udp/tcp lines "OK <whole line>".
    const QString verb = QStringLiteral("OK ") + line.section(QLatin1Char(' '), 0, 0);
    // For "set a 1", either "OK set" or "OK set a 1" is success and "ERR set a 1" is refusal.
    // Other lines are passed over.
    const QString whole = QStringLiteral("OK ") + line.trimmed();
    const QString refused = QStringLiteral("ERR ") + line.trimmed();
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const QStringList l = lines();
        for (int i = before; i < l.size(); ++i) {
            if (l.at(i) == verb || l.at(i) == whole)
                return true;
            if (l.at(i) == refused)
                return false;
        }
        if (deadline.hasExpired() || m_proc.state() == QProcess::NotRunning)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        m_proc.waitForReadyRead(20);
    }
}
