/*
 * Runs the board's MQTT client on Paho's asynchronous API and answers the PC's requests from a
 * local folder. Paho's callbacks queue their work to this object's thread, where the connection
 * state is kept and messages are handled. Answers and messages ordered by control lines are
 * wrapped in an envelope and leave through one publishing method, which drops them while there is
 * no connection. start() has to come first, because it creates the handle that connecting needs.
 * Afterwards timers repeat the attempt for as long as m_wantOnline is set.
 */
#include "sim/board/BoardMqtt.h"

#include "sim/board/BoardListing.h"

#include <MQTTAsync.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMetaObject>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

namespace {

const QString kStatusTopic = QStringLiteral("/edu/dsf/android/status");
// The start folder has depth 0 and a search stops above this value, so at most nine levels are
// read.
constexpr int kSearchDepth = 8;

// QJsonDocument holds only an object or an array, so another value is wrapped in a one-element
// array and the brackets are cut off again. The string a becomes ["a"], five bytes, of which the
// middle three remain. Qt thereby does the escaping.
QByteArray compact(const QJsonValue &v)
{
    if (v.isObject())
        return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    if (v.isArray())
        return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

} // namespace

// Paho calls back on its own threads; everything is handed to the board's thread.
struct BoardMqttCallbacks
{
    // Queues onConnected() on the board's thread. One connection can arrive here twice, through
    // this callback and through connectOk(); onConnected() ignores the second call.
    static void connected(void *ctx, char *)
    {
        auto *b = static_cast<BoardMqtt *>(ctx);
        // With b as context, Qt discards the queued call if the object is destroyed before it
        // runs.
        QMetaObject::invokeMethod(b, [b] { b->onConnected(); }, Qt::QueuedConnection);
    }
    static void connectOk(void *ctx, MQTTAsync_successData *)
    {
        connected(ctx, nullptr);
    }
    // A failed attempt and a broken connection both end in onLost(), which tells them apart by
    // m_connected.
    static void connectFailed(void *ctx, MQTTAsync_failureData *)
    {
        auto *b = static_cast<BoardMqtt *>(ctx);
        QMetaObject::invokeMethod(b, [b] { b->onLost(); }, Qt::QueuedConnection);
    }
    static void lost(void *ctx, char *)
    {
        auto *b = static_cast<BoardMqtt *>(ctx);
        QMetaObject::invokeMethod(b, [b] { b->onLost(); }, Qt::QueuedConnection);
    }
    // Paho hands over the message and the topic, so both are freed here. Returning 1 tells it that
    // the message was taken; with 0 it would deliver the message again.
    static int message(void *ctx, char *topic, int topicLen, MQTTAsync_message *m)
    {
        auto *b = static_cast<BoardMqtt *>(ctx);
        const QString t = topicLen > 0 ? QString::fromUtf8(topic, topicLen) : QString::fromUtf8(topic);
        // Topic and payload are copied before the frees below, because the queued lambda runs
        // later, when Paho's memory is gone.
        const QByteArray payload(static_cast<const char *>(m->payload), m->payloadlen);
        MQTTAsync_freeMessage(&m);
        MQTTAsync_free(topic);
        QMetaObject::invokeMethod(b, [b, t, payload] { b->onMessage(t, payload); }, Qt::QueuedConnection);
        return 1;
    }
};

BoardMqtt::BoardMqtt(const Options &options, QObject *parent)
    : QObject(parent), m_opt(options), m_apps(options.appsFile)
{
}

BoardMqtt::~BoardMqtt()
{
    if (m_handle) {
        MQTTAsync h = m_handle;
        MQTTAsync_setCallbacks(h, nullptr, nullptr, nullptr, nullptr);
        MQTTAsync_destroy(&h);
    }
}

// The anchored pattern has to cover the whole text: "00:E0:4C:68:01:23" passes, while dashes, a
// seventh pair or a trailing space fail.
bool BoardMqtt::isMac(const QString &s)
{
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}")));
    return re.match(s).hasMatch();
}

// The own MAC 0A:1B:2C:3D:4E:5F gives "android_0A1B2C3D4E5F". The same text is the sender's uuid
// in published envelopes and in the will.
QString BoardMqtt::clientId() const
{
    QString id = m_opt.ownMac;
    id.remove(QLatin1Char(':'));
    return QStringLiteral("android_") + id;
}

// Joins the text by hand, which keeps the keys in this order; a QJsonObject would sort them. The
// strings go through compact() for escaping. Undefined or null data becomes {}, so "data" is
// always present. The id is the clock in milliseconds, as a string, so two envelopes of the same
// millisecond share it.
QByteArray BoardMqtt::envelope(const QString &uuid, const QString &type, const QString &action, const QJsonValue &data)
{
    QByteArray out = "{\"id\":" + compact(QString::number(QDateTime::currentMSecsSinceEpoch())) +
                     ",\"platform\":\"android\",\"source\":\"android\",\"type\":" + compact(type) +
                     ",\"action\":" + compact(action) + ",\"sender\":{\"uuid\":" + compact(uuid) +
                     ",\"name\":\"Board\",\"username\":\"Board\",\"nickname\":\"Board\",\"avatar\":\"\"},\"data\":" +
                     compact(data.isUndefined() || data.isNull() ? QJsonValue(QJsonObject()) : data) + "}";
    return out;
}

// Call this once per object, since m_handle is overwritten without a look at an earlier client.
// The callbacks are set before connectNow(), as Paho accepts them only while the client is not
// connected.
void BoardMqtt::start()
{
    const QByteArray uri = QStringLiteral("tcp://%1:%2").arg(m_opt.brokerHost).arg(m_opt.brokerPort).toUtf8();
    MQTTAsync h = nullptr;
    MQTTAsync_create(&h, uri.constData(), clientId().toUtf8().constData(), MQTTCLIENT_PERSISTENCE_NONE, nullptr);
    MQTTAsync_setCallbacks(h, this, &BoardMqttCallbacks::lost, &BoardMqttCallbacks::message, nullptr);
    MQTTAsync_setConnected(h, this, &BoardMqttCallbacks::connected);
    m_handle = h;
    connectNow();
}

// Delayed attempts from onLost(), online() and this method itself end up here. The test of
// m_wantOnline stops a timer that was set before offline() from bringing the board back.
void BoardMqtt::connectNow()
{
    if (!m_handle || !m_wantOnline)
        return;
    static const QByteArray willTopic = kStatusTopic.toUtf8();
    // The retained "off" that the broker publishes if the board vanishes. Paho copies it during
    // MQTTAsync_connect(), so this local array has to live only until that call returns.
    const QByteArray will = envelope(clientId(), QStringLiteral("status"), QStringLiteral("off"), QJsonObject());
    MQTTAsync_willOptions w = MQTTAsync_willOptions_initializer;
    w.topicName = willTopic.constData();
    // Paho uses the payload's pointer and length only while message is null.
    w.message = nullptr;
    w.payload.data = will.constData();
    w.payload.len = will.size();
    w.qos = 1;
    w.retained = 1;
    MQTTAsync_connectOptions o = MQTTAsync_connectOptions_initializer;
    // A broker gives up after one and a half times this interval, so a silent board is declared
    // gone, and its will published, after about 6 seconds.
    o.keepAliveInterval = 4;
    // A clean session forgets subscriptions when it ends, which is why onConnected() subscribes
    // anew after each connection.
    o.cleansession = 1;
    o.connectTimeout = 5;
    o.will = &w;
    o.onSuccess = &BoardMqttCallbacks::connectOk;
    o.onFailure = &BoardMqttCallbacks::connectFailed;
    o.context = this;
    // A call that is refused at once triggers no callback, so the retry has to be set here.
    // Attempts that fail later come back through onLost().
    if (MQTTAsync_connect(m_handle, &o) != MQTTASYNC_SUCCESS)
        QTimer::singleShot(1000, this, &BoardMqtt::connectNow);
}

// Subscribes first and announces "on" last, so the request topics are already asked for when the
// PC learns that the board is there.
void BoardMqtt::onConnected()
{
    if (m_connected)
        return;
    m_connected = true;
    // Each topic ends in the board's own MAC, while answers go to topics that end in the PC's, so
    // the board does not receive its own answers.
    for (const char *prefix : {"/edu/dsf/appinfo/", "/edu/dsf/dirinfo/", "/edu/dsf/datatransfer/", "/edu/dsf/cmd/",
                               "/edu/dsf/cmd/compass/", "/edu/dsf/cmd/annotat/pic/"}) {
        MQTTAsync_responseOptions r = MQTTAsync_responseOptions_initializer;
        // QoS 0 like the PC: no acknowledgement of its own goes out ahead of an answer
        MQTTAsync_subscribe(m_handle, (QByteArray(prefix) + m_opt.ownMac.toUtf8()).constData(), 0, &r);
    }
    // Desktop presence matters only when there is an address to announce. The "+" stands for one
    // topic level, the desktop's client id.
    if (!m_opt.announceSerialIp.isEmpty()) {
        MQTTAsync_responseOptions r = MQTTAsync_responseOptions_initializer;
        MQTTAsync_subscribe(m_handle, "/edu/dsf/bs/status/+", 0, &r);
    }
    // m_connected must be true by now, or publishRaw() would drop this message. Being retained, it
    // replaces the "off" that an earlier session left at the broker.
    publishEnvelope(kStatusTopic, QStringLiteral("status"), QStringLiteral("on"), QJsonObject(), true);
    Q_EMIT line(QStringLiteral("CONNECTED"));
    Q_EMIT connectedChanged(true);
}

// Reports only the loss of a connection that was up; attempts that fail while the broker is away
// repeat quietly.
void BoardMqtt::onLost()
{
    const bool was = m_connected;
    m_connected = false;
    if (was) {
        Q_EMIT line(QStringLiteral("DISCONNECTED"));
        Q_EMIT connectedChanged(false);
    }
    if (m_wantOnline)
        QTimer::singleShot(500, this, &BoardMqtt::connectNow);
}

void BoardMqtt::offline()
{
    // Cleared before anything else, so neither a pending timer nor a late onLost() reconnects.
    m_wantOnline = false;
    if (!m_connected)
        return;
    // A clean DISCONNECT makes the broker discard the will, so "off" has to be published
    // explicitly, and before the disconnect.
    publishEnvelope(kStatusTopic, QStringLiteral("status"), QStringLiteral("off"), QJsonObject(), true);
    MQTTAsync_disconnectOptions d = MQTTAsync_disconnectOptions_initializer;
    // Gives messages under way up to 1000 ms to complete, the "off" above among them.
    d.timeout = 1000;
    MQTTAsync_disconnect(m_handle, &d);
    // Set here rather than by a callback. If onLost() still comes, it finds false and does not
    // report the loss twice.
    m_connected = false;
    Q_EMIT line(QStringLiteral("DISCONNECTED"));
    Q_EMIT connectedChanged(false);
}

// Undoes offline(). While the connection is up, setting the flag is enough.
void BoardMqtt::online()
{
    m_wantOnline = true;
    if (!m_connected)
        QTimer::singleShot(200, this, &BoardMqtt::connectNow);
}

// Drops the message silently when there is no connection; nothing is kept for later. Paho copies
// topic and payload during the call, so the caller's buffers may go afterwards. A retained message
// stays at the broker for clients that subscribe later.
void BoardMqtt::publishRaw(const QString &topic, const QByteArray &payload, bool retain)
{
    if (!m_handle || !m_connected)
        return;
    MQTTAsync_message m = MQTTAsync_message_initializer;
    m.payload = const_cast<char *>(payload.constData());
    m.payloadlen = payload.size();
    m.qos = 1;
    m.retained = retain ? 1 : 0;
    MQTTAsync_responseOptions r = MQTTAsync_responseOptions_initializer;
    MQTTAsync_sendMessage(m_handle, topic.toUtf8().constData(), &m, &r);
}

void BoardMqtt::publishEnvelope(const QString &topic, const QString &type, const QString &action,
                                const QJsonValue &data, bool retain)
{
    publishRaw(topic, envelope(clientId(), type, action, data), retain);
}

// Swaps kRoot for the storage folder: with storage /tmp/s, "/storage/emulated/0/Download/a.txt"
// becomes "/tmp/s/Download/a.txt". A "." or ".." part refuses the whole path instead of being
// resolved, and without a storage folder each path is refused. Callers must test for the empty
// result before they touch the disk.
QString BoardMqtt::localPath(const QString &androidPath) const
{
    QString p = androidPath;
    // The root is also accepted without its final slash.
    if (p == kRoot.chopped(1))
        p = kRoot;
    if (!p.startsWith(kRoot) || m_opt.storage.isEmpty())
        return QString();
    const QString rel = p.mid(kRoot.size());
    for (const QString &part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return QString();
    return QDir::cleanPath(m_opt.storage + QLatin1Char('/') + rel);
}

// Builds the same fields as BoardListing::fileListJson(), but as an object, for search hits and
// entryOf(). A change to the entry format has to be made in both places.
QJsonObject BoardMqtt::entry(const QString &androidDir, const QFileInfo &fi) const
{
    QString dir = androidDir;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const bool isDir = fi.isDir();
    return QJsonObject{{QStringLiteral("name"), fi.fileName()},
                       {QStringLiteral("type"), isDir ? QStringLiteral("dir") : QStringLiteral("file")},
                       {QStringLiteral("size"), isDir ? 0 : fi.size()},
                       {QStringLiteral("time"), fi.lastModified().toMSecsSinceEpoch()},
                       {QStringLiteral("path"), dir + fi.fileName() + (isDir ? QStringLiteral("/") : QString())},
                       {QStringLiteral("icon"), QString()}};
}

// Walks depth first in name order, so a matching folder comes before the matches inside it. The
// key may stand anywhere in the name, in either case, and an empty key matches each name. Hidden
// entries are left out, as the filter does not ask for them.
void BoardMqtt::search(const QString &androidDir, const QString &key, QJsonArray &out, int depth) const
{
    const QString local = localPath(androidDir);
    if (local.isEmpty() || depth > kSearchDepth)
        return;
    const QFileInfoList infos = QDir(local).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    QString dir = androidDir.endsWith(QLatin1Char('/')) ? androidDir : androidDir + QLatin1Char('/');
    for (const QFileInfo &fi : infos) {
        if (fi.fileName().contains(key, Qt::CaseInsensitive))
            out.append(entry(dir, fi));
        // A link to a folder can be a hit but is not entered, which keeps a link to a parent
        // folder from looping.
        if (fi.isDir() && !fi.isSymLink())
            search(dir + fi.fileName() + QLatin1Char('/'), key, out, depth + 1);
    }
}

void BoardMqtt::announceSerial(const QString &statusTopic, const QString &action)
{
    // Only the desktop's presence: "<12 hex digits of its MAC>_viveridurede".
    static const QRegularExpression desktopId(QStringLiteral("^/edu/dsf/bs/status/([0-9A-Fa-f]{12})_viveridurede$"));
    const QRegularExpressionMatch m = desktopId.match(statusTopic);
    if (!m.hasMatch() || action != QLatin1String("on"))
        return;
    QStringList pairs;
    for (int i = 0; i < 12; i += 2)
        pairs << m.captured(1).mid(i, 2);
    // The digits 00E04C680123 are cut at 0, 2, 4 and so on into 00:E0:4C:68:01:23. This also makes
    // that desktop the PC to which later answers go.
    m_opt.pcMac = pairs.join(QLatin1Char(':'));
    publishEnvelope(QStringLiteral("/edu/dsf/cmd/SerialPort/") + m_opt.pcMac, QStringLiteral("SerialPort"),
                    QStringLiteral("use"), QJsonObject{{QStringLiteral("androidIp"), m_opt.announceSerialIp}}, true);
    Q_EMIT line(QStringLiteral("ANNOUNCED ") + m_opt.pcMac + QLatin1Char(' ') + m_opt.announceSerialIp);
}

// Handles one message on the board's thread. Text that is not a JSON object yields empty type and
// action, so no branch matches, but the RECV line and requestReceived() still go out.
void BoardMqtt::onMessage(const QString &topic, const QByteArray &payload)
{
    Q_EMIT line(QStringLiteral("RECV ") + topic + QLatin1Char(' ') + QString::fromUtf8(payload));
    const QJsonObject root = QJsonDocument::fromJson(payload).object();
    const QString type = root.value(QStringLiteral("type")).toString();
    const QString action = root.value(QStringLiteral("action")).toString();
    const QJsonObject data = root.value(QStringLiteral("data")).toObject();
    const QString w = m_opt.pcMac;
    auto str = [&](const char *k) { return data.value(QLatin1String(k)).toString(); };

    // Presence messages end here and are not passed on through requestReceived().
    if (topic.startsWith(QLatin1String("/edu/dsf/bs/status/"))) {
        if (type == QLatin1String("status"))
            announceSerial(topic, action);
        return;
    }
    if (type == QLatin1String("appinfo") && action == QLatin1String("get")) {
        publishEnvelope(QStringLiteral("/edu/dsf/appinfo/") + w, QStringLiteral("appinfo"), QStringLiteral("ack"),
                        m_apps.list());
    } else if (type == QLatin1String("dirinfo") && action == QLatin1String("get")) {
        const QString path = str("path");
        const QString local = localPath(path);
        // Placeholder first, so the envelope is written once around the listing's own text.
        QByteArray env = envelope(clientId(), QStringLiteral("dirinfo"), QStringLiteral("ack"),
                                  QJsonObject{{QStringLiteral("dir"), path}, {QStringLiteral("fileList"), 0}});
        const QByteArray hole = "\"fileList\":0";
        // QJsonObject sorts its keys, so "dir" comes before "fileList" and the last match is the
        // placeholder itself.
        const int at = env.lastIndexOf(hole);
        env.replace(at, hole.size(),
                    "\"fileList\":" + (local.isEmpty() ? QByteArrayLiteral("[]") : BoardListing::fileListJson(local, path)));
        publishRaw(QStringLiteral("/edu/dsf/dirinfo/") + w, env);
    } else if (type == QLatin1String("dirinfo") && action == QLatin1String("search")) {
        QJsonArray found;
        search(str("path"), str("key"), found, 0);
        publishEnvelope(QStringLiteral("/edu/dsf/dirinfo/") + w, QStringLiteral("dirinfo"), QStringLiteral("search"),
                        QJsonObject{{QStringLiteral("dir"), str("path")}, {QStringLiteral("fileList"), found}});
    } else if (type == QLatin1String("cmd")) {
        const QString local = localPath(str("path"));
        // The storage folder itself cannot be deleted. Both sides of the comparison went through
        // cleanPath(), so a trailing slash in the request makes no difference.
        if (action == QLatin1String("delete") && !local.isEmpty() && local != QDir::cleanPath(m_opt.storage)) {
            QFileInfo(local).isDir() ? (void)QDir(local).removeRecursively() : (void)QFile::remove(local);
        } else if (action == QLatin1String("new") && !local.isEmpty() && !str("name").contains(QLatin1Char('/')) &&
                   str("name") != QLatin1String("..")) {
            QDir(local).mkpath(str("name"));
        } else if (action == QLatin1String("rename") && !local.isEmpty()) {
            // Names with a slash, and the name "..", are refused, so a rename stays within the
            // folder given by path.
            const QString from = str("oldname"), to = str("newname");
            if (!from.contains(QLatin1Char('/')) && !to.contains(QLatin1Char('/')) && from != QLatin1String("..") &&
                to != QLatin1String(".."))
                QDir(local).rename(from, to);
        } else if (action == QLatin1String("uninstall")) {
            // The result is not looked at: the PC gets the uninstall report even for a package
            // that was not in the list. The "app uninstall" control line, in contrast, returns
            // false then.
            m_apps.uninstall(str("packagename"));
            publishEnvelope(QStringLiteral("/edu/dsf/appinfo/") + w, QStringLiteral("appinfo"),
                            QStringLiteral("uninstall"),
                            QJsonObject{{QStringLiteral("packagename"), str("packagename")}});
        }
    }
    // Comes last, so a receiver sees the storage after the board's own change.
    Q_EMIT requestReceived(topic, type, action, data);
}

// Reads the first word as the verb and returns false, without an OK line, for an unknown verb or
// unfitting arguments. args drops repeated spaces, whereas rest keeps them for the branches that
// pass text through.
bool BoardMqtt::command(const QString &text)
{
    const QString lineText = text.trimmed();
    const QString verb = lineText.section(QLatin1Char(' '), 0, 0);
    const QString rest = lineText.section(QLatin1Char(' '), 1);
    const QStringList args = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString w = m_opt.pcMac;
    if (verb == QLatin1String("compass") && args.size() == 1) {
        publishEnvelope(QStringLiteral("/edu/dsf/cmd/compass/") + w, QStringLiteral("compass"), args[0], QJsonObject());
    } else if (verb == QLatin1String("ask") && args.size() == 2) {
        publishEnvelope(QStringLiteral("/edu/dsf/cmd/annotat/pic/") + w, QStringLiteral("annotatPic"),
                        QStringLiteral("ask"),
                        QJsonObject{{QStringLiteral("taskId"), args[0].toLongLong()},
                                    {QStringLiteral("type"), args[1].toInt()}});
    } else if (verb == QLatin1String("serial") && !args.isEmpty()) {
        // Each word other than "use" counts as "unUse" and sends an empty address. The message is
        // retained, so it replaces the previous announcement.
        const bool use = args[0] == QLatin1String("use");
        publishEnvelope(QStringLiteral("/edu/dsf/cmd/SerialPort/") + w, QStringLiteral("SerialPort"),
                        use ? QStringLiteral("use") : QStringLiteral("unUse"),
                        QJsonObject{{QStringLiteral("androidIp"), use && args.size() > 1 ? args[1] : QString()}}, true);
    } else if (verb == QLatin1String("progress") && args.size() >= 2) {
        // The task id goes out as text here, but as a number in "ask". A missing file name becomes
        // an empty string.
        publishEnvelope(QStringLiteral("/edu/dsf/datatransfer/") + w, QStringLiteral("datatransfer"),
                        QStringLiteral("progress"),
                        QJsonObject{{QStringLiteral("taskId"), args[0]},
                                    {QStringLiteral("totalfilenum"), 1},
                                    {QStringLiteral("progress"), args[1].toInt()},
                                    {QStringLiteral("filename"), args.value(2)},
                                    {QStringLiteral("surplustime"), QStringLiteral("1秒")},
                                    {QStringLiteral("surplussize"), 0},
                                    {QStringLiteral("surplusnum"), 0}});
    } else if (verb == QLatin1String("status") && args.size() == 1) {
        publishEnvelope(kStatusTopic, QStringLiteral("status"), args[0], QJsonObject(), true);
    } else if (verb == QLatin1String("publish") || verb == QLatin1String("publish-retained")) {
        // publish <topic> <payload...>: any bytes, for the PC's handling of bad input
        const QString topic = rest.section(QLatin1Char(' '), 0, 0);
        // Text after the first space is kept as typed, spaces included. An empty payload with
        // publish-retained makes the broker forget the topic's retained message.
        const QString payload = rest.section(QLatin1Char(' '), 1);
        if (topic.isEmpty())
            return false;
        publishRaw(topic, payload.toUtf8(), verb == QLatin1String("publish-retained"));
    } else if (verb == QLatin1String("send") && args.size() >= 3) {
        // send <topic> <type> <action> [data JSON]: an envelope the board writes itself
        const QString json = rest.section(QLatin1Char(' '), 3);
        // Missing or malformed JSON leaves the document empty, and the envelope then carries {}.
        const QJsonDocument d = QJsonDocument::fromJson(json.toUtf8());
        publishEnvelope(args[0], args[1], args[2], d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object()));
    } else if (verb == QLatin1String("app") && args.size() >= 3 && args[0] == QLatin1String("install")) {
        // app install PKG NAME...: the teacher installed an app on the board itself
        QJsonObject report = m_apps.install(args[1], rest.section(QLatin1Char(' '), 2, -1, QString::SectionSkipEmpty));
        report.insert(QStringLiteral("taskId"), QDateTime::currentMSecsSinceEpoch());
        publishEnvelope(QStringLiteral("/edu/dsf/appinfo/") + w, QStringLiteral("appinfo"), QStringLiteral("install"),
                        report);
    } else if (verb == QLatin1String("app") && args.size() == 2 && args[0] == QLatin1String("uninstall")) {
        if (!m_apps.uninstall(args[1]))
            return false;
        publishEnvelope(QStringLiteral("/edu/dsf/appinfo/") + w, QStringLiteral("appinfo"), QStringLiteral("uninstall"),
                        QJsonObject{{QStringLiteral("packagename"), args[1]}});
    } else if (verb == QLatin1String("pcmac") && args.size() == 1 && isMac(args[0])) {
        m_opt.pcMac = args[0];
    } else if (verb == QLatin1String("offline")) {
        offline();
    } else if (verb == QLatin1String("online")) {
        online();
    } else if (verb == QLatin1String("crash")) {
        // Gone without DISCONNECT: the broker publishes the will.
        std::fflush(stdout);
        // _Exit() runs no destructors and flushes no stdio buffers, hence the explicit flush of
        // earlier output.
        std::_Exit(3);
    } else {
        return false;
    }
    Q_EMIT line(QStringLiteral("OK ") + verb);
    return true;
}
