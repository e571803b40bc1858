// Request/reply round trips with the board simulator through mosquitto on loopback: the desktop's
// link (dirinfo get -> dirinfo ack, up to the listing signal) against a bare Paho client sending
// the same request text and waiting for the same answer.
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
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

const QString W = QStringLiteral("00:E0:4C:68:01:23");
const QString A = QStringLiteral("0A:1B:2C:3D:4E:5F");
const QString kPath = QStringLiteral("/storage/emulated/0/bench/");

struct Stats
{
    double seconds = 0;
    std::vector<qint64> ns;
    double rate() const { return ns.size() / seconds; }
    double pct(double p) const
    {
        std::vector<qint64> s = ns;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[std::min(s.size() - 1, size_t(p * s.size()))] / 1000.0;
    }
};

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

Stats runLink(int n)
{
    Stats st;
    MqttBusiness link;
    link.setAndroidMac(A);
    QEventLoop loop;
    QElapsedTimer one, all;
    int left = n;
    QObject::connect(&link, &MqttBusiness::signalAndoidDirInfos, &loop, [&](const QString &dir, const DirInfoList &) {
        if (dir != kPath)
            return;
        st.ns.push_back(one.nsecsElapsed());
        if (--left == 0) {
            st.seconds = all.nsecsElapsed() / 1e9;
            loop.quit();
            return;
        }
        one.start();
        link.sendDirInfoGet(kPath);
    });
    QElapsedTimer wait;
    wait.start();
    while (!link.isConnected() && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // let the start-up exchange (status, app list) pass
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    all.start();
    one.start();
    link.sendDirInfoGet(kPath);
    loop.exec();
    return st;
}

struct Bare
{
    std::mutex m;
    std::condition_variable cv;
    bool connected = false;
    int replies = 0;
};

int onBareMessage(void *ctx, char *topic, int, MQTTAsync_message *msg)
{
    auto *b = static_cast<Bare *>(ctx);
    const bool ack = QByteArray(static_cast<const char *>(msg->payload), msg->payloadlen).contains("\"ack\"");
    MQTTAsync_freeMessage(&msg);
    MQTTAsync_free(topic);
    if (ack) {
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

Stats runBare(quint16 port, int n)
{
    Stats st;
    Bare b;
    MQTTAsync c = nullptr;
    const QByteArray uri = QStringLiteral("tcp://127.0.0.1:%1").arg(port).toUtf8();
    MQTTAsync_create(&c, uri.constData(), "bench_bare", MQTTCLIENT_PERSISTENCE_NONE, nullptr);
    MQTTAsync_setCallbacks(c, &b, nullptr, &onBareMessage, nullptr);
    MQTTAsync_connectOptions o = MQTTAsync_connectOptions_initializer;
    o.keepAliveInterval = 4;
    o.cleansession = 1;
    o.onSuccess = &onBareConnected;
    o.context = &b;
    MQTTAsync_connect(c, &o);
    {
        std::unique_lock<std::mutex> l(b.m);
        b.cv.wait_for(l, std::chrono::seconds(10), [&] { return b.connected; });
    }
    MQTTAsync_responseOptions r = MQTTAsync_responseOptions_initializer;
    MQTTAsync_subscribe(c, (QStringLiteral("/edu/dsf/dirinfo/") + W).toUtf8().constData(), 0, &r);
    QThread::msleep(300);
    const QByteArray topic = (QStringLiteral("/edu/dsf/dirinfo/") + A).toUtf8();
    const QByteArray body = QByteArray(R"({"id":"1711600000000","platform":"windows","source":"pc","type":"dirinfo","action":"get","sender":{"uuid":"bench_bare","name":"Teacher","username":"Teacher","nickname":"Teacher","avatar":""},"data":{    "path": ")") +
                            kPath.toUtf8() + "\"}}";
    QElapsedTimer all, one;
    all.start();
    for (int i = 0; i < n; ++i) {
        one.start();
        MQTTAsync_message m = MQTTAsync_message_initializer;
        m.payload = const_cast<char *>(body.constData());
        m.payloadlen = body.size();
        m.qos = 2;
        MQTTAsync_responseOptions pr = MQTTAsync_responseOptions_initializer;
        const int rc = MQTTAsync_sendMessage(c, topic.constData(), &m, &pr);
        if (rc != MQTTASYNC_SUCCESS) {
            std::fprintf(stderr, "bare client: send %d failed (%d)\n", i, rc);
            break;
        }
        std::unique_lock<std::mutex> l(b.m);
        if (!b.cv.wait_for(l, std::chrono::seconds(10), [&] { return b.replies > i; })) {
            std::fprintf(stderr, "bare client: no answer to request %d\n", i);
            break;
        }
        st.ns.push_back(one.nsecsElapsed());
    }
    st.seconds = all.nsecsElapsed() / 1e9;
    MQTTAsync_disconnectOptions d = MQTTAsync_disconnectOptions_initializer;
    MQTTAsync_disconnect(c, &d);
    QThread::msleep(100);
    MQTTAsync_destroy(&c);
    return st;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int n = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;

    QTemporaryDir tmp;
    quint16 port;
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        port = s.serverPort();
    }
    QFile conf(tmp.filePath(QStringLiteral("mosquitto.conf")));
    conf.open(QIODevice::WriteOnly);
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

    QProcess board;
    board.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // its report lines go to a file: an unread pipe would stall it after 64 KiB
    const QString boardLog = tmp.filePath(QStringLiteral("board.log"));
    board.setStandardOutputFile(boardLog);
    board.start(QCoreApplication::applicationDirPath() + QStringLiteral("/lumora-board"),
                {QStringLiteral("--broker-port"), QString::number(port), QStringLiteral("--storage"), storage,
                 QStringLiteral("--mac"), A, QStringLiteral("--pc-mac"), W});
    if (!board.waitForStarted(5000)) {
        std::fprintf(stderr, "lumora-board not found beside the benchmark (build target lumora-board)\n");
        return 1;
    }
    for (QElapsedTimer t; !t.isValid() || t.elapsed() < 10000; t.isValid() ? void() : t.start()) {
        QFile log(boardLog);
        if (log.open(QIODevice::ReadOnly) && log.readAll().contains("CONNECTED"))
            break;
        QThread::msleep(20);
    }

    AppSettings::setSettingsFilePath(tmp.filePath(QStringLiteral("Lumora2.ini")));
    AppSettings::writeIniValue(QStringLiteral("BindAndroid"), QStringLiteral("windowsMac"), W);
    AppSettings::writeIniValue(QStringLiteral("Mqtt"), QStringLiteral("brokerPort"), QString::number(port));

    const Stats bare = runBare(port, n);
    const Stats link = runLink(n);

    std::printf("round trips: %d each, QoS 2 requests, QoS 0 answers, mosquitto on 127.0.0.1\n", n);
    std::printf("%-14s %10s %10s %10s\n", "", "msgs/s", "p50 us", "p99 us");
    std::printf("%-14s %10.0f %10.0f %10.0f\n", "bare Paho", bare.rate(), bare.pct(0.50), bare.pct(0.99));
    std::printf("%-14s %10.0f %10.0f %10.0f\n", "MqttBusiness", link.rate(), link.pct(0.50), link.pct(0.99));
    std::printf("ratio (MqttBusiness / bare): %.2fx\n", link.rate() / bare.rate());

    board.kill();
    board.waitForFinished();
    broker.terminate();
    broker.waitForFinished();
    return 0;
}
