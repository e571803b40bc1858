// lumora-board: stands in for the board's Android side on one machine. Tests and the demo drive
// it through lines on standard input (see --help); it reports on standard output.
#include "sim/board/BoardDeliveries.h"
#include "sim/board/BoardLinks.h"
#include "sim/board/BoardMqtt.h"
#include "sim/board/BoardPhone.h"
#include "sim/board/BoardSerial.h"
#include "sim/board/BoardTransfers.h"

#include <QCommandLineParser>
#include <QDir>
#include <QHostAddress>
#include <QJsonObject>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// Writes one line to standard output and flushes it. On a pipe stdout is block-buffered, so
// without the flush a program waiting for a line could wait until the buffer fills.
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

// Hands each control line from standard input to handle; "quit" goes to quit.
void readControlLines(QSocketNotifier &input, QByteArray &pending, const std::function<bool(const QString &)> &handle,
                      const std::function<void()> &quit)
{
    // The lambda holds references to input and pending but copies of handle and quit. The caller
    // must therefore keep the notifier and the buffer alive for as long as the event loop runs,
    // while the two callbacks may be temporaries.
    QObject::connect(&input, &QSocketNotifier::activated, [&input, &pending, handle, quit]() {
        char buf[4096];
        // Reads the descriptor directly, because the notifier watches the descriptor and would not
        // fire for bytes already sitting in a stdio buffer.
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            // A descriptor at end of file stays readable, so leaving the notifier enabled would
            // make it fire over and over.
            input.setEnabled(false); // stdin closed: keep running until killed
            return;
        }
        pending.append(buf, int(n));
        int nl;
        // A read may end in the middle of a line, so only text up to a newline is taken and the
        // rest waits. With "offline\nqu" followed by "it\n", the first call handles "offline" and
        // keeps "qu", and the second completes "quit". Decoding a whole line at a time also keeps
        // a UTF-8 character split between two reads intact.
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(nl)).trimmed();
            pending.remove(0, nl + 1);
            if (line.isEmpty())
                continue;
            if (line == QLatin1String("quit")) {
                // Lines after "quit" in the same chunk stay in pending and are not handled now.
                quit();
                return;
            }
            if (!handle(line))
                say(QStringLiteral("ERR ") + line);
        }
    });
}

// The phone alone: no board presence, binding or stream of the board's own.
int runPhone(QCoreApplication &app, const QCommandLineParser &parser, const QString &storage)
{
    // The options shared with board mode go in as a base for fromParser. The MAC is not set here,
    // so it can only be checked on the result.
    BoardPhone::Options base;
    base.storage = storage;
    base.brokerPort = quint16(parser.value(QStringLiteral("broker-port")).toUInt());
    base.tcpPort = quint16(parser.value(QStringLiteral("tcp-port")).toUInt());
    const BoardPhone::Options opt = BoardPhone::fromParser(parser, base);
    if (!BoardMqtt::isMac(opt.ownMac)) {
        std::fprintf(stderr, "lumora-board: \"%s\" is no MAC (six hex pairs joined by \":\", either case)\n",
                     qPrintable(opt.ownMac));
        return 2;
    }
    BoardPhone phone(opt);
    // Connected before startFromParser, so lines the phone emits while starting reach standard
    // output.
    QObject::connect(&phone, &BoardPhone::line, &say);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    // The lambdas refer to locals of this function, which stay valid because exec() below does not
    // return until the application quits.
    readControlLines(
        input, pending, [&](const QString &line) { return phone.command(line); }, [&] { app.quit(); });
    // Printed before the phone starts, so a driver sees READY ahead of the lines that starting
    // produces. Control lines are read only once exec() runs; those written earlier wait in the
    // pipe.
    say(QStringLiteral("READY"));
    phone.startFromParser(parser);
    return app.exec();
}

} // namespace

// Parses the options, then either hands over to runPhone or builds the board's peers, wires their
// lines to say and their requests to each other, and starts MQTT last. A malformed MAC ends the
// program with exit code 2 before a peer is built.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in for the board's Android side.\n") +
                                     QString::fromLatin1(kCommands) + QString::fromLatin1(BoardLinks::commandHelp()) +
                                     QString::fromLatin1(BoardTransfers::commandHelp()) +
                                     QString::fromLatin1(BoardDeliveries::commandHelp()) +
                                     QString::fromLatin1(BoardSerial::commandHelp()) +
                                     QString::fromLatin1(BoardPhone::commandHelp()));
    parser.addHelpOption();
    const QCommandLineOption hostOpt(QStringLiteral("broker-host"), QStringLiteral("Broker address."),
                                     QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOpt(QStringLiteral("broker-port"), QStringLiteral("Broker port."),
                                     QStringLiteral("port"), QStringLiteral("1883"));
    const QCommandLineOption storageOpt(QStringLiteral("storage"),
                                        QStringLiteral("Folder playing the Android storage /storage/emulated/0/."),
                                        QStringLiteral("dir"));
    const QCommandLineOption macOpt(
        QStringLiteral("mac"),
        QStringLiteral("The board's own MAC, either case; answers and topics carry it as given."),
        QStringLiteral("mac"), QStringLiteral("0A:1B:2C:3D:4E:5F"));
    const QCommandLineOption pcMacOpt(QStringLiteral("pc-mac"), QStringLiteral("The PC's MAC (until a binding tells it)."),
                                      QStringLiteral("mac"), QStringLiteral("00:E0:4C:68:01:23"));
    const QCommandLineOption appsOpt(QStringLiteral("apps"), QStringLiteral("JSON file with the app list: an array of {appname, packagename, appicon}; a missing icon is drawn."),
                                     QStringLiteral("file"));
    const QCommandLineOption announceOpt(
        QStringLiteral("announce-serial"),
        QStringLiteral("Announce the board's UDP address (--udp-address) on the SerialPort topic of each desktop "
                       "that comes up, as the service does, so the desktop binds by itself."));
    parser.addOptions({hostOpt, portOpt, storageOpt, macOpt, pcMacOpt, appsOpt, announceOpt});
    // All the peers share one parser, so an option name may be declared only once across these
    // lists. The names udp-address, pc-host and tcp-port, read further down, are not declared in
    // this function and have to come from these lists.
    parser.addOptions(BoardLinks::options());
    parser.addOptions(BoardTransfers::options());
    parser.addOptions(BoardSerial::options());
    parser.addOptions(BoardPhone::options());
    // Handles --help and unknown options by ending the process, so the code below sees only a
    // valid command line.
    parser.process(app);
    // Decided before the board's options are read, so in phone mode the --mac and --pc-mac values
    // are not checked here.
    if (BoardPhone::isPhoneMode(parser))
        return runPhone(app, parser, parser.value(storageOpt));

    BoardMqtt::Options opt;
    opt.brokerHost = parser.value(hostOpt);
    opt.brokerPort = quint16(parser.value(portOpt).toUInt());
    opt.storage = parser.value(storageOpt);
    opt.ownMac = parser.value(macOpt);
    opt.pcMac = parser.value(pcMacOpt);
    for (const QString &mac : {opt.ownMac, opt.pcMac}) {
        if (!BoardMqtt::isMac(mac)) {
            std::fprintf(stderr, "lumora-board: \"%s\" is no MAC (six hex pairs joined by \":\", either case)\n",
                         qPrintable(mac));
            return 2;
        }
    }
    opt.appsFile = parser.value(appsOpt);
    // Without the flag, announceSerialIp keeps its default and --udp-address serves the other
    // peers alone.
    if (parser.isSet(announceOpt))
        opt.announceSerialIp = parser.value(QStringLiteral("udp-address"));

    // Built before the peers that receive its address. Locals are destroyed in reverse order, so
    // copies and deliveries are gone before the mqtt and links objects they were given.
    BoardMqtt mqtt(opt);
    QObject::connect(&mqtt, &BoardMqtt::line, &say);

    // ---- Other peers of the board (UDP binding, TCP stream, serial port) are constructed here.
    BoardLinks links(parser, opt.storage, opt.ownMac);
    QObject::connect(&links, &BoardLinks::line, &say);
    BoardSerial serial(parser);
    QObject::connect(&serial, &BoardSerial::line, &say);
    // ---- end of other peers

    // Copies (a2w, w2a, a2a) with their progress and interrupts; installs and pictures on the stream.
    BoardTransfers::Options copyOpt;
    // As in runPhone, the shared values are filled in first and fromParser gets them as its
    // starting point.
    copyOpt.storage = opt.storage;
    copyOpt.local = QHostAddress(parser.value(QStringLiteral("udp-address")));
    copyOpt.pcHost = parser.value(QStringLiteral("pc-host"));
    copyOpt.pcPort = quint16(parser.value(QStringLiteral("tcp-port")).toUInt());
    BoardTransfers copies(&mqtt, BoardTransfers::fromParser(parser, copyOpt));
    QObject::connect(&copies, &BoardTransfers::line, &say);
    BoardDeliveries deliveries(&mqtt, &links, opt.storage);
    QObject::connect(&deliveries, &BoardDeliveries::line, &say);
    // Copies see a request first, and deliveries get it only when handleRequest returns false, so
    // one request is not served twice. The first argument of the signal is not used for this
    // choice.
    QObject::connect(&mqtt, &BoardMqtt::requestReceived,
                     [&](const QString &, const QString &type, const QString &action, const QJsonObject &data) {
                         if (!copies.handleRequest(type, action, data))
                             deliveries.onRequest(type, action, data);
                     });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    readControlLines(
        input, pending,
        [&](const QString &line) {
            // The first peer that returns true ends the chain, so the order decides who gets a
            // line that two peers would accept. A line that all five refuse comes back as "ERR "
            // plus its text.
            return links.command(line) || serial.command(line) || copies.command(line) || deliveries.command(line) ||
                   mqtt.command(line);
        },
        [&] {
            // The timer needs a running event loop, so this callback returns at once and the
            // application quits from the loop half a second later.
            mqtt.offline();
            // give the retained "off" and the DISCONNECT time to leave
            QTimer::singleShot(500, &app, &QCoreApplication::quit);
        });

    // Started after the connections above, so requests and lines that arrive early already have a
    // receiver. Here READY follows start(), unlike in phone mode, so lines emitted inside start()
    // come before it.
    mqtt.start();
    say(QStringLiteral("READY"));
    return app.exec();
}
