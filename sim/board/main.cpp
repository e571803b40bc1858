// lumora-board: stands in for the board's Android side on one machine. Tests and the demo drive
// it through lines on standard input (see --help); it reports on standard output.
#include "sim/board/BoardLinks.h"
#include "sim/board/BoardMqtt.h"

#include <QCommandLineParser>
#include <QDir>
#include <QJsonObject>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString &text)
{
    const QByteArray b = text.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fflush(stdout);
}

const char kCommands[] =
    "Control lines on standard input:\n"
    "  compass WORD                  compass command to the PC\n"
    "  ask TASKID TYPE               picture request (annotatPic ask)\n"
    "  serial use IP | serial unuse  SerialPort message (retained)\n"
    "  progress TASKID PERCENT [NAME] transfer progress report\n"
    "  status on|off                 Android status (retained)\n"
    "  send TOPIC TYPE ACTION [JSON] any envelope\n"
    "  publish[-retained] TOPIC TEXT any payload\n"
    "  app install PKG NAME          an app installed on the board (install report, drawn icon)\n"
    "  app uninstall PKG             an app removed on the board (uninstall report)\n"
    "  pcmac MAC                     the PC's MAC that answers go to\n"
    "  offline | online | crash      leave cleanly, come back, vanish without DISCONNECT\n"
    "  quit\n";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in for the board's Android side.\n") +
                                     QString::fromLatin1(kCommands) + QString::fromLatin1(BoardLinks::commandHelp()));
    parser.addHelpOption();
    const QCommandLineOption hostOpt(QStringLiteral("broker-host"), QStringLiteral("Broker address."),
                                     QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOpt(QStringLiteral("broker-port"), QStringLiteral("Broker port."),
                                     QStringLiteral("port"), QStringLiteral("1883"));
    const QCommandLineOption storageOpt(QStringLiteral("storage"),
                                        QStringLiteral("Folder playing the Android storage /storage/emulated/0/."),
                                        QStringLiteral("dir"));
    const QCommandLineOption macOpt(QStringLiteral("mac"), QStringLiteral("The board's own MAC."),
                                    QStringLiteral("mac"), QStringLiteral("0A:1B:2C:3D:4E:5F"));
    const QCommandLineOption pcMacOpt(QStringLiteral("pc-mac"), QStringLiteral("The PC's MAC (until a binding tells it)."),
                                      QStringLiteral("mac"), QStringLiteral("00:E0:4C:68:01:23"));
    const QCommandLineOption appsOpt(QStringLiteral("apps"), QStringLiteral("JSON file with the app list: an array of {appname, packagename, appicon}; a missing icon is drawn."),
                                     QStringLiteral("file"));
    parser.addOptions({hostOpt, portOpt, storageOpt, macOpt, pcMacOpt, appsOpt});
    parser.addOptions(BoardLinks::options());
    parser.process(app);

    BoardMqtt::Options opt;
    opt.brokerHost = parser.value(hostOpt);
    opt.brokerPort = quint16(parser.value(portOpt).toUInt());
    opt.storage = parser.value(storageOpt);
    opt.ownMac = parser.value(macOpt);
    opt.pcMac = parser.value(pcMacOpt);
    opt.appsFile = parser.value(appsOpt);

    BoardMqtt mqtt(opt);
    QObject::connect(&mqtt, &BoardMqtt::line, &say);

    // ---- Other peers of the board (UDP binding, TCP stream, serial port) are constructed here.
    BoardLinks links(parser, opt.storage, opt.ownMac);
    QObject::connect(&links, &BoardLinks::line, &say);
    // ---- end of other peers

    // Copies and installs asked for over MQTT travel on the TCP stream; the report follows its end.
    struct Pending
    {
        QString kind; // "a2w", "w2a" or "install"
        QJsonObject data;
    };
    QList<Pending> transfers;
    QObject::connect(&mqtt, &BoardMqtt::requestReceived,
                     [&](const QString &, const QString &type, const QString &action, const QJsonObject &data) {
                         const QString root = BoardMqtt::kRoot;
                         auto relative = [&](const QString &androidPath) -> QString {
                             if (mqtt.localPath(androidPath).isEmpty() || androidPath.contains(QLatin1Char(' ')))
                                 return QString();
                             const QString rel = androidPath.mid(root.size());
                             return rel.isEmpty() ? QStringLiteral(".") : rel;
                         };
                         QString cmd;
                         if (type == QLatin1String("datatransfer") && action == QLatin1String("a2w")) {
                             const QString rel = relative(data.value(QStringLiteral("datapath")).toString());
                             if (!rel.isEmpty())
                                 cmd = QStringLiteral("tcp send ") + rel;
                         } else if (type == QLatin1String("datatransfer") && action == QLatin1String("w2a")) {
                             const QString rel = relative(data.value(QStringLiteral("savepath")).toString());
                             if (!rel.isEmpty())
                                 cmd = QStringLiteral("tcp recv ") + rel;
                         } else if (type == QLatin1String("cmd") && action == QLatin1String("install")) {
                             QDir(opt.storage).mkpath(QStringLiteral(".apk"));
                             cmd = QStringLiteral("tcp recv .apk");
                         }
                         if (cmd.isEmpty() || !links.command(cmd))
                             return;
                         transfers.append({action, data});
                     });
    QObject::connect(&links, &BoardLinks::line, [&](const QString &l) {
        if (!l.startsWith(QLatin1String("TCP ")) || transfers.isEmpty())
            return;
        const Pending p = transfers.takeFirst();
        const QString w = mqtt.pcMac();
        if (p.kind == QLatin1String("install")) {
            const QString apk = p.data.value(QStringLiteral("apkname")).toString().section(QLatin1Char('/'), -1);
            mqtt.publishEnvelope(QStringLiteral("/edu/dsf/appinfo/") + w, QStringLiteral("appinfo"),
                                 QStringLiteral("install"),
                                 QJsonObject{{QStringLiteral("appname"), apk.section(QLatin1Char('.'), 0, 0)},
                                             {QStringLiteral("packagename"),
                                              QStringLiteral("com.example.") + apk.section(QLatin1Char('.'), 0, 0)},
                                             {QStringLiteral("appicon"), QString()},
                                             {QStringLiteral("taskId"), p.data.value(QStringLiteral("taskId"))}});
            return;
        }
        const QString name = p.data.value(p.kind == QLatin1String("a2w") ? QStringLiteral("datapath")
                                                                          : QStringLiteral("savepath"))
                                 .toString()
                                 .section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
        mqtt.publishEnvelope(
            QStringLiteral("/edu/dsf/datatransfer/") + w, QStringLiteral("datatransfer"), QStringLiteral("progress"),
            QJsonObject{{QStringLiteral("taskId"),
                         QString::number(p.data.value(QStringLiteral("taskid")).toVariant().toLongLong())},
                        {QStringLiteral("totalfilenum"), 1},
                        {QStringLiteral("progress"), l.startsWith(QLatin1String("TCP failed")) ? 0 : 100},
                        {QStringLiteral("filename"), name},
                        {QStringLiteral("surplustime"), QStringLiteral("0秒")},
                        {QStringLiteral("surplussize"), 0},
                        {QStringLiteral("surplusnum"), 0}});
    });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&]() {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            input.setEnabled(false); // stdin closed: keep running until killed
            return;
        }
        pending.append(buf, int(n));
        int nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(nl)).trimmed();
            pending.remove(0, nl + 1);
            if (line.isEmpty())
                continue;
            if (line == QLatin1String("quit")) {
                mqtt.offline();
                // give the retained "off" and the DISCONNECT time to leave
                QTimer::singleShot(500, &app, &QCoreApplication::quit);
                return;
            }
            if (!links.command(line) && !mqtt.command(line))
                say(QStringLiteral("ERR ") + line);
        }
    });

    mqtt.start();
    say(QStringLiteral("READY"));
    return app.exec();
}
