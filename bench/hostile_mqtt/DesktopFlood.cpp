/*
 * Starts a real desktop against a private broker and a simulated board, floods it with messages,
 * and checks that it still answers a second start quickly and gives its memory back. Each case
 * builds its own Stand, sends a warm-up, notes the memory, then floods while a Prober thread times
 * commands. A Stand must have started before it is used, and its waits run the event loop, which
 * drains the broker's log. mark() tells when the desktop has worked through what was published;
 * after that the results are summed up and compared with the targets.
 */
#include "DesktopFlood.h"

#include "core/AppSettings.h"
#include "desktop/DesktopWindow.h"
#include "messaging/MqttTopic.h"
#include "platform/InstanceChannel.h"
#include "support/LinkFixture.h"
#include "support/MosquittoFixture.h"
#include "support/PictureBytes.h"
#include "support/ProcMemory.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include <unistd.h>

namespace DesktopFlood
{
namespace
{

// W is the desktop's address and A the board's; a topic ends in the address of its receiver.
const QString W = QStringLiteral("00:E0:4C:68:01:23");
const QString A = QStringLiteral("0A:1B:2C:3D:4E:5F");
const QString kBoardIp = QStringLiteral("127.0.0.2");
constexpr int kRoundTripTargetMs = 100;
constexpr double kRssTargetMiB = 5.0;
// Messages sent before measuring, on top of the number asked for: 100 messages make 110, of which
// the first 10 are not measured.
constexpr int kWarmUp = 10;

QString binDir()
{
    const QString env = qEnvironmentVariable("LUMORA_BIN_DIR");
    return env.isEmpty() ? QCoreApplication::applicationDirPath() : env;
}

double rssMiB(qint64 pid)
{
    return procStatusKiB("VmRSS:", pid) / 1024.0;
}

// The round trip of a second start's command, timed from another thread while the desktop works.
class Prober : public QThread
{
public:
    // Takes a sample, then rests 50 ms. The lock covers only the append, so samples() never waits
    // for a round trip.
    void run() override
    {
        while (!m_stop.load()) {
            const double ms = once();
            QMutexLocker lock(&m_lock);
            m_samples << ms;
            lock.unlock();
            QThread::msleep(50);
        }
    }
    // Sends what a second start sends and returns the milliseconds until it was handled, or -1,
    // which no real time can equal. The limit of 120000 ms lets a busy desktop show up as a slow
    // answer rather than a missing one.
    static double once()
    {
        QElapsedTimer t;
        t.start();
        const bool handled = InstanceChannel::send(QString::fromUtf8(DesktopWindow::kWindowTitle),
                                                   InstanceChannel::kCopyDataId, QByteArrayLiteral("ShowNormal:0"),
                                                   120000);
        return handled ? t.nsecsElapsed() / 1e6 : -1;
    }
    void stop()
    {
        m_stop = true;
        wait();
    }
    QVector<double> samples()
    {
        QMutexLocker lock(&m_lock);
        return m_samples;
    }

private:
    std::atomic<bool> m_stop{false};
    QMutex m_lock;
    QVector<double> m_samples;
};

// count takes in the failed tries, while median and max cover only the answered ones and stay 0 if
// there are none, so they have to be read together with failed.
struct Trips
{
    int count = 0;
    int failed = 0;
    double median = 0;
    double max = 0;
};

// Works on a copy, as it removes the -1 marks and sorts. For 12, -1, 8 and 30 it gives count 4,
// failed 1, median 12 and max 30.
Trips summarise(QVector<double> v)
{
    Trips t;
    t.count = v.size();
    t.failed = int(std::count(v.begin(), v.end(), -1.0));
    v.erase(std::remove(v.begin(), v.end(), -1.0), v.end());
    std::sort(v.begin(), v.end());
    if (!v.isEmpty()) {
        t.median = v.at(v.size() / 2);
        t.max = v.last();
    }
    return t;
}

// Compact JSON holds no line breaks, which flood() depends on: there one line is one message.
QString envelope(const QString &type, const QString &action, const QJsonValue &data)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"type", type}, {"action", action}, {"data", data}}).toJson(QJsonDocument::Compact));
}

// A real PNG of 12000 × 12000 grey pixels; built once, then only its bytes are kept.
QByteArray hugePng()
{
    // One byte a pixel makes 144,000,000 bytes once decoded, while bands 40 rows high compress to
    // a far smaller file. Row 80 is grey 2, and the shade wraps to 0 at row 10240.
    QImage image(12000, 12000, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        memset(image.scanLine(y), (y / 40) % 256, size_t(image.width()));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// The desktop, its board and broker, all on loopback in a folder of their own.
class Stand
{
public:
    // Order matters: ports and settings are fixed before the board and the desktop that use them,
    // and the board is connected before the desktop starts looking for it. On failure error()
    // holds the reason and the Stand is not to be used.
    bool start()
    {
        if (!m_tmp.isValid() || !m_broker.start())
            return fail("no broker");
        const QString app = m_tmp.filePath(QStringLiteral("app"));
        const QString runtime = m_tmp.filePath(QStringLiteral("run"));
        QDir().mkpath(app);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The program keeps its store and runtime files beside itself: a link of its own.
        const QString program = app + QStringLiteral("/Lumora");
        // A hard link costs no copying and, unlike a symbolic link, makes the program see the new
        // folder as its own. It fails across file systems, where the copy takes its place.
        if (::link(QFile::encodeName(binDir() + QStringLiteral("/Lumora")).constData(),
                   QFile::encodeName(program).constData()) != 0
            && !QFile::copy(binDir() + QStringLiteral("/Lumora"), program))
            return fail("cannot place the program");
        quint16 udpPort = 0;
        {
            // Port 0 lets the system choose a free port. The block closes the socket again, so
            // that the board can bind the port.
            QUdpSocket probe;
            probe.bind(QHostAddress(kBoardIp), 0);
            udpPort = probe.localPort();
        }
        const quint16 tcpPort = freeTcpPort();
        const QString ini = m_tmp.filePath(QStringLiteral("Lumora2.ini"));
        AppSettings::setSettingsFilePath(ini);
        const QList<QPair<QString, QString>> values{
            {QStringLiteral("Mqtt/brokerPort"), QString::number(m_broker.port())},
            {QStringLiteral("Transfer/tcpPort"), QString::number(tcpPort)},
            {QStringLiteral("Transfer/udpPort"), QString::number(udpPort)},
            {QStringLiteral("Transfer/broadcastAddress"), kBoardIp},
            {QStringLiteral("BindAndroid/windowsMac"), W},
            {QStringLiteral("Setting/dataRoot"), m_tmp.filePath(QStringLiteral("data"))},
            {QStringLiteral("Cloud/gatewayBase"), QStringLiteral("https://127.0.0.1:%1/gateway").arg(freeTcpPort())},
        };
        for (const auto &v : values)
            AppSettings::writeIniValue(v.first.section(QLatin1Char('/'), 0, 0), v.first.section(QLatin1Char('/'), 1),
                                       v.second);
        m_board = std::make_unique<BoardFixture>(
            m_broker, m_tmp.filePath(QStringLiteral("storage")),
            QStringList{QStringLiteral("--mac"), A, QStringLiteral("--pc-mac"), W, QStringLiteral("--tcp-port"),
                        QString::number(tcpPort), QStringLiteral("--pc-host"), QStringLiteral("127.0.0.1"),
                        QStringLiteral("--udp-address"), kBoardIp, QStringLiteral("--udp-port"),
                        QString::number(udpPort), QStringLiteral("--announce-serial")});
        if (!m_board->waitConnected(20000))
            return fail("the board did not connect");

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LUMORA_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("HOME"), m_tmp.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_tmp.filePath(QStringLiteral("home/.config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_tmp.filePath(QStringLiteral("home/.local/share")));
        env.insert(QStringLiteral("LUMORA_SETTINGS_FILE"), ini);
        env.insert(QStringLiteral("LUMORA_REGISTRY_DIR"), m_tmp.filePath(QStringLiteral("registry")));
        env.insert(QStringLiteral("LUMORA_AUTOSTART_DIR"), m_tmp.filePath(QStringLiteral("autostart")));
        // Set here as well as for the desktop, because Prober sends from this process and has to
        // find the desktop's channel in the same folder.
        qputenv("LUMORA_RUNTIME_DIR", QFile::encodeName(runtime));
        m_desktop.setProcessEnvironment(env);
        m_desktop.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_desktop.start(program, QStringList());
        if (!m_desktop.waitForStarted(20000))
            return fail("the desktop did not start");
        // Bound once it asks the board for its apps.
        if (!waitBoard(QStringLiteral("RECV /edu/dsf/appinfo/") + A, 0, 60000))
            return fail("the desktop did not bind to the board");
        return true;
    }

    ~Stand()
    {
        if (m_desktop.state() != QProcess::NotRunning) {
            m_desktop.kill();
            m_desktop.waitForFinished(5000);
        }
    }

    qint64 pid() const { return m_desktop.processId(); }
    // Messages on topic the broker handed to the desktop so far, from its log.
    int delivered(const QString &topic) const
    {
        // Counts log lines that name both the desktop's client id and the topic. The quotes around
        // the topic keep a longer one that begins the same from matching.
        const QString to = QStringLiteral("Sending PUBLISH to ") + MqttTopic::clientIdFor(W, MqttTopic::DesktopIdSuffix);
        const QString quoted = QLatin1Char('\'') + topic + QLatin1Char('\'');
        int n = 0;
        for (const QStringRef &line : m_broker.log().splitRef(QLatin1Char('\n')))
            n += line.contains(to) && line.contains(quoted) ? 1 : 0;
        return n;
    }
    QString dataRoot() const { return m_tmp.filePath(QStringLiteral("data")); }
    BoardFixture &board() { return *m_board; }
    QString error() const { return m_error; }

    // Waits for a board line with the prefix after the first `after` lines.
    bool waitBoard(const QString &prefix, int after, int timeoutMs)
    {
        // Starting at `after` keeps an older line with the same prefix from ending the wait. A
        // desktop that has exited ends it early, and running the event loop keeps the desktop's
        // state and the output pipes up to date.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            const QStringList lines = m_board->lines();
            for (int i = after; i < lines.size(); ++i)
                if (lines.at(i).startsWith(prefix))
                    return true;
            if (m_desktop.state() == QProcess::NotRunning)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            m_board->process().waitForReadyRead(20);
        }
        return false;
    }

    // Everything published before it is handled once the desktop answers the board's "on".
    bool mark(int timeoutMs = 600000)
    {
        // Counted before sending, so the answer can neither be missed nor mistaken for an earlier
        // one.
        const int before = m_board->lines().size();
        return m_board->send(QStringLiteral("status on")) &&
               waitBoard(QStringLiteral("RECV /edu/dsf/appinfo/") + A, before, timeoutMs);
    }

    // One message a line on topic, from a client of its own.
    bool flood(const QString &topic, const QStringList &messages)
    {
        QProcess pub;
        // With -l mosquitto_pub sends each line of its input as a message and exits when the input
        // closes.
        pub.start(QStringLiteral("mosquitto_pub"), {QStringLiteral("-h"), m_broker.host(), QStringLiteral("-p"),
                                                    QString::number(m_broker.port()), QStringLiteral("-t"), topic,
                                                    QStringLiteral("-q"), QStringLiteral("0"), QStringLiteral("-l")});
        if (!pub.waitForStarted(10000))
            return fail("mosquitto_pub did not start");
        // The broker's log is read by this process's event loop: it must keep running, or the
        // broker stops at a full pipe.
        QElapsedTimer t;
        t.start();
        for (const QString &m : messages) {
            pub.write(m.toUtf8() + '\n');
            // Holds back while more than 4 MiB are unwritten, so that a long flood does not pile
            // up in this process. The ten minutes are shared by the whole call.
            while (pub.bytesToWrite() > 4 * 1024 * 1024 && t.elapsed() < 600000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                pub.waitForBytesWritten(10);
            }
        }
        pub.closeWriteChannel();
        while (pub.state() != QProcess::NotRunning && t.elapsed() < 600000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            pub.waitForFinished(10);
        }
        return pub.state() == QProcess::NotRunning && pub.exitCode() == 0 ? true : fail("mosquitto_pub failed");
    }

private:
    bool fail(const char *why)
    {
        m_error = QString::fromLatin1(why);
        return false;
    }

    // Declared in order of need: destruction runs backwards, so of these the desktop goes first,
    // then the board, then the broker, and last the folder they all use.
    QTemporaryDir m_tmp;
    MosquittoFixture m_broker;
    std::unique_ptr<BoardFixture> m_board;
    QProcess m_desktop;
    QString m_error;
};

// Counts the time-stamped folders at any depth. A plain stamp has five hyphens and a numbered one
// six, so both pass, and folders with fewer are left out.
int folderCount(const QString &root)
{
    int n = 0;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        n += it.fileName().count(QLatin1Char('-')) >= 5 ? 1 : 0; // yyyy-MM-dd-hh-mm-ss[-n]
    }
    return n;
}

// Prints the figures and tells whether all targets hold. Memory may move either way by less than 5
// MiB: 210.0 to 214.2 passes, 210.0 to 215.0 does not. One unanswered try or one trip of 100 ms or
// more fails the case, whatever the median.
bool report(const char *name, int messages, double seconds, double before, double after, const Trips &during,
            const Trips &later)
{
    std::printf("%s: %d messages in %.1f s (load %s)\n", name, messages, seconds,
                qPrintable(QString::fromLatin1([] {
                    QFile f(QStringLiteral("/proc/loadavg"));
                    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
                }())));
    std::printf("  desktop RSS: %.1f MiB before, %.1f MiB after (%+.2f MiB; target within %.0f MiB)\n", before, after,
                after - before, kRssTargetMiB);
    std::printf("  second-start round trip during: %d tries, %d unanswered, median %.1f ms, max %.1f ms\n",
                during.count, during.failed, during.median, during.max);
    std::printf("  second-start round trip after:  %d tries, %d unanswered, median %.1f ms, max %.1f ms "
                "(target under %d ms)\n",
                later.count, later.failed, later.median, later.max, kRoundTripTargetMs);
    return qAbs(after - before) < kRssTargetMiB && during.failed == 0 && later.failed == 0 &&
           during.max < kRoundTripTargetMs && later.max < kRoundTripTargetMs;
}

// Runs one case on a fresh Stand. The name pictures floods the desktop with app lists holding big
// icons; any other name floods it with annotation picture requests. False means that a setup step,
// the flood or a target failed.
bool runCase(const QString &name, int messages)
{
    Stand stand;
    if (!stand.start()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(stand.error()));
        return false;
    }
    const bool pictures = name == QLatin1String("pictures");
    QString topic;
    QStringList lines;
    if (pictures) {
        topic = QStringLiteral("/edu/dsf/appinfo/") + W;
        const QString huge = QString::fromLatin1(hugePng().toBase64());
        const QString declared = QString::fromLatin1(PictureBytes::pngDeclaring({16000, 16000}).toBase64());
        std::printf("pictures: a real 12000x12000 PNG of %.0f kB, one of %d bytes declaring 16000x16000\n",
                    huge.size() * 3 / 4 / 1024.0, int(declared.size() * 3 / 4));
        for (int i = 0; i < messages + kWarmUp; ++i) {
            const QJsonObject app{{"appname", QStringLiteral("大图%1").arg(i % 2)},
                                  {"packagename", QStringLiteral("com.example.big")},
                                  {"appicon", i % 2 ? declared : huge}};
            lines << envelope(QStringLiteral("appinfo"), QStringLiteral("ack"), QJsonArray{app});
        }
    } else {
        topic = QStringLiteral("/edu/dsf/cmd/annotat/pic/") + W;
        for (int i = 0; i < messages + kWarmUp; ++i)
            lines << envelope(QStringLiteral("annotatPic"), QStringLiteral("ask"),
                              QJsonObject{{"taskId", 1711600000000LL + i}, {"type", i % 3}});
    }
    // Whatever the desktop makes once is made before the measure starts.
    if (!stand.flood(topic, lines.mid(0, kWarmUp)) || !stand.mark()) {
        std::fprintf(stderr, "%s: the warm-up was not handled\n", qPrintable(name));
        return false;
    }
    // Lets the desktop come to rest, so that `before` is not read in the middle of the warm-up's
    // work.
    QThread::msleep(2000);
    QCoreApplication::processEvents();
    const double before = rssMiB(stand.pid());
    const int deliveredBefore = stand.delivered(topic);
    const int sentBefore = stand.board().countLines(QStringLiteral("PICTURES "));

    Prober prober;
    prober.start();
    QElapsedTimer t;
    t.start();
    // The flood ends when the publisher is done, which says nothing of the desktop; mark() adds
    // the time until it has handled the messages.
    const bool flooded = stand.flood(topic, lines.mid(kWarmUp)) && stand.mark();
    const double seconds = t.elapsed() / 1000.0;
    const int foldersDuring = folderCount(stand.dataRoot());
    prober.stop();
    if (!flooded) {
        std::fprintf(stderr, "%s: the flood was not handled: %s\n", qPrintable(name), qPrintable(stand.error()));
        return false;
    }
    const Trips during = summarise(prober.samples());
    // The pictures the board sends for asks it was answered are taken in; then the desktop rests.
    QThread::msleep(3000);
    QCoreApplication::processEvents();
    stand.board().lines();
    QVector<double> after;
    for (int i = 0; i < 20; ++i) {
        after << Prober::once();
        QThread::msleep(50);
    }
    const double rssAfter = rssMiB(stand.pid());
    const bool ok = report(qPrintable(name), messages, seconds, before, rssAfter, during, summarise(after));
    // The broker may drop QoS 0 messages for a client that reads too slowly, so this tells how
    // many got through. It does not affect the result.
    std::printf("  handed to the desktop by the broker: %d of %d\n", stand.delivered(topic) - deliveredBefore, messages);
    if (!pictures)
        std::printf("  picture folders right after the flood: %d, at the end: %d; pictures the board sent: %d\n",
                    foldersDuring, folderCount(stand.dataRoot()),
                    stand.board().countLines(QStringLiteral("PICTURES ")) - sentBefore);
    return ok;
}

} // namespace

// runCase stands left of &&, so a failed case does not keep the later ones from running. An empty
// list gives 0.
int run(const QStringList &cases, int messages)
{
    bool ok = true;
    for (const QString &c : cases)
        ok = runCase(c, messages) && ok;
    return ok ? 0 : 1;
}

} // namespace DesktopFlood
