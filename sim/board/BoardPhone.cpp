/*
 * Plays a phone that pairs with the PC, joins the broker at the PC's address and exchanges files
 * with it over TCP. A pairing text, given directly or read from a picture, supplies the host and
 * the PC's topic. A request is stored under its task id and published; when a fitting answer
 * arrives it moves to a queue, from which a send or receive stream is started unless the phone is
 * paused. Paho's callbacks are queued to this object's thread, so the task lists need no lock.
 * Progress and outcomes are reported through line().
 */
#include "sim/board/BoardPhone.h"

#include "sim/board/BoardMqtt.h"
#include "sim/board/BoardTcp.h"

#include <MQTTAsync.h>

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>

namespace
{
const QCommandLineOption kPhone(QStringLiteral("phone"),
                                QStringLiteral("Play the teacher's phone in file fast pass instead of the board."));
const QCommandLineOption kPhoneMac(QStringLiteral("phone-mac"), QStringLiteral("The phone's own MAC (phoneMac)."),
                                   QStringLiteral("mac"), QStringLiteral("AA:BB:CC:DD:EE:01"));
const QCommandLineOption kPhoneUser(QStringLiteral("phone-user"), QStringLiteral("The phone's user name (userName)."),
                                    QStringLiteral("name"), QStringLiteral("张老师"));
const QCommandLineOption kPhoneNum(QStringLiteral("phone-num"), QStringLiteral("The phone's number (phoneNum)."),
                                   QStringLiteral("number"), QStringLiteral("13800000000"));
const QCommandLineOption kPairing(QStringLiteral("pairing"),
                                  QStringLiteral("The PC's pairing text, as its QR code carries it."),
                                  QStringLiteral("text"));
const QCommandLineOption kPairingImage(QStringLiteral("pairing-image"),
                                       QStringLiteral("A picture of the PC's QR code, decoded with zbarimg."),
                                       QStringLiteral("png"));
const QCommandLineOption kPhoneRate(QStringLiteral("phone-rate"),
                                    QStringLiteral("Bytes per second of each file stream the phone sends (0: unlimited)."),
                                    QStringLiteral("bytes"), QStringLiteral("0"));

// Largest single read from a file.
constexpr qint64 kPiece = 64 * 1024;
// Once this much waits in the socket, reading stops until bytesWritten reports progress, so a
// large file is not loaded into memory whole.
constexpr qint64 kInFlight = 256 * 1024;
constexpr int kTickMs = 20;
constexpr int kZbarMs = 20000;

struct PhoneCallbacks {
    static void connected(void *ctx, char *)
    {
        auto *p = static_cast<BoardPhone *>(ctx);
        QMetaObject::invokeMethod(p, [p] { p->onConnected(); }, Qt::QueuedConnection);
    }
    // Serves failed attempts and, through lost(), broken connections; onLost() tells the two
    // apart.
    static void failed(void *ctx, MQTTAsync_failureData *)
    {
        auto *p = static_cast<BoardPhone *>(ctx);
        QMetaObject::invokeMethod(p, [p] { p->onLost(); }, Qt::QueuedConnection);
    }
    static void lost(void *ctx, char *)
    {
        failed(ctx, nullptr);
    }
    // Runs when the broker has confirmed the subscription, which is later than the connection
    // itself.
    static void subscribed(void *ctx, MQTTAsync_successData *)
    {
        auto *p = static_cast<BoardPhone *>(ctx);
        QMetaObject::invokeMethod(p, [p] { Q_EMIT p->line(QStringLiteral("CONNECTED")); }, Qt::QueuedConnection);
    }
    // Takes its own copies before freeing what Paho handed over, since the lambda runs after this
    // function has returned. The 1 tells Paho not to deliver the message again.
    static int message(void *ctx, char *topic, int topicLen, MQTTAsync_message *m)
    {
        auto *p = static_cast<BoardPhone *>(ctx);
        const QString t = topicLen > 0 ? QString::fromUtf8(topic, topicLen) : QString::fromUtf8(topic);
        const QByteArray payload(static_cast<const char *>(m->payload), m->payloadlen);
        MQTTAsync_freeMessage(&m);
        MQTTAsync_free(topic);
        QMetaObject::invokeMethod(p, [p, t, payload] { p->onMessage(t, payload); }, Qt::QueuedConnection);
        return 1;
    }
};
} // namespace

// One stream of files from the phone to the PC: each file's header and content, then the end
// item, paced while a rate is set.
class PhoneSend final : public QObject
{
public:
    // Builds the whole plan up front: one piece per file, then the end item. The size goes into
    // the header now, so exactly that many bytes have to follow later.
    PhoneSend(BoardPhone *owner, qlonglong taskId, const QStringList &files, qint64 rate)
        : QObject(owner), m_owner(owner), m_taskId(taskId), m_rate(rate)
    {
        for (const QString &f : files) {
            const QFileInfo fi(f);
            m_pieces.append({BoardTcp::header(fi.fileName(), fi.size(), 1), fi.filePath(), fi.size()});
        }
        m_pieces.append({BoardTcp::header(QStringLiteral("."), 0, 3), QString(), 0});
        m_pace.setInterval(kTickMs);
        connect(&m_pace, &QTimer::timeout, this, [this] {
            // Each tick adds 20 ms worth of bytes: a rate of 100000 adds 2000. At least 1 is
            // added, because a rate below 50 would round down to 0 and stall. Unused budget is
            // capped at one second's worth or one piece, whichever is larger, so a stalled
            // connection is not followed by a long burst.
            m_budget = qMin(m_budget + qMax<qint64>(1, m_rate * kTickMs / 1000), qMax(m_rate, kPiece));
            pump();
        });
    }

    qlonglong taskId() const { return m_taskId; }

    void start(const QString &host, quint16 port)
    {
        m_socket = new QTcpSocket(this);
        // Applying the rate starts the pacing timer if one is needed and makes the first pump()
        // call.
        connect(m_socket, &QTcpSocket::connected, this, [this] { setRate(m_rate); });
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { pump(); });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] {
            // The peer's close counts as success only if no piece is left, no file is open and the
            // socket has nothing unsent.
            const bool all = m_pieces.isEmpty() && !m_file && m_socket->bytesToWrite() == 0;
            end(all ? QStringLiteral("done bytes=%1").arg(m_sent) : QStringLiteral("failed peer closed"));
        });
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            // An error in another state is left to the disconnected handler above, which can tell
            // a finished stream from a broken one.
            if (m_socket->state() == QAbstractSocket::UnconnectedState)
                end(QStringLiteral("failed ") + m_socket->errorString());
        });
        m_socket->connectToHost(host, port);
    }

    // Also for a stream under way: a test slows it to act in the middle, then lets it finish.
    void setRate(qint64 rate)
    {
        // A rate of 0 means unlimited: the timer stops and pump() ignores the budget, driven by
        // bytesWritten alone.
        m_rate = rate;
        if (m_rate > 0 && !m_pace.isActive())
            m_pace.start();
        else if (m_rate == 0)
            m_pace.stop();
        pump();
    }

private:
    struct Piece {
        QByteArray header;
        QString file;
        qint64 size;
    };

    // Moves the stream on until the socket holds enough, the budget is spent or no piece is left.
    // It is called on connect, after writes, on timer ticks and on rate changes, and continues
    // where it stopped. Unpaced, a file of 150000 bytes goes out in reads of 65536, 65536 and
    // 18928.
    void pump()
    {
        if (m_ended || !m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        while (m_socket->bytesToWrite() < kInFlight) {
            if (m_file) {
                const qint64 want = m_rate > 0 ? qMin(qMin(kPiece, m_left), m_budget) : qMin(kPiece, m_left);
                // Only a spent budget leads here, as a finished file is closed as soon as m_left
                // is 0; the next tick goes on.
                if (want <= 0)
                    return;
                const QByteArray bytes = m_file->read(want);
                // The file gave out before the size promised in its header. The receiver could not
                // find the next header after that, so the stream is cut off.
                if (bytes.isEmpty()) {
                    m_socket->abort();
                    end(QStringLiteral("failed read"));
                    return;
                }
                m_socket->write(bytes);
                m_sent += bytes.size();
                m_left -= bytes.size();
                if (m_rate > 0)
                    m_budget -= bytes.size();
                if (m_left == 0) {
                    delete m_file;
                    m_file = nullptr;
                }
                continue;
            }
            if (m_pieces.isEmpty())
                return; // all handed over: the PC closes after the end item
            const Piece p = m_pieces.takeFirst();
            // Headers are not charged to the budget or counted in m_sent, so "bytes=" reports file
            // content only.
            m_socket->write(p.header);
            // An empty file and the end item consist of a header alone.
            if (p.size > 0) {
                m_file = new QFile(p.file, this);
                if (!m_file->open(QIODevice::ReadOnly)) {
                    m_socket->abort();
                    end(QStringLiteral("failed open ") + p.file);
                    return;
                }
                m_left = p.size;
            }
        }
    }

    // Several socket signals can report the end of one stream; the first outcome counts and the
    // others are ignored. Deletion is deferred, because this often runs inside a signal of the
    // socket that this object owns.
    void end(const QString &outcome)
    {
        if (m_ended)
            return;
        m_ended = true;
        m_pace.stop();
        m_owner->sendEnded(this, outcome);
        deleteLater();
    }

    BoardPhone *m_owner;
    qlonglong m_taskId;
    qint64 m_rate;
    QList<Piece> m_pieces;
    QTcpSocket *m_socket = nullptr;
    // Set only while a file's content is being sent; null means that the next piece starts with
    // its header.
    QFile *m_file = nullptr;
    // Bytes of the current file still to be read.
    qint64 m_left = 0;
    qint64 m_sent = 0;
    // Bytes that may be sent before the next tick; used only while a rate is set.
    qint64 m_budget = 0;
    QTimer m_pace;
    bool m_ended = false;
};

QList<QCommandLineOption> BoardPhone::options()
{
    return {kPhone, kPhoneMac, kPhoneUser, kPhoneNum, kPairing, kPairingImage, kPhoneRate};
}

const char *BoardPhone::commandHelp()
{
    return "Phone mode (--phone): the teacher's phone in file fast pass. It joins the broker at the address of\n"
           "the PC's pairing text (port --broker-port) and streams to the PC's --tcp-port there. Lines:\n"
           "  phone pair TEXT               read a pairing text\n"
           "  phone scan PNG                read the pairing text from a picture of the QR code (zbarimg)\n"
           "  phone user NAME NUMBER        the userName and phoneNum of the next requests\n"
           "  phone send TASKID PATH...     phone2win; on the PC's answer, send these storage files\n"
           "  phone take TASKID FOLDER      win2phone; on the PC's answer, receive into this storage folder\n"
           "  phone cancel TASKID POSITION  cancelPass of one file of a task\n"
           "  phone pause | phone go        hold the streams of answered requests back, or start them\n"
           "  phone rate BYTES              pace of every send, running ones too, in bytes per second (0: unlimited)\n"
           "Output: PAIRED TYPE ip=IP mac=MAC ssid=NAME, UNPAIRED TEXT, CONNECTED, ANSWER TYPE TASKID,\n"
           "CANCELLED TASKID POSITION (the PC's cancel), SEND TASKID done bytes=N|failed ...,\n"
           "TAKE TASKID received FOLDER|failed ...\n";
}

bool BoardPhone::isPhoneMode(const QCommandLineParser &parser)
{
    return parser.isSet(kPhone);
}

// Fills in what the phone options give and leaves the other fields of base alone. A negative or
// unreadable rate becomes 0, which means unlimited.
BoardPhone::Options BoardPhone::fromParser(const QCommandLineParser &parser, Options base)
{
    base.ownMac = parser.value(kPhoneMac);
    base.userName = parser.value(kPhoneUser);
    base.phoneNum = parser.value(kPhoneNum);
    base.rate = qMax<qint64>(0, parser.value(kPhoneRate).toLongLong());
    return base;
}

// Reads the key=value fields after the first "?", separated by ";". Unknown keys are skipped, and
// of a repeated key the last one wins. The result is ok with an ip, a well-formed mac and an ssid;
// type and password may be missing.
BoardPhone::Pairing BoardPhone::parsePairing(const QString &text)
{
    Pairing p;
    const int query = text.indexOf(QLatin1Char('?'));
    if (query < 0)
        return p;
    for (const QString &field : text.mid(query + 1).split(QLatin1Char(';'))) {
        // Cutting at the first "=" leaves Base64 padding in the value: "ssid=QUI=" gives "QUI=",
        // which decodes to "AB".
        const int eq = field.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = field.left(eq);
        const QString value = field.mid(eq + 1);
        if (key == QLatin1String("type"))
            p.type = value;
        else if (key == QLatin1String("ssid"))
            p.ssid = QString::fromUtf8(QByteArray::fromBase64(value.toLatin1()));
        else if (key == QLatin1String("password"))
            p.password = QString::fromUtf8(QByteArray::fromBase64(value.toLatin1()));
        else if (key == QLatin1String("ip"))
            p.ip = value;
        else if (key == QLatin1String("mac"))
            p.mac = value;
    }
    p.ok = !p.ip.isEmpty() && BoardMqtt::isMac(p.mac) && !p.ssid.isEmpty();
    return p;
}

BoardPhone::BoardPhone(const Options &options, QObject *parent) : QObject(parent), m_opt(options)
{
    m_tcp = new BoardTcp(QHostAddress(), m_opt.storage.isEmpty() ? QDir::currentPath() : m_opt.storage, this);
    // m_takes links a receive session to its task id, since the signal names only the session. The
    // entry is removed once reported, so a later session at the same address cannot be taken for
    // it.
    connect(m_tcp, &BoardTcp::sessionFinished, this, [this](QObject *session, const QString &what, const QString &detail) {
        const auto it = m_takes.find(session);
        if (it == m_takes.end())
            return;
        Q_EMIT line(QStringLiteral("TAKE %1 %2 %3").arg(it.value()).arg(what, detail));
        m_takes.erase(it);
    });
}

BoardPhone::~BoardPhone()
{
    if (m_handle) {
        MQTTAsync h = m_handle;
        MQTTAsync_setCallbacks(h, nullptr, nullptr, nullptr, nullptr);
        MQTTAsync_destroy(&h);
    }
}

// The text wins if both options are given. With neither, the phone stays unconnected until a pair
// or scan line arrives.
void BoardPhone::startFromParser(const QCommandLineParser &parser)
{
    if (parser.isSet(kPairing))
        pair(parser.value(kPairing));
    else if (parser.isSet(kPairingImage))
        scan(parser.value(kPairingImage));
}

QString BoardPhone::clientId() const
{
    QString id = m_opt.ownMac;
    id.remove(QLatin1Char(':'));
    return QStringLiteral("phone_") + id;
}

// Requests go to the topic of the PC's MAC, spelled as in the pairing text; MQTT topics are
// case-sensitive.
QString BoardPhone::topicOfPc() const
{
    return QStringLiteral("/edu/dsf/filepass/") + m_pairing.mac;
}

// Answers are expected here, under the same MAC that request() sends as phoneMac.
QString BoardPhone::ownTopic() const
{
    return QStringLiteral("/edu/dsf/filepass/") + m_opt.ownMac;
}

// An unreadable text leaves the earlier pairing and its connection in place. True means that the
// text was read, not that the broker was reached; that is told by the CONNECTED line.
bool BoardPhone::pair(const QString &text)
{
    const Pairing p = parsePairing(text.trimmed());
    if (!p.ok) {
        Q_EMIT line(QStringLiteral("UNPAIRED ") + text.trimmed());
        return false;
    }
    // Stored before connectBroker(), which takes the broker's address from it.
    m_pairing = p;
    Q_EMIT line(QStringLiteral("PAIRED %1 ip=%2 mac=%3 ssid=%4").arg(p.type, p.ip, p.mac, p.ssid));
    connectBroker();
    return true;
}

// Returns at once; the result comes when zbarimg exits. No output, also after the kill on timeout,
// is reported as no code found.
void BoardPhone::scan(const QString &picture)
{
    auto *zbar = new QProcess(this);
    connect(zbar, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, [this, zbar] {
        const QString text = QString::fromUtf8(zbar->readAllStandardOutput()).trimmed();
        zbar->deleteLater();
        if (text.isEmpty())
            Q_EMIT line(QStringLiteral("UNPAIRED no code found"));
        else
            pair(text);
    });
    connect(zbar, &QProcess::errorOccurred, this, [this, zbar](QProcess::ProcessError e) {
        // Other errors are followed by finished, which reports and deletes the process. After a
        // failed start finished never comes, so both are done here.
        if (e != QProcess::FailedToStart)
            return;
        Q_EMIT line(QStringLiteral("UNPAIRED zbarimg did not start"));
        zbar->deleteLater();
    });
    zbar->start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), picture});
    // The process is the timer's context, so nothing fires once it has been deleted.
    QTimer::singleShot(kZbarMs, zbar, [zbar] { zbar->kill(); });
}

// Keeps a live connection to the same host, so a repeated pairing there brings no second CONNECTED
// line. Otherwise the client is replaced, because Paho fixes the server address when it creates
// one.
void BoardPhone::connectBroker()
{
    if (m_handle && m_handleHost == m_pairing.ip && m_connected)
        return;
    if (m_handle) {
        MQTTAsync h = m_handle;
        MQTTAsync_setCallbacks(h, nullptr, nullptr, nullptr, nullptr);
        MQTTAsync_destroy(&h);
        // Cleared at once: if creating the new client fails, a pending connectNow() finds no
        // handle and does nothing.
        m_handle = nullptr;
        // Without this reset connectNow() would take the new client for a connected one.
        m_connected = false;
    }
    const QByteArray uri = QStringLiteral("tcp://%1:%2").arg(m_pairing.ip).arg(m_opt.brokerPort).toUtf8();
    MQTTAsync h = nullptr;
    if (MQTTAsync_create(&h, uri.constData(), clientId().toUtf8().constData(), MQTTCLIENT_PERSISTENCE_NONE,
                         nullptr) != MQTTASYNC_SUCCESS) {
        Q_EMIT line(QStringLiteral("DISCONNECTED no client for ") + QString::fromUtf8(uri));
        return;
    }
    MQTTAsync_setCallbacks(h, this, &PhoneCallbacks::lost, &PhoneCallbacks::message, nullptr);
    MQTTAsync_setConnected(h, this, &PhoneCallbacks::connected);
    m_handle = h;
    m_handleHost = m_pairing.ip;
    connectNow();
}

// A delayed attempt may arrive when the connection is already back or the client is gone, and then
// does nothing. Success is reported by the connected callback set in connectBroker(), so only
// onFailure is given here.
void BoardPhone::connectNow()
{
    if (m_connected || !m_handle)
        return;
    MQTTAsync_connectOptions o = MQTTAsync_connectOptions_initializer;
    o.keepAliveInterval = 10;
    o.cleansession = 1;
    o.connectTimeout = 5;
    o.onFailure = &PhoneCallbacks::failed;
    o.context = this;
    MQTTAsync_connect(m_handle, &o);
}

// Makes the phone ready to publish and asks for its answer topic. A clean session starts without
// subscriptions, so this is repeated after each reconnect.
void BoardPhone::onConnected()
{
    if (m_connected || !m_handle)
        return;
    m_connected = true;
    MQTTAsync_responseOptions r = MQTTAsync_responseOptions_initializer;
    r.onSuccess = &PhoneCallbacks::subscribed;
    r.context = this;
    // "CONNECTED" only once the answers' topic is subscribed: no answer can pass it by.
    MQTTAsync_subscribe(m_handle, ownTopic().toUtf8().constData(), 0, &r);
}

// Prints DISCONNECTED only if the connection was up, then tries again after half a second, for as
// long as a client exists.
void BoardPhone::onLost()
{
    const bool was = m_connected;
    m_connected = false;
    if (was)
        Q_EMIT line(QStringLiteral("DISCONNECTED"));
    if (m_handle)
        QTimer::singleShot(500, this, &BoardPhone::connectNow);
}

// Wraps data in the board's envelope with the phone's client id as sender and sends it to the PC's
// topic. Without a connection the message is dropped, not queued.
void BoardPhone::publish(const QString &action, const QJsonObject &data)
{
    if (!m_handle || !m_connected)
        return;
    const QByteArray payload = BoardMqtt::envelope(clientId(), QStringLiteral("fastpass"), action, data);
    MQTTAsync_message m = MQTTAsync_message_initializer;
    m.payload = const_cast<char *>(payload.constData());
    m.payloadlen = payload.size();
    m.qos = 1;
    MQTTAsync_responseOptions r = MQTTAsync_responseOptions_initializer;
    MQTTAsync_sendMessage(m_handle, topicOfPc().toUtf8().constData(), &m, &r);
}

// Remembers what to do once the PC agrees, then asks. A task id used again replaces the request
// that was waiting under it.
void BoardPhone::request(qlonglong taskId, const Request &r)
{
    m_requests.insert(taskId, r);
    publish(r.action, QJsonObject{{QStringLiteral("taskId"), taskId},
                                  {QStringLiteral("phoneMac"), m_opt.ownMac},
                                  {QStringLiteral("userName"), m_opt.userName},
                                  {QStringLiteral("phoneNum"), m_opt.phoneNum}});
}

// Handles the PC's cancel and answer messages; other types and actions are only echoed by the RECV
// line. A cancel is reported but stops no stream here.
void BoardPhone::onMessage(const QString &topic, const QByteArray &payload)
{
    Q_EMIT line(QStringLiteral("RECV ") + topic + QLatin1Char(' ') + QString::fromUtf8(payload));
    const QJsonObject root = QJsonDocument::fromJson(payload).object();
    if (root.value(QStringLiteral("type")).toString() != QLatin1String("fastpass"))
        return;
    const QString action = root.value(QStringLiteral("action")).toString();
    const QJsonObject data = root.value(QStringLiteral("data")).toObject();
    if (action == QLatin1String("cancelPass")) {
        // The PC writes this task id in lower case, as a number.
        Q_EMIT line(QStringLiteral("CANCELLED %1 %2")
                        .arg(data.value(QStringLiteral("taskid")).toVariant().toLongLong())
                        .arg(data.value(QStringLiteral("filePosition")).toInt()));
        return;
    }
    if (action != QLatin1String("answer"))
        return;
    // Going through QVariant accepts the id as a number or as numeric text.
    const qlonglong taskId = data.value(QStringLiteral("taskId")).toVariant().toLongLong();
    // A missing answerType becomes -1, which fits neither kind of request.
    const int type = data.value(QStringLiteral("answerType")).toInt(-1);
    Q_EMIT line(QStringLiteral("ANSWER %1 %2").arg(type).arg(taskId));
    // An answer to an unknown or already answered task is reported but starts nothing.
    const auto it = m_requests.find(taskId);
    if (it == m_requests.end())
        return;
    // Copied, because the entry is erased before the request is used again.
    const Request r = it.value();
    // Only the answer of the request's own kind counts; another one leaves it waiting.
    if ((r.action == QLatin1String("phone2win") && type != 0) || (r.action == QLatin1String("win2phone") && type != 1))
        return;
    m_requests.erase(it);
    // Queued even when not paused, so both cases start their streams through startAnswered().
    m_answered.append({taskId, r});
    if (!m_paused)
        startAnswered();
}

// Empties the queue in the order of the answers. The streams then run side by side, as none waits
// for the one before. The rate is read here, so a change made during a pause applies.
void BoardPhone::startAnswered()
{
    while (!m_answered.isEmpty()) {
        const auto [taskId, r] = m_answered.takeFirst();
        if (r.action == QLatin1String("phone2win")) {
            auto *send = new PhoneSend(this, taskId, r.paths, m_opt.rate);
            // Listed before start(), so that sendEnded() and the rate line can find it from the
            // beginning.
            m_sends.append(send);
            send->start(m_pairing.ip, m_opt.tcpPort);
        } else {
            m_takes.insert(m_tcp->receiveInto(m_pairing.ip, m_opt.tcpPort, r.folder), taskId);
        }
    }
}

// Takes the stream off the list before it is deleted, so a later rate line does not reach a dead
// object.
void BoardPhone::sendEnded(PhoneSend *send, const QString &outcome)
{
    m_sends.removeAll(send);
    Q_EMIT line(QStringLiteral("SEND %1 %2").arg(send->taskId()).arg(outcome));
}

// Handles the lines that start with "phone". ok gathers the number and file checks, and a line
// that fails one sends no request and gets no OK.
bool BoardPhone::command(const QString &text)
{
    const QString lineText = text.trimmed();
    const QStringList a = lineText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (a.size() < 2 || a[0] != QLatin1String("phone"))
        return false;
    const QString verb = a[1];
    const QStringList args = a.mid(2);
    bool ok = true;
    if (verb == QLatin1String("pair") && !args.isEmpty()) {
        // Taken from the line rather than from args, so spaces inside the pairing text survive. OK
        // follows even if the text cannot be read; the UNPAIRED line tells that.
        pair(lineText.section(QLatin1Char(' '), 2));
    } else if (verb == QLatin1String("scan") && args.size() == 1) {
        scan(args[0]);
    } else if (verb == QLatin1String("user") && args.size() == 2) {
        m_opt.userName = args[0];
        m_opt.phoneNum = args[1];
    } else if (verb == QLatin1String("send") && args.size() >= 2) {
        const qlonglong taskId = args[0].toLongLong(&ok);
        QStringList files;
        for (const QString &p : args.mid(1)) {
            // A relative path is looked up in the storage folder, an absolute one is used as it
            // stands.
            const QFileInfo fi(QDir(m_opt.storage).filePath(p));
            // A single path that is not a file refuses the whole line, before the PC is asked.
            // Keeping the old ok preserves a failed task id.
            ok = ok && fi.isFile();
            files << fi.filePath();
        }
        if (ok)
            request(taskId, {QStringLiteral("phone2win"), files, QString()});
    } else if (verb == QLatin1String("take") && args.size() == 2) {
        const qlonglong taskId = args[0].toLongLong(&ok);
        if (ok)
            request(taskId, {QStringLiteral("win2phone"), {}, args[1]});
    } else if (verb == QLatin1String("cancel") && args.size() == 2) {
        // A second flag is needed, because toInt() would overwrite the result of the task id's
        // conversion.
        bool posOk = false;
        const qlonglong taskId = args[0].toLongLong(&ok);
        const int position = args[1].toInt(&posOk);
        ok = ok && posOk;
        if (ok)
            publish(QStringLiteral("cancelPass"),
                    QJsonObject{{QStringLiteral("taskId"), taskId}, {QStringLiteral("filePosition"), position}});
    } else if ((verb == QLatin1String("pause") || verb == QLatin1String("go")) && args.isEmpty()) {
        // Pausing holds back only streams that have not started; running ones go on. With "go" the
        // queued ones start at once.
        m_paused = verb == QLatin1String("pause");
        if (!m_paused)
            startAnswered();
    } else if (verb == QLatin1String("rate") && args.size() == 1) {
        const qint64 rate = args[0].toLongLong(&ok);
        ok = ok && rate >= 0;
        if (ok) {
            // Kept for sends that start later; the loop below passes it to those already running.
            m_opt.rate = rate;
            for (PhoneSend *s : qAsConst(m_sends))
                s->setRate(rate);
        }
    } else {
        ok = false;
    }
    if (!ok)
        return false;
    Q_EMIT line(QStringLiteral("OK ") + lineText);
    return true;
}
