/*
 * Carries the desktop's MQTT conversation with the Android side and with phones. The send methods
 * build a JSON object and pass it through publishObject() to a topic ending in the receiver's MAC.
 * Messages for this PC arrive on topics ending in its own MAC, and onMqttReceiveMsg() sorts them
 * by topic, type and action into signals, updates of PublicUtils or compass commands. Connection
 * changes drive the subscriptions: state 2 subscribes, a break unsubscribes and schedules a new
 * connection. Compass commands start programs on this machine, and a missing sibling program is
 * reported back with sendNoApp().
 */
#include "messaging/MqttBusiness.h"

#include "core/AndroidAppInfo.h"
#include "core/DirInfo.h"
#include "core/PublicUtils.h"
#include "messaging/MqttRead.h"
#include "messaging/MqttTopic.h"
#include "messaging/MqttUtils.h"
#include "messaging/SiblingAppTable.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QJsonArray>
#include <QMimeDatabase>
#include <QProcess>
#include <QTimer>

namespace {

// Trimmed, so a setting of blanks only counts as empty for the caller.
QString settingText(const char *key)
{
    return PublicUtils::getConfig(QStringLiteral("Compass"), QLatin1String(key)).trimmed();
}

// Returns a reference to the stored function so that setIconSources() can replace it. The theme
// icon is loaded at the first call, not at program start, because a QPixmap needs a running GUI
// application.
MqttBusiness::FolderIconFn &folderIconFn()
{
    static MqttBusiness::FolderIconFn fn = [] {
        static const QPixmap folder = QIcon::fromTheme(QStringLiteral("folder")).pixmap(64, 64);
        return folder;
    };
    return fn;
}

// Theme icons per suffix, looked up once each: a listing asks for the same few again and again.
MqttBusiness::SuffixIconFn &suffixIconFn()
{
    static MqttBusiness::SuffixIconFn fn = [](const QString &suffix) {
        constexpr int kCacheLimit = 256;
        static QHash<QString, QPixmap> cache;
        const auto it = cache.constFind(suffix);
        if (it != cache.constEnd())
            return it.value();
        static const QMimeDatabase db;
        // The made-up name is matched by its extension alone, so no file has to exist: "pdf" is
        // looked up as "x.pdf". If the theme lacks the type's own icon, the generic one is used.
        const QMimeType t = db.mimeTypeForFile(QStringLiteral("x.") + suffix, QMimeDatabase::MatchExtension);
        const QPixmap p = QIcon::fromTheme(t.iconName(), QIcon::fromTheme(t.genericIconName())).pixmap(64, 64);
        // Suffixes come from file names on the other side and could be endless. A full cache is
        // emptied as a whole, which costs only new lookups.
        if (cache.size() >= kCacheLimit)
            cache.clear();
        cache.insert(suffix, p);
        return p;
    };
    return fn;
}

} // namespace

void MqttBusiness::setIconSources(FolderIconFn folderIcon, SuffixIconFn suffixIcon)
{
    // An empty function leaves the present source in place, so one of the two can be replaced
    // alone.
    if (folderIcon)
        folderIconFn() = std::move(folderIcon);
    if (suffixIcon)
        suffixIconFn() = std::move(suffixIcon);
}

MqttBusiness::MqttBusiness(const QString &, QObject *parent)
    : MqttLink(QStringLiteral("127.0.0.1"), MqttTopic::DesktopIdSuffix, parent)
{
    // Read before connecting, so the delay is set before an OpenLumora command can arrive.
    m_lumoraRestartMs = mqttSetting("lumoraRestartMs", kLumoraRestartMs, 0, 60000);
    connectMqtt();
}

MqttBusiness::~MqttBusiness()
{
    // Cleared first, so that neither a receiver of signalAndroidOff nor closeLink() finds
    // reconnecting still switched on.
    autoReconnect = false;
    Q_EMIT signalAndroidOff();
    closeLink();
}

void MqttBusiness::subscribeTopics()
{
    // Repeated calls do nothing until unsubscribeTopics() has cleared the flag.
    if (!mqtt || topicsSubscribed)
        return;
    topicsSubscribed = true;
    if (!windowsMac.isEmpty())
        for (const QString *t : {&MqttTopic::AppInfo, &MqttTopic::DirInfo, &MqttTopic::DataTransfer,
                                 &MqttTopic::FilePass, &MqttTopic::CmdCompass, &MqttTopic::CmdAnnotatPic,
                                 &MqttTopic::CmdSerialPort})
            mqtt->subscribe(*t + windowsMac);
    // The status topic has no MAC at its end, and it is of use only once an Android side is known.
    if (!androidMac.isEmpty() && !androidStatusSubscribed) {
        androidStatusSubscribed = true;
        // The result replaces the flag, so a refused subscription is not cancelled later and can
        // be tried again after the next connection.
        androidStatusSubscribed = mqtt->subscribe(MqttTopic::AndroidStatus);
    }
}

void MqttBusiness::unsubscribeTopics()
{
    if (!mqtt)
        return;
    // Cleared so that the next connection subscribes again; without this subscribeTopics() would
    // return at once.
    topicsSubscribed = false;
    for (const QString *t : {&MqttTopic::AppInfo, &MqttTopic::DirInfo, &MqttTopic::DataTransfer, &MqttTopic::FilePass,
                             &MqttTopic::CmdCompass, &MqttTopic::CmdAnnotatPic})
        mqtt->unsubscribe(*t + windowsMac);
    if (androidStatusSubscribed) {
        androidStatusSubscribed = false;
        mqtt->unsubscribe(MqttTopic::AndroidStatus);
    }
}

void MqttBusiness::onMqttStateChange(int state)
{
    // Only state 2 counts as connected. The flag is set before subscribing because an Android "on"
    // message is answered with a request for the app list only while it is true. Other states just
    // clear the flag; the remaining cleanup belongs to onMqttConnectBreak().
    connected = state == 2;
    if (!connected)
        return;
    publishPresence(QStringLiteral("on"));
    subscribeTopics();
}

void MqttBusiness::onMqttConnectBreak()
{
    // Cleared before the signal, so a request that a receiver of signalAndroidOff makes is dropped
    // in publishObject().
    connected = false;
    unsubscribeTopics();
    Q_EMIT signalAndroidOff();
    reconnectLater();
}

void MqttBusiness::publish(const QString &topic, const QString &type, const QString &action, const QByteArray &data,
                           bool retain)
{
    // signalRequestSent is emitted only when the link reports success, so a receiver can take it
    // as the moment to start waiting for an answer.
    if (MqttLink::publish(topic, type, action, data, retain))
        Q_EMIT signalRequestSent(topic, action);
}

void MqttBusiness::publishObject(const QString &topic, const QString &type, const QString &action,
                                 const QJsonObject &data)
{
    // Requests made without a connection are dropped, not queued, and the caller gets no notice.
    if (!connected)
        return;
    publish(topic, type, action, PublicUtils::jsonToUtf8(data));
}

// ---- outgoing requests

void MqttBusiness::sendDirInfoGet(const QString &path)
{
    // The listing comes back as "ack" on this PC's own DirInfo topic and leaves as
    // signalAndoidDirInfos.
    publishObject(MqttTopic::DirInfo + androidMac, QStringLiteral("dirinfo"), QStringLiteral("get"),
                  {{QStringLiteral("path"), path}});
}

void MqttBusiness::sendDirInfoSearch(const QString &path, const QString &key)
{
    // Answered with the action "search", which leads to signalSearchDirInfos, so results do not
    // mix with a plain listing.
    publishObject(MqttTopic::DirInfo + androidMac, QStringLiteral("dirinfo"), QStringLiteral("search"),
                  {{QStringLiteral("path"), path}, {QStringLiteral("key"), key}});
}

void MqttBusiness::sendDataTransferA2a(qint64 taskId, const QString &srcPath, const QString &destPath)
{
    // JSON keys are case-sensitive and their spelling differs between messages: "taskid" here,
    // "taskId" in sendCmdInstall(). Keep each key as its message has it.
    publishObject(MqttTopic::DataTransfer + androidMac, QStringLiteral("datatransfer"), QStringLiteral("a2a"),
                  {{QStringLiteral("taskid"), taskId},
                   {QStringLiteral("srcpath"), srcPath},
                   {QStringLiteral("destpath"), destPath}});
}

void MqttBusiness::sendDataTransferA2w(qint64 taskId, const QString &dataPath)
{
    publishObject(MqttTopic::DataTransfer + androidMac, QStringLiteral("datatransfer"), QStringLiteral("a2w"),
                  {{QStringLiteral("taskid"), taskId}, {QStringLiteral("datapath"), dataPath}});
}

void MqttBusiness::sendDataTransferW2a(qint64 fileCount, qint64 dataSize, const QString &savePath, qint64 taskId)
{
    const UserInfo *user = PublicUtils::getInstance()->getUserInfo();
    // Announces the transfer only; the file contents are not part of this message. The user's
    // username goes out under the key "mobile".
    publishObject(MqttTopic::DataTransfer + androidMac, QStringLiteral("datatransfer"), QStringLiteral("w2a"),
                  {{QStringLiteral("taskid"), taskId},
                   {QStringLiteral("filecount"), fileCount},
                   {QStringLiteral("datasize"), dataSize},
                   {QStringLiteral("savepath"), savePath},
                   {QStringLiteral("name"), user->nickname},
                   {QStringLiteral("mobile"), user->username}});
}

void MqttBusiness::sendCmd(const QString &action, const QJsonObject &data)
{
    publishObject(MqttTopic::Cmd + androidMac, QStringLiteral("cmd"), action, data);
}

void MqttBusiness::sendCmdInstall(qint64 taskId, const QString &apkName, qint64 apkSize)
{
    // Carries the package's name and size, not its contents. A finished install is reported on the
    // AppInfo topic with a task id and becomes signalInstallAnAppSuccess.
    sendCmd(QStringLiteral("install"), {{QStringLiteral("apkname"), apkName},
                                        {QStringLiteral("apksize"), apkSize},
                                        {QStringLiteral("taskId"), taskId}});
}

void MqttBusiness::sendCmdStartup(const QString &packageName)
{
    sendCmd(QStringLiteral("startup"), {{QStringLiteral("packagename"), packageName}});
}

void MqttBusiness::sendCmdUninstall(const QString &packageName)
{
    // There is no task id here; the report that comes back names the package, and
    // signalUninstallAnAppSuccess passes that name on.
    sendCmd(QStringLiteral("uninstall"), {{QStringLiteral("packagename"), packageName}});
}

void MqttBusiness::sendNoApp(const QString &command)
{
    // The type is fixed and the action repeats the command word received, so the other side can
    // tell which program is missing.
    publish(MqttTopic::CmdCompass + androidMac, QStringLiteral("noApp"), command, emptyData);
}

void MqttBusiness::sendFastPassAnswer(const QString &phoneId, int answerType, qint64 taskId)
{
    // The id becomes the end of the topic, so anything but a strict MAC would address a different
    // topic. The message goes to the phone itself, not to androidMac.
    if (!MqttTopic::isStrictMac(phoneId))
        return;
    publishObject(MqttTopic::FilePass + phoneId, QStringLiteral("fastpass"), QStringLiteral("answer"),
                  {{QStringLiteral("answerType"), answerType}, {QStringLiteral("taskId"), taskId}});
}

void MqttBusiness::sendFastPassCancel(qint64 taskId, const QString &phoneId, int filePosition)
{
    // The same check as in sendFastPassAnswer(), for the same reason: the id completes the topic.
    if (!MqttTopic::isStrictMac(phoneId))
        return;
    publishObject(MqttTopic::FilePass + phoneId, QStringLiteral("fastpass"), QStringLiteral("cancelPass"),
                  {{QStringLiteral("taskid"), taskId}, {QStringLiteral("filePosition"), filePosition}});
}

void MqttBusiness::sendAnnotatPicAnswer(qint64 taskId)
{
    // The incoming counterpart is "ask", whose task id signalAnnotatSavePath hands out; the id in
    // this message lets the other side match it to its request.
    publishObject(MqttTopic::CmdAnnotatPic + androidMac, QStringLiteral("annotatPic"), QStringLiteral("answer"),
                  {{QStringLiteral("taskId"), taskId}});
}

void MqttBusiness::sendAnnotatPicFinish(qint64 taskId)
{
    publishObject(MqttTopic::CmdAnnotatPic + androidMac, QStringLiteral("annotatPic"), QStringLiteral("finish"),
                  {{QStringLiteral("taskId"), taskId}});
}

// ---- incoming messages

DirInfoList MqttBusiness::readDirList(const QJsonValue &fileList) const
{
    DirInfoList list;
    const QJsonArray array = fileList.toArray();
    // One picture per kind in a listing, shared by its entries: a folder of thousands of entries
    // would otherwise look each one up and hold a copy per entry.
    QPixmap folderIcon;
    QHash<QString, QPixmap> suffixIcons;
    for (const QJsonValue &v : array) {
        const QJsonObject o = v.toObject();
        const QString name = MqttRead::text(o, QStringLiteral("name"));
        const QString type = MqttRead::text(o, QStringLiteral("type"));
        const qint64 size = MqttRead::id(o, QStringLiteral("size"));
        const qint64 time = MqttRead::id(o, QStringLiteral("time"));
        const QString path = MqttRead::text(o, QStringLiteral("path"));
        const QString icon = MqttRead::text(o, QStringLiteral("icon"));
        const auto info = QSharedPointer<DirInfo>::create(nullptr, name, type, size, time, path, icon);
        // Folders and files get different sort keys so that they form separate groups. A folder
        // keeps its values, while a file "a.txt" of 300 bytes gets the sort name "..a.txt" and the
        // sort size -300. Negating also turns the order among files around compared with folders.
        if (type == QLatin1String("dir")) {
            info->setSortName(name);
            info->setSortSize(size);
            info->setSortTime(time);
            if (folderIcon.isNull())
                folderIcon = folderIconFn()();
            info->setPixmap(folderIcon);
        } else {
            info->setSortName(QStringLiteral("..") + name);
            info->setSortSize(-size);
            info->setSortTime(-time);
            // A picture sent with the entry wins over the suffix icon. It belongs to that one
            // file, so it is decoded for each entry and not shared.
            if (icon.isEmpty()) {
                const QString suffix = PublicUtils::getFileSuffix(path);
                // The local table spares a call of the icon source for each entry, also when
                // setIconSources() has put in one without a cache.
                auto it = suffixIcons.find(suffix);
                if (it == suffixIcons.end())
                    it = suffixIcons.insert(suffix, suffixIconFn()(suffix));
                info->setPixmap(*it);
            } else {
                info->setPixmap(PublicUtils::base64ToPixmap(icon));
            }
        }
        list.append(info);
    }
    return list;
}

void MqttBusiness::onMqttReceiveMsg(const QString &topic, const QByteArray &msg)
{
    // Each branch first checks that the type fits its topic. A message with an unknown topic, type
    // or action has no effect and gets no answer.
    const QJsonObject root = PublicUtils::utf8ToJson(msg);
    const QString type = MqttRead::text(root, QStringLiteral("type"));
    const QString action = MqttRead::text(root, QStringLiteral("action"));
    const QJsonObject data = root.value(QStringLiteral("data")).toObject();
    auto is = [&](const char *t) { return type == QLatin1String(t); };
    auto act = [&](const char *a) { return action == QLatin1String(a); };

    if (topic == MqttTopic::AndroidStatus) {
        if (!is("status"))
            return;
        if (act("on")) {
            // Asks for the app list, which arrives later as "ack" on this PC's AppInfo topic.
            if (connected)
                publish(MqttTopic::AppInfo + androidMac, QStringLiteral("appinfo"), QStringLiteral("get"), emptyData);
            // Set before the signal, so its receivers already see the connected state.
            PublicUtils::getInstance()->setAndroidConnected(true);
            Q_EMIT signalAndroidOn();
        } else if (act("off")) {
            Q_EMIT signalAndroidOff();
        }
    } else if (topic == MqttTopic::AppInfo + windowsMac) {
        if (!is("appinfo"))
            return;
        if (act("ack")) {
            QList<AndroidAppInfo *> apps;
            // Here "data" is an array, so the object read above is empty and the field has to be
            // taken from the root again.
            const QJsonArray array = root.value(QStringLiteral("data")).toArray();
            for (const QJsonValue &v : array) {
                const QJsonObject o = v.toObject();
                apps.append(new AndroidAppInfo(MqttRead::text(o, QStringLiteral("appname")),
                                               MqttRead::text(o, QStringLiteral("packagename")),
                                               PublicUtils::base64ToPixmap(MqttRead::text(o, QStringLiteral("appicon")))));
            }
            // Stored before the signal, which carries no list; its receivers have to fetch the new
            // one from PublicUtils.
            PublicUtils::getInstance()->setAndroidApps(apps);
            Q_EMIT signalGetAnAppSuccess();
        } else if (act("install")) {
            auto *info = new AndroidAppInfo(MqttRead::text(data, QStringLiteral("appname")),
                                            MqttRead::text(data, QStringLiteral("packagename")),
                                            PublicUtils::base64ToPixmap(MqttRead::text(data, QStringLiteral("appicon"))));
            // The same object is registered and then handed out by the signal, so receivers get
            // the registered entry and not a copy.
            PublicUtils::getInstance()->addAndroidApp(info);
            Q_EMIT signalInstallAnAppSuccess(MqttRead::id(data, QStringLiteral("taskId")), info);
        } else if (act("uninstall")) {
            const QString package = MqttRead::text(data, QStringLiteral("packagename"));
            // Removed before the signal, so a receiver that reads the list again no longer finds
            // the package.
            PublicUtils::getInstance()->removeAndroidApp(package);
            Q_EMIT signalUninstallAnAppSuccess(package);
        }
    } else if (topic == MqttTopic::DirInfo + windowsMac) {
        if (!is("dirinfo"))
            return;
        // The three actions carry the same kind of listing and differ in the signal they lead to;
        // only "paste" adds the id of the task it belongs to.
        const QString dir = MqttRead::text(data, QStringLiteral("dir"));
        if (act("ack"))
            Q_EMIT signalAndoidDirInfos(dir, readDirList(data.value(QStringLiteral("fileList"))));
        else if (act("paste"))
            Q_EMIT signalPasteAndoidDirInfos(MqttRead::id(data, QStringLiteral("taskId")), dir,
                                             readDirList(data.value(QStringLiteral("fileList"))));
        else if (act("search"))
            Q_EMIT signalSearchDirInfos(dir, readDirList(data.value(QStringLiteral("fileList"))));
    } else if (topic == MqttTopic::DataTransfer + windowsMac) {
        if (!is("datatransfer") || !act("progress"))
            return;
        // The task id leaves as text here, unlike the numeric ids in the other signals.
        Q_EMIT signalFileProgress(MqttRead::text(data, QStringLiteral("taskId")),
                                  MqttRead::integer(data, QStringLiteral("totalfilenum")),
                                  MqttRead::integer(data, QStringLiteral("progress")),
                                  MqttRead::text(data, QStringLiteral("filename")),
                                  MqttRead::text(data, QStringLiteral("surplustime")),
                                  MqttRead::id(data, QStringLiteral("surplussize")),
                                  MqttRead::integer(data, QStringLiteral("surplusnum")));
    } else if (topic == MqttTopic::FilePass + windowsMac) {
        if (!is("fastpass"))
            return;
        // One signal serves both directions; the action is passed along so that the receiver can
        // tell them apart.
        if (act("phone2win") || act("win2phone")) {
            // The phone's MAC ends the topic of every answer: a request without a real one
            // could never be answered, so it starts nothing.
            const QString phoneMac = MqttRead::text(data, QStringLiteral("phoneMac"));
            if (MqttTopic::isStrictMac(phoneMac))
                Q_EMIT signalFileFastPass(action, MqttRead::id(data, QStringLiteral("taskId")), phoneMac,
                                          MqttRead::text(data, QStringLiteral("userName")),
                                          MqttRead::text(data, QStringLiteral("phoneNum")));
        } else if (act("cancelPass"))
            Q_EMIT signalPhoneCancelPass(MqttRead::id(data, QStringLiteral("taskId")),
                                         MqttRead::integer(data, QStringLiteral("filePosition")));
    } else if (topic == MqttTopic::CmdCompass + windowsMac) {
        // For this topic the action itself is the command word, and "data" is not used.
        if (is("compass"))
            runCompass(action);
    } else if (topic == MqttTopic::CmdAnnotatPic + windowsMac) {
        if (is("annotatPic") && act("ask"))
            Q_EMIT signalAnnotatSavePath(MqttRead::id(data, QStringLiteral("taskId")),
                                         MqttRead::integer(data, QStringLiteral("type")));
    } else if (topic == MqttTopic::CmdSerialPort + windowsMac) {
        if (!is("SerialPort"))
            return;
        // Both actions share one signal: "use" passes the Android address, and "unUse" passes an
        // empty string to say that the port is released.
        if (act("use"))
            Q_EMIT signalSerialPortType(MqttRead::text(data, QStringLiteral("androidIp")));
        else if (act("unUse"))
            Q_EMIT signalSerialPortType(QString());
    }
}

// ---- compass commands

void MqttBusiness::runCompass(const QString &word)
{
    using namespace CompassCommand;
    // Words are compared exactly, and an unknown one does nothing. The numbers given to
    // startSiblingApp() are rows of SiblingAppTable, so a change in the order of that table must
    // be made here too.
    if (word == Multitasking) {
        PublicUtils::showTaskView();
    } else if (word == OpenHotspot) {
        // Run without waiting: a peer repeating the command must not freeze the desktop.
        runAsync(PublicUtils::hotspotProgram(), {QStringLiteral("open")});
    } else if (word == OpenLumora) {
        PublicUtils::showDesktop();
        // Looked up beside the running program, not through the search path or the current
        // directory.
        const QString self = QCoreApplication::applicationDirPath() + QStringLiteral("/Lumora");
        startDetachedProgram(self, {});
        // Starts the program a second time after the delay. The timer is tied to this object, so
        // the second start is dropped if the object is destroyed before then.
        QTimer::singleShot(m_lumoraRestartMs, this, [this, self] { startDetachedProgram(self, {}); });
    } else if (word == OpenBooth) {
        startSiblingApp(1, word);
    } else if (word == OpenScreenRecording) {
        startSiblingApp(2, word);
    } else if (word == OpenScreenTransfer) {
        startSiblingApp(3, word);
    } else if (word == OpenWhiteboard) {
        startSiblingApp(0, word);
    } else if (word == OpenWindowsCamera) {
        const QString camera = settingText("cameraProgram");
        // Without a configured program the command ends quietly; unlike the sibling apps, no noApp
        // message is sent.
        if (!camera.isEmpty())
            runAsync(camera, {});
    }
}

void MqttBusiness::startDetachedProgram(const QString &path, const QStringList &args)
{
    // A detached program keeps running after this one exits. Whether the start succeeded is not
    // reported to the caller.
    QProcess::startDetached(path, args);
}

void MqttBusiness::startSiblingApp(int row, const QString &command)
{
    // A row the table does not have is ignored without a noApp message.
    if (!SiblingAppTable::row(row))
        return;
    QString path;
    // Rows up to the fleet panel's are looked up through appPathsPath(), later rows by the name of
    // their executable, so a new row's position decides how it is found.
    if (row <= SiblingAppTable::kFleetPanelRow)
        path = SiblingAppTable::appPathsPath(row);
    else
        path = PublicUtils::findCompatStorePath(SiblingAppTable::executable(row));
    // A path that is known but no longer leads to a file is treated like a missing program, so the
    // other side gets an answer in both cases.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        sendNoApp(command);
        return;
    }
    // The fleet panel takes only its autorun switch and is not brought to the front, so it leaves
    // before the steps shared by the other rows.
    if (row == SiblingAppTable::kFleetPanelRow) {
        startDetachedProgram(path, {QStringLiteral("-autorun")});
        return;
    }
    const UserInfo *user = PublicUtils::getInstance()->getUserInfo();
    startDetachedProgram(path, {user->username, user->password});
    // The window is found by process name, so this can only follow the start. The whiteboard is
    // the one row here that is started without this step.
    if (row != SiblingAppTable::kWhiteboardRow)
        PublicUtils::activateProcessWindow(SiblingAppTable::processName(row));
}
