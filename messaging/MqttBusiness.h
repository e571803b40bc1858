#pragma once

#include "core/DirInfo.h"
#include "messaging/MqttLink.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSharedPointer>
#include <QString>

#include <functional>

class AndroidAppInfo;

// A listing of Android entries. Shared: each entry goes with the last list that holds it, so a
// listing nobody asked for or kept frees itself. Copy an entry (DirInfo's copy constructor) to
// give it a parent.
using DirInfoList = QList<QSharedPointer<DirInfo>>;

// The desktop program's link to the board's Android side, the teacher's phone and the service,
// over the local broker. One per process; PublicUtils holds it.
class MqttBusiness final : public MqttLink
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MqttBusiness)
public:
    // Default of the setting Mqtt/lumoraRestartMs.
    static constexpr int kLumoraRestartMs = 300;

    // The host argument is not used: the link always talks to the broker on 127.0.0.1.
    explicit MqttBusiness(const QString &host = QString(), QObject *parent = nullptr);
    ~MqttBusiness() override;

    void subscribeTopics();
    void unsubscribeTopics();

    // Requests; each is dropped silently while the broker connection is down.
    void sendDirInfoGet(const QString &path);
    void sendDirInfoSearch(const QString &path, const QString &key);
    void sendDataTransferA2a(qint64 taskId, const QString &srcPath, const QString &destPath);
    void sendDataTransferA2w(qint64 taskId, const QString &dataPath);
    void sendDataTransferW2a(qint64 fileCount, qint64 dataSize, const QString &savePath, qint64 taskId);
    // action: "open", "delete", "new", "rename", "interrupt" (its "taskid" as a string) and the like.
    void sendCmd(const QString &action, const QJsonObject &data);
    void sendCmdInstall(qint64 taskId, const QString &apkName, qint64 apkSize);
    void sendCmdStartup(const QString &packageName);
    void sendCmdUninstall(const QString &packageName);
    void sendNoApp(const QString &command);
    // phoneId must be a MAC in the strict form, otherwise nothing is sent.
    void sendFastPassAnswer(const QString &phoneId, int answerType, qint64 taskId);
    void sendFastPassCancel(qint64 taskId, const QString &phoneId, int filePosition);
    void sendAnnotatPicAnswer(qint64 taskId);
    void sendAnnotatPicFinish(qint64 taskId);

    // Starts row `row` of SiblingAppTable, or answers noApp(command) when it is not installed.
    void startSiblingApp(int row, const QString &command);

    // Icons of Android entries. The widget layer installs the system's icons; without it folders
    // and suffixes get a null pixmap.
    using FolderIconFn = std::function<QPixmap()>;
    using SuffixIconFn = std::function<QPixmap(const QString &suffix)>;
    static void setIconSources(FolderIconFn folderIcon, SuffixIconFn suffixIcon);

public Q_SLOTS:
    void onMqttStateChange(int state) override;
    void onMqttConnectBreak() override;
    void onMqttReceiveMsg(const QString &topic, const QByteArray &msg) override;

Q_SIGNALS:
    void signalGetAnAppSuccess();
    void signalAndroidOn();
    void signalAndroidOff();
    void signalInstallAnAppSuccess(qlonglong taskId, AndroidAppInfo *anAppInfo);
    void signalUninstallAnAppSuccess(const QString &packagename);
    void signalAndoidDirInfos(const QString &path, const QList<QSharedPointer<DirInfo>> &list);
    void signalPasteAndoidDirInfos(qlonglong taskId, const QString &path, const QList<QSharedPointer<DirInfo>> &list);
    void signalSearchDirInfos(const QString &path, const QList<QSharedPointer<DirInfo>> &list);
    void signalFileProgress(const QString &taskId, qlonglong totalNum, int progress, const QString &filename,
                            const QString &surplustime, qlonglong surplussize, int surplusnum);
    // Only for a phoneMac of the strict MAC form; a request with any other is dropped.
    void signalFileFastPass(const QString &action, qlonglong taskId, const QString &phoneMac,
                            const QString &userName, const QString &phoneNum);
    void signalPhoneCancelPass(qlonglong taskId, int position);
    void signalAnnotatSavePath(qlonglong taskId, int type);
    void signalSerialPortType(const QString &androidIp);
    // A request was handed to the broker connection; emitted before the call that sent it returns.
    void signalRequestSent(const QString &topic, const QString &action);

private:
    // The link's publish, telling signalRequestSent.
    void publish(const QString &topic, const QString &type, const QString &action, const QByteArray &data,
                 bool retain = false);
    void publishObject(const QString &topic, const QString &type, const QString &action, const QJsonObject &data);
    void runCompass(const QString &word);
    void startDetachedProgram(const QString &path, const QStringList &args);
    DirInfoList readDirList(const QJsonValue &fileList) const;

    int m_lumoraRestartMs = kLumoraRestartMs;
};
