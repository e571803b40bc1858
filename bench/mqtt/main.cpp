// Request/reply round trips with the board simulator through mosquitto on loopback: the desktop's
// link (dirinfo get -> dirinfo ack, up to the listing signal) against a bare Paho client sending
// the same request text and waiting for the same answer, in interleaved rounds compared by their
// median rates.
//   bench_mqtt [round trips a round, 2000] [rounds, 7]
#include "core/AppSettings.h"
#include "core/DirInfo.h"
#include "messaging/MqttBusiness.h"

#include <MQTTAsync.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <sys/resource.h>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

// W is the PC's address and A the board's for the link under test. The same pair goes to the first
// simulator as --pc-mac and --mac, and W also into the settings file; a mismatch would leave
// requests unanswered.
const QString W = QStringLiteral("00:E0:4C:68:01:23");
const QString A = QStringLiteral("0A:1B:2C:3D:4E:5F");
const QString kPath = QStringLiteral("/storage/emulated/0/bench/");
// The bare client's own PC and board.
const QString kBarePc = QStringLiteral("00:E0:4C:68:01:24");
const QString kBareBoard = QStringLiteral("0A:1B:2C:3D:4E:60");

// One sample per answered request in nanoseconds, plus the wall time of the whole run. The rate
// counts answers, not requests sent.
struct Stats
{
    double seconds = 0;
    std::vector<qint64> ns;
    double rate() const { return ns.size() / seconds; }
    // Takes p as a fraction and returns microseconds. The index is p * size, capped at the last
    // element: 0.50 of 2000 samples reads sorted element 1000. The empty test must come first, as
    // size() - 1 would wrap around on an empty list.
    double pct(double p) const
    {
        std::vector<qint64> s = ns;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[std::min(s.size() - 1, size_t(p * s.size()))] / 1000.0;
    }
};

// Probes with a new socket each time, waiting up to 200 ms and then pausing 50 ms, until about 10
// s have passed. A successful connection shows that the broker is listening.
bool waitAccepting(quint16 port)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// The desktop's link, connected once and used for every round.
class LinkRunner
{
public:
    // The link needs a running event loop, so the wait pumps events instead of sleeping. Returns
    // the connection state after the settling time, so a link that dropped meanwhile counts as
    // failed.
    bool start()
    {
        m_link.setAndroidMac(A);
        QElapsedTimer wait;
        wait.start();
        while (!m_link.isConnected() && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // let the start-up exchange (status, app list) pass
        QEventLoop loop;
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
        loop.exec();
        return m_link.isConnected();
    }

    // Keeps one request in flight: the first is sent here, and each matching answer records its
    // time and sends the next from inside the signal handler. Control stays in loop.exec() until n
    // answers have come or the time limit fires.
    Stats run(int n)
    {
        Stats st;
        QEventLoop loop;
        QElapsedTimer one, all;
        int left = n;
        // The lambda captures locals of this call by reference, so the connection must not outlive
        // it. Using loop as context and disconnecting afterwards both ensure that, and keep a
        // later run from being counted twice.
        const auto c = QObject::connect(&m_link, &MqttBusiness::signalAndoidDirInfos, &loop,
                                        [&](const QString &dir, const DirInfoList &) {
                                            // Listings of other folders do not answer this
                                            // request; counting them would end a round trip early
                                            // and send an extra request.
                                            if (dir != kPath)
                                                return;
                                            st.ns.push_back(one.nsecsElapsed());
                                            if (--left == 0) {
                                                st.seconds = all.nsecsElapsed() / 1e9;
                                                loop.quit();
                                                return;
                                            }
                                            // Restarted right before sending, so the handler's
                                            // bookkeeping falls outside the per-request time,
                                            // though it still counts in the run's total.
                                            one.start();
                                            m_link.sendDirInfoGet(kPath);
                                        });
        // Limits the whole run to 120 s, not each request. On expiry the loop ends with fewer than
        // n samples, which main treats as a failed round.
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        all.start();
        one.start();
        m_link.sendDirInfoGet(kPath);
        loop.exec();
        QObject::disconnect(c);
        // Still zero only if the last answer never came; the elapsed time is filled in so that
        // rate() does not divide by zero.
        if (!st.seconds)
            st.seconds = all.nsecsElapsed() / 1e9;
        return st;
    }

private:
    MqttBusiness m_link;
};

// Shared between Paho's callback threads, which write, and the main thread, which waits. Both
// fields are touched only under m.
struct Bare
{
    std::mutex m;
    std::condition_variable cv;
    bool connected = false;
    int replies = 0;
};

// Runs on a Paho thread and owns msg and topic, so it frees both, after the payload has been
// examined. Returning 1 tells Paho the message was handled; 0 would make it deliver the message
// again.
int onBareMessage(void *ctx, char *topic, int, MQTTAsync_message *msg)
{
    auto *b = static_cast<Bare *>(ctx);
    // The payload has an explicit length and need not end in a zero byte, hence the sized
    // QByteArray rather than a C string search.
    const bool ack = QByteArray(static_cast<const char *>(msg->payload), msg->payloadlen).contains("\"ack\"");
    MQTTAsync_freeMessage(&msg);
    MQTTAsync_free(topic);
    if (ack) {
        // Changing the count under the lock closes the gap between the waiter's check and its
        // sleep, where a notification could otherwise be lost.
        std::lock_guard<std::mutex> g(b->m);
        ++b->replies;
        b->cv.notify_all();
    }
    return 1;
}

void onBareConnected(void *ctx, MQTTAsync_successData *)
{
    auto *b = static_cast<Bare *>(ctx);
    std::lock_guard<std::mutex> g(b->m);
    b->connected = true;
    b->cv.notify_all();
}

// A bare Paho client sending the same request text and waiting for the same answer.
class BareRunner
{
public:
    // Callbacks are registered before connecting, as Paho requires. The connect call returns at
    // once; success arrives through onBareConnected, and the wait here gives up after 10 s.
    bool start(quint16 port)
    {
        const QByteArray uri = QStringLiteral("tcp://127.0.0.1:%1").arg(port).toUtf8();
        MQTTAsync_create(&m_c, uri.constData(), "bench_bare", MQTTCLIENT_PERSISTENCE_NONE, nullptr);
        MQTTAsync_setCallbacks(m_c, &m_b, nullptr, &onBareMessage, nullptr);
        MQTTAsync_connectOptions o = MQTTAsync_connectOptions_initializer;
        o.keepAliveInterval = 4;
        o.cleansession = 1;
        o.onSuccess = &onBareConnected;
        o.context = &m_b;
        MQTTAsync_connect(m_c, &o);
        {
            std::unique_lock<std::mutex> l(m_b.m);
            // The predicate is checked before sleeping, so a connection completed before this
            // point is still noticed.
            if (!m_b.cv.wait_for(l, std::chrono::seconds(10), [&] { return m_b.connected; }))
                return false;
        }
        MQTTAsync_responseOptions r = MQTTAsync_responseOptions_initializer;
        // Subscribing is asynchronous too. The pause after it gives the broker time to register
        // the topic, since an answer published earlier would not reach this client. QoS 0 here
        // caps the delivery of the answers.
        MQTTAsync_subscribe(m_c, (QStringLiteral("/edu/dsf/dirinfo/") + kBarePc).toUtf8().constData(), 0, &r);
        QThread::msleep(300);
        return true;
    }

    // A null handle means start was never run. The disconnect is only queued, so the short sleep
    // lets it go out before the client is destroyed; m_b is still alive then, which the callbacks
    // rely on.
    ~BareRunner()
    {
        if (!m_c)
            return;
        MQTTAsync_disconnectOptions d = MQTTAsync_disconnectOptions_initializer;
        MQTTAsync_disconnect(m_c, &d);
        QThread::msleep(100);
        MQTTAsync_destroy(&m_c);
    }

    // Sends a request, blocks until its answer is counted, then sends the next. A failed send or a
    // 10 s silence ends the run early, and main sees the short sample list.
    Stats run(int n)
    {
        Stats st;
        const QByteArray topic = (QStringLiteral("/edu/dsf/dirinfo/") + kBareBoard).toUtf8();
        // The raw string stops just after the opening quote of the path value; the path and the
        // closing characters are appended. kPath is inserted without JSON escaping, which works
        // because it has no quotes or backslashes.
        const QByteArray body =
            QByteArray(R"({"id":"1711600000000","platform":"windows","source":"pc","type":"dirinfo","action":"get","sender":{"uuid":"bench_bare","name":"Teacher","username":"Teacher","nickname":"Teacher","avatar":""},"data":{    "path": ")") +
            kPath.toUtf8() + "\"}}";
        int base;
        {
            std::lock_guard<std::mutex> g(m_b.m);
            // The counter runs on across rounds. With 2000 answers already counted, request 0 is
            // done when replies exceeds 2000, request 1 when it exceeds 2001.
            base = m_b.replies;
        }
        QElapsedTimer all, one;
        all.start();
        for (int i = 0; i < n; ++i) {
            one.start();
            MQTTAsync_message m = MQTTAsync_message_initializer;
            m.payload = const_cast<char *>(body.constData());
            m.payloadlen = body.size();
            m.qos = 2;
            MQTTAsync_responseOptions pr = MQTTAsync_responseOptions_initializer;
            const int rc = MQTTAsync_sendMessage(m_c, topic.constData(), &m, &pr);
            if (rc != MQTTASYNC_SUCCESS) {
                std::fprintf(stderr, "bare client: send %d failed (%d)\n", i, rc);
                break;
            }
            // Locked only after sending, so the callback can count an answer that arrives at once;
            // the predicate then returns without waiting.
            std::unique_lock<std::mutex> l(m_b.m);
            if (!m_b.cv.wait_for(l, std::chrono::seconds(10), [&] { return m_b.replies > base + i; })) {
                std::fprintf(stderr, "bare client: no answer to request %d\n", i);
                break;
            }
            st.ns.push_back(one.nsecsElapsed());
        }
        st.seconds = all.nsecsElapsed() / 1e9;
        return st;
    }

private:
    Bare m_b;
    MQTTAsync m_c = nullptr;
};

// Averages the two middle values for an even number of rounds and returns 0 for none: rates of
// 4000, 4200, 4400 and 5000 give 4300.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is constructed, so this has to come
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Text that is not a number converts to 0 and is raised to 1, so there is always at least one
    // request and one counted round.
    const int n = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 2000;
    const int rounds = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 7;
    // Other work on the machine then takes less of the rounds; the children inherit it.
    const bool reniced = setpriority(PRIO_PROCESS, 0, -20) == 0;

    // Declared ahead of the processes, so it is destroyed after them and its folder outlives the
    // files they use.
    QTemporaryDir tmp;
    quint16 port;
    {
        QTcpServer s;
        // Port 0 lets the system choose a free port. The block then closes the server so that
        // mosquitto can bind the same number.
        s.listen(QHostAddress::LocalHost, 0);
        port = s.serverPort();
    }
    QFile conf(tmp.filePath(QStringLiteral("mosquitto.conf")));
    conf.open(QIODevice::WriteOnly);
    // Small packets are sent at once instead of being held back for merging, which would otherwise
    // add delay to a one-at-a-time exchange.
    conf.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\nset_tcp_nodelay true\n").arg(port).toUtf8());
    conf.close();
    QProcess broker;
    broker.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), conf.fileName()});
    if (!waitAccepting(port)) {
        std::fprintf(stderr, "mosquitto did not start\n");
        return 1;
    }
    const QString storage = tmp.filePath(QStringLiteral("storage"));
    QDir().mkpath(storage + QStringLiteral("/bench"));
    QFile f(storage + QStringLiteral("/bench/课件.pptx"));
    f.open(QIODevice::WriteOnly);
    f.write("x");
    f.close();

    // A board for each client, each answering only its own PC: neither client hears the other's
    // answers. Their report lines go to files: an unread pipe would stall a board after 64 KiB.
    QProcess boards[2];
    const QString macs[2][2] = {{A, W}, {kBareBoard, kBarePc}};
    for (int i = 0; i < 2; ++i) {
        const QString boardLog = tmp.filePath(QStringLiteral("board%1.log").arg(i));
        boards[i].setProcessChannelMode(QProcess::ForwardedErrorChannel);
        boards[i].setStandardOutputFile(boardLog);
        boards[i].start(QCoreApplication::applicationDirPath() + QStringLiteral("/lumora-board"),
                        {QStringLiteral("--broker-port"), QString::number(port), QStringLiteral("--storage"), storage,
                         QStringLiteral("--mac"), macs[i][0], QStringLiteral("--pc-mac"), macs[i][1]});
        if (!boards[i].waitForStarted(5000)) {
            std::fprintf(stderr, "lumora-board not found beside the benchmark (build target lumora-board)\n");
            return 1;
        }
        // The timer starts invalid, so the first pass always runs and the step expression starts
        // it; from then on the 10 s limit applies. The log is reopened on each pass to see what
        // the board has added.
        for (QElapsedTimer t; !t.isValid() || t.elapsed() < 10000; t.isValid() ? void() : t.start()) {
            QFile log(boardLog);
            if (log.open(QIODevice::ReadOnly) && log.readAll().contains("CONNECTED"))
                break;
            QThread::msleep(20);
        }
    }

    // Address and port are written before link is constructed below, and to a temporary file,
    // which leaves the user's own settings alone.
    AppSettings::setSettingsFilePath(tmp.filePath(QStringLiteral("Lumora2.ini")));
    AppSettings::writeIniValue(QStringLiteral("BindAndroid"), QStringLiteral("windowsMac"), W);
    AppSettings::writeIniValue(QStringLiteral("Mqtt"), QStringLiteral("brokerPort"), QString::number(port));

    BareRunner bare;
    LinkRunner link;
    if (!bare.start(port) || !link.start()) {
        std::fprintf(stderr, "a client did not connect\n");
        return 1;
    }
    // Rounds alternate which client goes first; a first round of each is not counted.
    std::vector<double> bareRates, linkRates;
    Stats bareAll, linkAll;
    // Round 0 is the warm-up, so the default of 7 makes 8 passes. Odd rounds run the link first,
    // even ones the bare client.
    for (int round = 0; round <= rounds; ++round) {
        Stats b, l;
        if (round % 2) {
            l = link.run(n);
            b = bare.run(n);
        } else {
            b = bare.run(n);
            l = link.run(n);
        }
        // A short round would give a rate over waiting time rather than work, so it ends the
        // benchmark with code 1.
        if (int(b.ns.size()) != n || int(l.ns.size()) != n) {
            std::fprintf(stderr, "round %d: %d of %d bare and %d link answers\n", round, int(b.ns.size()), n,
                         int(l.ns.size()));
            return 1;
        }
        std::printf("%s: bare %.0f/s, link %.0f/s\n", round ? qPrintable(QStringLiteral("round %1").arg(round))
                                                          : "warm-up (not counted)",
                    b.rate(), l.rate());
        if (round == 0)
            continue;
        bareRates.push_back(b.rate());
        linkRates.push_back(l.rate());
        // Latencies are pooled over all counted rounds, 7 * 2000 = 14000 per client by default,
        // while the rates stay one per round for the median.
        bareAll.ns.insert(bareAll.ns.end(), b.ns.begin(), b.ns.end());
        linkAll.ns.insert(linkAll.ns.end(), l.ns.begin(), l.ns.end());
    }

    const double bareMedian = median(bareRates), linkMedian = median(linkRates);
    std::printf("round trips: %d rounds of %d each, QoS 2 requests, QoS 0 answers, mosquitto on 127.0.0.1%s\n",
                rounds, n, reniced ? ", at nice -20" : "");
    std::printf("%-14s %14s %10s %10s\n", "", "median msgs/s", "p50 us", "p99 us");
    std::printf("%-14s %14.0f %10.0f %10.0f\n", "bare Paho", bareMedian, bareAll.pct(0.50), bareAll.pct(0.99));
    std::printf("%-14s %14.0f %10.0f %10.0f\n", "MqttBusiness", linkMedian, linkAll.pct(0.50), linkAll.pct(0.99));
    // 4500/s against 5000/s gives 0.9, the lowest ratio that still returns 0; anything below
    // returns 2.
    const double ratio = linkMedian / bareMedian;
    std::printf("ratio of medians (MqttBusiness / bare): %.2fx (target at least 0.9x): %s\n", ratio,
                ratio >= 0.9 ? "met" : "NOT met");

    for (QProcess &board : boards) {
        board.kill();
        board.waitForFinished();
    }
    broker.terminate();
    broker.waitForFinished();
    return ratio >= 0.9 ? 0 : 2;
}
