// Hostile messages at the desktop's Android link through mosquitto on loopback, and the memory
// the program keeps afterwards: duplicate keys (a 1.7 MB listing with 100,000 copies of one
// key), deep nesting and 16 MiB of one key, in turn. After each a small command follows on
// another topic; once its signal came the hostile one was handled. The hostile ones go out
// through mosquitto_pub, the marks through the program's own client.
// Then the floods of DesktopFlood.h at the running desktop program.
//
//     bench_hostile_mqtt [messages] [--only json,pictures,asks]   (1000 of each, all three unless given)
#include "DesktopFlood.h"

#include "core/AndroidAppInfo.h"
#include "core/AppSettings.h"
#include "core/DirInfo.h"
#include "core/HeapTuning.h"
#include "messaging/MqttBusiness.h"
#include "messaging/MqttTopic.h"
#include "messaging/MqttUtils.h"
#include "support/MosquittoFixture.h"
#include "support/ProcMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <malloc.h>

#include <cstdio>

namespace {

const QString W = QStringLiteral("00:E0:4C:68:01:23");
const QString A = QStringLiteral("0A:1B:2C:3D:4E:5F");
constexpr double kMiB = 1024.0 * 1024.0;

qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int runJsonCase(int total);

int main(int argc, char **argv)
{
    keepLargeBuffersOutOfHeap(); // as the desktop does at start
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int total = 1000;
    QStringList cases{QStringLiteral("json"), QStringLiteral("pictures"), QStringLiteral("asks")};
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--only") && i + 1 < args.size())
            cases = args.at(++i).split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (args.at(i).toInt() > 0)
            total = args.at(i).toInt();
    }
    int code = 0;
    if (cases.removeAll(QStringLiteral("json")) > 0)
        code = runJsonCase(total);
    return DesktopFlood::run(cases, total) || code ? 1 : 0;
}

int runJsonCase(int total)
{

    QTemporaryDir tmp;
    MosquittoFixture broker;
    if (!broker.start()) {
        std::fprintf(stderr, "mosquitto did not start\n");
        return 1;
    }
    const quint16 port = broker.port();
    AppSettings::setSettingsFilePath(tmp.filePath(QStringLiteral("Lumora2.ini")));
    AppSettings::writeIniValue(QStringLiteral("BindAndroid"), QStringLiteral("windowsMac"), W);
    AppSettings::writeIniValue(QStringLiteral("Mqtt"), QStringLiteral("brokerPort"), QString::number(port));

    QString dup = QStringLiteral(R"({"type":"dirinfo","action":"ack","data":{"dir":"/","fileList":[]})");
    for (int i = 0; i < 100000; ++i)
        dup += QStringLiteral(R"(,"data":{"k":"v"})");
    dup += QLatin1Char('}');
    const QString deep = QStringLiteral(R"({"type":"appinfo","action":"ack","data":)") + QString(200000, QLatin1Char('['))
        + QString(200000, QLatin1Char(']')) + QLatin1Char('}');
    const QString huge = QStringLiteral(R"({"type":"dirinfo","action":"ack","data":{"dir":"/","fileList":[],")")
        + QString(16 * 1024 * 1024, QLatin1Char('k')) + QStringLiteral(R"(":1}})");
    const QList<QPair<QString, QString>> kinds{{MqttTopic::DirInfo + W, dup},
                                               {MqttTopic::AppInfo + W, deep},
                                               {MqttTopic::DirInfo + W, huge}};
    QStringList files;
    for (int k = 0; k < kinds.size(); ++k) {
        files << tmp.filePath(QStringLiteral("kind%1.json").arg(k));
        QFile f(files.last());
        f.open(QIODevice::WriteOnly);
        f.write(kinds.at(k).second.toUtf8());
    }
    const QString mark = QStringLiteral(R"({"type":"SerialPort","action":"use","data":{"androidIp":"127.0.0.9"}})");

    MqttBusiness link{QString()};
    link.setAndroidMac(A);
    int marks = 0, others = 0;
    QObject::connect(&link, &MqttBusiness::signalSerialPortType, [&] { ++marks; });
    QObject::connect(&link, &MqttBusiness::signalAndoidDirInfos, [&] { ++others; });
    QObject::connect(&link, &MqttBusiness::signalGetAnAppSuccess, [&] { ++others; });
    MqttUtils publisher;
    publisher.connectToHost(QStringLiteral("127.0.0.1"), port, QStringLiteral("hostile"), QStringLiteral("/hostile/will"),
                            QString());
    if (!waitFor([&] { return link.isConnected() && publisher.state() == 2; }, 10000)) {
        std::fprintf(stderr, "no connection to the broker\n");
        return 1;
    }
    QThread::msleep(300); // the link's subscriptions go out once it is connected
    QCoreApplication::processEvents();

    QVector<double> kindSeconds(kinds.size());
    const auto sendOne = [&](int i) {
        QElapsedTimer one;
        one.start();
        const auto guard = qScopeGuard([&] { kindSeconds[i % kinds.size()] += one.elapsed() / 1000.0; });
        const auto &kind = kinds.at(i % kinds.size());
        const int before = marks;
        // mosquitto_pub has the message at the broker when it ends, so the mark comes after it.
        QProcess pub;
        pub.start(QStringLiteral("mosquitto_pub"), {QStringLiteral("-p"), QString::number(port), QStringLiteral("-t"),
                                                    kind.first, QStringLiteral("-f"), files.at(i % kinds.size())});
        if (!pub.waitForFinished(30000) || pub.exitCode() != 0)
            return false;
        publisher.publish(MqttTopic::CmdSerialPort + W, mark, 0, false);
        return waitFor([&] { return marks > before; }, 30000);
    };
    // One of each first: whatever the link makes once is made before the measure starts.
    for (int i = 0; i < kinds.size(); ++i)
        if (!sendOne(i)) {
            std::fprintf(stderr, "the link did not answer the warm-up\n");
            return 1;
        }
    malloc_trim(0);
    const qint64 heapBefore = heapInUse(), rssBefore = procStatusKiB("VmRSS:");
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < total; ++i)
        if (!sendOne(i)) {
            std::fprintf(stderr, "message %d was not followed by its mark\n", i);
            return 1;
        }
    const double seconds = t.elapsed() / 1000.0;
    malloc_trim(0);
    const qint64 heapGrown = heapInUse() - heapBefore, rssGrown = procStatusKiB("VmRSS:") - rssBefore;
    std::printf("%d hostile messages (duplicate keys, deep nesting, 16 MiB of one key, in turn) in %.1f s\n", total,
                seconds);
    std::printf("  heap in use: %+.2f MiB   RSS: %+.2f MiB   (target: within 5 MiB)\n", heapGrown / kMiB,
                rssGrown / 1024.0);
    const struct mallinfo2 info = mallinfo2();
    // Memory the allocator holds free for the next message, not yet handed back to the system.
    std::printf("  allocator: %.2f MiB free in its arenas, %.2f MiB mapped in all\n", info.fordblks / kMiB,
                (info.arena + info.hblkhd) / kMiB);
    std::printf("  seconds per kind: duplicate keys %.1f, deep nesting %.1f, 16 MiB key %.1f\n", kindSeconds[0],
                kindSeconds[1], kindSeconds[2]);
    std::printf("  marks handled: %d, signals from hostile messages: %d\n", marks - int(kinds.size()), others);
    broker.stop();
    return qAbs(heapGrown) < 5 * kMiB && qAbs(rssGrown) < 5 * 1024 && others == 0 ? 0 : 1;
}
