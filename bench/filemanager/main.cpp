// A board folder of many entries listed and shown in the file manager's list view, from the
// request to the painted view, against the same listing read by a bare Paho client and put into
// a plain QListWidget, in the same run; peak memory of each half.
//   bench_filemanager [--entries N] [--rounds N]
#include "support/LinkFixture.h"
#include "support/MosquittoFixture.h"

#include "core/AppSettings.h"
#include "core/HeapTuning.h"
#include "core/PublicUtils.h"
#include "core/ui/FileIcons.h"
#include "filemanager/FileManageWindow.h"
#include "messaging/MqttBusiness.h"
#include "support/ProcMemory.h"

#include <MQTTAsync.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// W is the desktop's address and A the board's, as the board's --pc-mac and --mac options show. A
// topic ends in the address of its receiver: requests go out to A, listings come back to W.
const QString W = QStringLiteral("00:E0:4C:68:01:23");
const QString A = QStringLiteral("0A:1B:2C:3D:4E:5F");
// The folder as the board names it; makeFolder builds it under the temporary storage folder.
// BareClient::show compares this text with the answer's dir exactly, so the trailing slash belongs
// to it.
const QString kFolder = QStringLiteral("/storage/emulated/0/大目录/");
constexpr int kTimeoutMs = 60000;
// The file manager shows itself this long after the listing that opened it.
constexpr int kWindowShowDelayMs = 300;

// Gives dir exactly `entries` direct children, because both halves know a listing is complete by
// comparing their row count with that number. The index in each name keeps the names apart, and
// 10000 entries come out as 500 folders and 9500 files.
void makeFolder(const QString &dir, int entries)
{
    QDir().mkpath(dir);
    for (int i = 0; i < entries; ++i) {
        // a folder every 20 entries, files of a few sizes, Chinese and Latin names
        if (i % 20 == 0) {
            QDir().mkpath(QStringLiteral("%1/文件夹 %2").arg(dir).arg(i, 5, 10, QLatin1Char('0')));
            continue;
        }
        static const char *suffixes[] = {"txt", "docx", "png", "mp4", "pdf"};
        // Entry 7 becomes 讲义_00007.png and is empty, since 7 % 7 * 100 is 0; entry 8 becomes
        // lesson_00008.mp4 with 100 bytes. Sizes stay between 0 and 600 bytes.
        QFile f(QStringLiteral("%1/%2_%3.%4")
                    .arg(dir, i % 2 ? QStringLiteral("讲义") : QStringLiteral("lesson"))
                    .arg(i, 5, 10, QLatin1Char('0'))
                    .arg(QLatin1String(suffixes[i % 5])));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(i % 7 * 100, 'x'));
    }
}

// Waits until the board has sent nothing for a while: the file manager asks for the listing of
// every sub-folder of the folder it shows, and a round started while the board still answers
// those would measure the board's backlog, not the view.
void settle(const MosquittoFixture &broker)
{
    const QString boardSent = QStringLiteral("Received PUBLISH from android_");
    QElapsedTimer bound;
    bound.start();
    int before = broker.logCount(boardSent);
    // Quiet means that two counts 250 ms apart are equal, so the wait lasts at least 250 ms. A
    // board that keeps sending is given up on after kTimeoutMs, and the caller is not told.
    do {
        QTest::qWait(250);
        const int now = broker.logCount(boardSent);
        if (now == before)
            return;
        before = now;
    } while (bound.elapsed() < kTimeoutMs);
}

// Records the end of the first paint of a widget's viewport once `ready` holds.
class PaintProbe final : public QObject
{
public:
    PaintProbe(QWidget *viewport, std::function<bool()> ready) : m_ready(std::move(ready))
    {
        viewport->installEventFilter(this);
    }
    // Starts a new round by dropping the last figures. Only the address of the clock is kept, so
    // it can be started after arming, as both halves do.
    void arm(const QElapsedTimer *clock)
    {
        m_clock = clock;
        m_doneNs = -1;
        m_filledNs = -1;
        m_pending = false;
    }
    qint64 doneNs() const { return m_doneNs; }
    // The moment the view held every entry, before it was shown and painted.
    void filled()
    {
        if (m_clock && m_filledNs < 0)
            m_filledNs = m_clock->nsecsElapsed();
    }
    qint64 filledNs() const { return m_filledNs; }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Paints of a view that is still empty or partly filled fail m_ready and are passed over.
        // m_pending keeps a second paint, arriving before the timer fires, from moving the
        // recorded time.
        if (e->type() == QEvent::Paint && m_clock && m_doneNs < 0 && !m_pending && m_ready()) {
            // the paint runs after this filter: take the time on the next turn
            m_pending = true;
            QTimer::singleShot(0, this, [this] { m_doneNs = m_clock->nsecsElapsed(); });
        }
        return false;
    }

private:
    std::function<bool()> m_ready;
    const QElapsedTimer *m_clock = nullptr;
    qint64 m_doneNs = -1;
    qint64 m_filledNs = -1;
    bool m_pending = false;
};

// The bare client: Paho's async API, a hand-written envelope, Qt's JSON reader, a QListWidget.
class BareClient
{
public:
    // Connecting and subscribing are asynchronous and chained: the connect callback subscribes,
    // and the subscribe callback sets m_ready. Paho calls both on a thread of its own, which is
    // why m_ready is atomic, and the context carries the object through the C interface.
    explicit BareClient(const MosquittoFixture &broker)
    {
        const QByteArray uri = QStringLiteral("tcp://%1:%2").arg(broker.host()).arg(broker.port()).toUtf8();
        MQTTAsync_create(&m_h, uri.constData(), "bench_bare_client", MQTTCLIENT_PERSISTENCE_NONE, nullptr);
        MQTTAsync_setCallbacks(m_h, this, nullptr, &BareClient::arrived, nullptr);
        MQTTAsync_connectOptions o = MQTTAsync_connectOptions_initializer;
        o.keepAliveInterval = 4;
        o.cleansession = 1;
        o.context = this;
        o.onSuccess = [](void *ctx, MQTTAsync_successData *) {
            auto *self = static_cast<BareClient *>(ctx);
            MQTTAsync_responseOptions r = MQTTAsync_responseOptions_initializer;
            r.context = ctx;
            r.onSuccess = [](void *c, MQTTAsync_successData *) { static_cast<BareClient *>(c)->m_ready = true; };
            MQTTAsync_subscribe(self->m_h, ("/edu/dsf/dirinfo/" + W).toUtf8().constData(), 0, &r);
        };
        MQTTAsync_connect(m_h, &o);
        m_list.setViewMode(QListView::ListMode);
        m_list.resize(1500, 1000);
        m_probe = new PaintProbe(m_list.viewport(), [this] { return m_list.count() == m_expect && m_list.isVisible(); });
    }
    ~BareClient()
    {
        MQTTAsync_setCallbacks(m_h, nullptr, nullptr, nullptr, nullptr);
        MQTTAsync_disconnectOptions d = MQTTAsync_disconnectOptions_initializer;
        MQTTAsync_disconnect(m_h, &d);
        MQTTAsync_destroy(&m_h);
        delete m_probe;
    }
    // Has to succeed before the first round: a listing sent before the subscription stands would
    // not reach this client. qWaitFor keeps the event loop running meanwhile.
    bool waitReady() { return QTest::qWaitFor([this] { return m_ready.load(); }, 10000); }

    PaintProbe *probe() const { return m_probe; }
    // Nanoseconds from the request to the painted list; -1 on timeout.
    qint64 round(int expect)
    {
        // With the list hidden and emptied, rows of the last round cannot satisfy the probe, and
        // the paint that ends this one comes from show().
        m_list.hide();
        m_list.clear();
        m_expect = expect;
        QElapsedTimer clock;
        m_probe->arm(&clock);
        clock.start();
        const QByteArray env =
            "{\"id\":\"" + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) +
            "\",\"platform\":\"windows\",\"source\":\"pc\",\"type\":\"dirinfo\",\"action\":\"get\",\"sender\":{},"
            "\"data\":{\"path\":\"" + kFolder.toUtf8() + "\"}}";
        MQTTAsync_message m = MQTTAsync_message_initializer;
        m.payload = const_cast<char *>(env.constData());
        m.payloadlen = env.size();
        m.qos = 2;
        MQTTAsync_responseOptions r = MQTTAsync_responseOptions_initializer;
        MQTTAsync_sendMessage(m_h, ("/edu/dsf/dirinfo/" + A).toUtf8().constData(), &m, &r);
        if (!QTest::qWaitFor([&] { return m_probe->doneNs() >= 0; }, kTimeoutMs))
            return -1;
        return m_probe->doneNs();
    }

private:
    // Runs on a Paho thread, so it touches no widget: it copies the payload, frees the message and
    // topic as Paho requires of the receiver, and queues show() for the GUI thread. Returning 1
    // tells Paho the message was taken; 0 would make it deliver the message again.
    static int arrived(void *ctx, char *topic, int, MQTTAsync_message *msg)
    {
        auto *self = static_cast<BareClient *>(ctx);
        const QByteArray payload(static_cast<const char *>(msg->payload), msg->payloadlen);
        MQTTAsync_freeMessage(&msg);
        MQTTAsync_free(topic);
        QMetaObject::invokeMethod(qApp, [self, payload] { self->show(payload); }, Qt::QueuedConnection);
        return 1;
    }
    void show(const QByteArray &payload)
    {
        const QJsonObject data = QJsonDocument::fromJson(payload).object().value(QStringLiteral("data")).toObject();
        if (data.value(QStringLiteral("dir")).toString() != kFolder)
            return;
        const QIcon dirIcon = m_list.style()->standardIcon(QStyle::SP_DirIcon);
        const QIcon fileIcon = m_list.style()->standardIcon(QStyle::SP_FileIcon);
        m_list.setUpdatesEnabled(false);
        for (const QJsonValue &v : data.value(QStringLiteral("fileList")).toArray()) {
            const QJsonObject e = v.toObject();
            const bool dir = e.value(QStringLiteral("type")).toString() == QLatin1String("dir");
            m_list.addItem(new QListWidgetItem(dir ? dirIcon : fileIcon, e.value(QStringLiteral("name")).toString()));
        }
        m_list.setUpdatesEnabled(true);
        // Stamped before show(), so the filled time holds the request, the answer, the parsing and
        // the inserting, but no painting.
        if (m_list.count() == m_expect)
            m_probe->filled();
        m_list.show();
    }

    MQTTAsync m_h = nullptr;
    std::atomic<bool> m_ready{false};
    QListWidget m_list;
    PaintProbe *m_probe = nullptr;
    int m_expect = 0;
};

// The list is taken by value because it gets sorted. An even count gives the upper of the two
// middle values: 10, 20, 30, 40 has index 4 / 2 = 2 and yields 30. An empty list yields -1.
double medianOf(QList<double> s)
{
    std::sort(s.begin(), s.end());
    return s.isEmpty() ? -1 : s.at(s.size() / 2);
}

// The results of one way of measuring. An empty ms means that it failed, which print() and the
// ratios in main test before using the medians.
struct Figures
{
    QList<double> ms;       // request to painted view
    QList<double> filledMs; // request to a view holding every entry
    qint64 peakKiB = -1;
    double median() const { return medianOf(ms); }
    double filledMedian() const { return medianOf(filledMs); }
};

void print(const char *what, const Figures &f)
{
    if (f.ms.isEmpty()) {
        std::printf("%-34s not measured\n", what);
        return;
    }
    QStringList rounds;
    for (double v : f.ms)
        rounds << QString::number(v, 'f', 1);
    std::printf("%-34s painted: median %8.1f ms (rounds %s); filled: median %8.1f ms; peak %6.1f MiB\n", what,
                f.median(), qPrintable(rounds.join(QLatin1String(", "))), f.filledMedian(), f.peakKiB / 1024.0);
}

} // namespace

// Measures the bare client first and the file manager second, against the same broker and board.
// The client lives in a block of its own, so it is gone before the other half's memory is
// measured. A fixture or bare round that fails ends the run with 1; a failure in the file manager
// half leaves its figures empty and the run goes on.
int main(int argc, char **argv)
{
    keepLargeBuffersOutOfHeap(); // as the desktop does at start
    // QApplication picks its platform plugin when it is built, so this choice has to come before
    // it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption entriesOpt(QStringLiteral("entries"), QStringLiteral("Entries of the folder."),
                                        QStringLiteral("n"), QStringLiteral("10000"));
    const QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("Measured rounds of each half."),
                                       QStringLiteral("n"), QStringLiteral("3"));
    parser.addHelpOption();
    parser.addOptions({entriesOpt, roundsOpt});
    parser.process(app);
    const int entries = qMax(1, parser.value(entriesOpt).toInt());
    const int rounds = qMax(1, parser.value(roundsOpt).toInt());

    QTemporaryDir tmp;
    const QString storage = tmp.filePath(QStringLiteral("storage"));
    makeFolder(storage + QStringLiteral("/大目录"), entries);
    MosquittoFixture broker;
    if (!broker.start()) {
        std::fprintf(stderr, "mosquitto did not start\n");
        return 1;
    }
    BoardFixture board(broker, storage,
                       {QStringLiteral("--mac"), A, QStringLiteral("--pc-mac"), W, QStringLiteral("--udp-port"),
                        QString::number(freeUdpPort()), QStringLiteral("--tcp-port"), QString::number(freeTcpPort())});
    if (!board.waitConnected()) {
        std::fprintf(stderr, "lumora-board did not connect (LUMORA_BIN_DIR?)\n");
        return 1;
    }
    std::printf("folder of %d entries, %d rounds each after one not counted\n", entries, rounds);

    Figures bare;
    {
        BareClient client(broker);
        if (!client.waitReady()) {
            std::fprintf(stderr, "bare client did not subscribe\n");
            return 1;
        }
        settle(broker);
        // This first round is not counted and takes the one-time costs. The peak is reset after
        // it, so a passing peak here does not enter the figure.
        client.round(entries);
        resetPeakMemory();
        for (int i = 0; i < rounds; ++i) {
            settle(broker);
            const qint64 ns = client.round(entries);
            if (ns < 0) {
                std::fprintf(stderr, "bare client: no painted list\n");
                return 1;
            }
            bare.ms << ns / 1e6;
            bare.filledMs << client.probe()->filledNs() / 1e6;
        }
        bare.peakKiB = procStatusKiB("VmHWM:");
    }

    Figures window;
    Figures browsing; // the window already open: the teacher goes into the folder
    {
        // Written before the link and the window are built, so that settings read during
        // construction already name this broker's port and the desktop's address.
        writeLinkSettings({{QStringLiteral("BindAndroid/windowsMac"), W},
                           {QStringLiteral("Mqtt/brokerPort"), broker.port()},
                           {QStringLiteral("fileBowers/listType"), QStringLiteral("1")}});
        MqttBusiness::setIconSources(&FileIcons::getFolderIcon, &FileIcons::getSuffixIcon);
        MqttBusiness link;
        link.setAndroidMac(A);
        link.subscribeAndroidStatus();
        PublicUtils::getInstance()->setMqttBusiness(&link);
        // A connection alone is not enough, since a listing sent before the subscription would be
        // lost. The broker's log shows when the dirinfo subscription was taken; the closing
        // newline keeps longer topics from matching.
        const bool subscribed = QTest::qWaitFor([&] { return link.isConnected(); }, 10000) && QTest::qWaitFor([&] {
            return broker.logCount(QStringLiteral("00E04C680123_viveridurede 0 /edu/dsf/dirinfo/") + W + '\n') >= 1;
        }, 10000);
        if (!subscribed)
            std::printf("file manager window: the link did not subscribe\n");
        FileManageWindow win;
        QTest::qWait(500); // the root listing it asks for at construction
        auto *list = win.findChild<QListWidget *>(QStringLiteral("listViewIconFile"));
        if (!list) {
            std::printf("file manager window: no entry view \"listViewIconFile\" to measure\n");
        } else {
            PaintProbe probe(list->viewport(), [&] { return win.isVisible() && list->count() == entries; });
            // rowsInserted comes after the rows are in the model, so count() already includes
            // them, whether they arrive singly or in batches. Using the probe as context ends the
            // connection with it.
            QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, &probe, [&] {
                if (list->count() == entries)
                    probe.filled();
            });
            // One request of the folder after `prepare`; nanoseconds to the painted view, -1 on timeout.
            auto timed = [&](const std::function<bool()> &prepare) -> qint64 {
                if (!prepare())
                    return -1;
                QElapsedTimer clock;
                probe.arm(&clock);
                clock.start();
                win.openAndroidPath(kFolder, QStringLiteral("dir"));
                if (!QTest::qWaitFor([&] { return probe.doneNs() >= 0; }, kTimeoutMs))
                    return -1;
                return probe.doneNs();
            };
            // Runs one uncounted round, resets the peak, then takes the counted rounds. A single
            // failure empties into.ms, so the result is reported as not measured rather than as a
            // median of fewer rounds.
            auto measure = [&](const std::function<bool()> &prepare, Figures &into, const char *what) {
                timed(prepare);
                resetPeakMemory();
                for (int i = 0; i < rounds; ++i) {
                    const qint64 ns = timed(prepare);
                    if (ns < 0) {
                        std::printf("file manager window: no painted view of %d entries %s\n", entries, what);
                        into.ms.clear();
                        break;
                    }
                    into.ms << ns / 1e6;
                    into.filledMs << probe.filledNs() / 1e6;
                }
                into.peakKiB = procStatusKiB("VmHWM:");
            };
            // Hidden: the listing shows the window.
            measure(
                [&] {
                    win.hide();
                    settle(broker);
                    return true;
                },
                window, "from a hidden window");
            // Open, on the storage root, then into the folder: no show delay applies.
            const QString root = QStringLiteral("/storage/emulated/0/");
            measure(
                [&] {
                    // Two waits are needed: this one for requests left from the last round, the
                    // later one for those that showing the root sets off. In between, a row count
                    // other than `entries` shows that the big folder's rows are gone.
                    settle(broker);
                    win.openAndroidPath(root, QStringLiteral("dir"));
                    const bool ok = QTest::qWaitFor([&] { return win.isVisible() && list->count() != entries; },
                                                    kTimeoutMs);
                    settle(broker);
                    return ok;
                },
                browsing, "while open");
        }
        // The link is a local of this block, so PublicUtils must stop handing it out before it is
        // destroyed.
        PublicUtils::getInstance()->setMqttBusiness(nullptr);
    }

    print("bare Paho + QListWidget", bare);
    print("file manager list view", window);
    print("file manager, window open", browsing);
    // The bare figures need no such test: there is at least one round, and a failed one has
    // already ended main. A ratio divides medians, so 300 ms against 200 ms prints 1.50.
    if (!window.ms.isEmpty()) {
        std::printf("ratio painted %.2f, filled %.2f (target at most 2.00); peak %.1f MiB (target under 150)\n",
                    window.median() / bare.median(), window.filledMedian() / bare.filledMedian(),
                    window.peakKiB / 1024.0);
        // The window shows itself a fixed time after the listing arrived; that wait is its design,
        // not its speed.
        std::printf("painted less the window's show delay of %d ms: ratio %.2f\n", kWindowShowDelayMs,
                    (window.median() - kWindowShowDelayMs) / bare.median());
    }
    if (!browsing.ms.isEmpty())
        std::printf("window open: ratio painted %.2f, filled %.2f (target at most 2.00); peak %.1f MiB (target under 150)\n",
                    browsing.median() / bare.median(), browsing.filledMedian() / bare.filledMedian(),
                    browsing.peakKiB / 1024.0);
    return 0;
}
