#pragma once

#include <QObject>
#include <QString>

class DownloadTask;
class HttpHelper;
class QNetworkReply;

namespace service {

// The service's self-update: asks the cloud whether a newer service exists (again every
// 10 s until it gets a valid answer), downloads the installer into a folder only the service's
// user can write, and starts it silently once its signature verifies.
class ServiceUpdate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServiceUpdate)
public:
    static constexpr const char *kPath = "/classroom/v1/appmanager/getupdate";

    explicit ServiceUpdate(QObject *parent = nullptr);
    // A running download is cancelled and its thread has ended before the task goes.
    ~ServiceUpdate() override;

    void checkUpdate();
    void checkUpdateLater();
    void parseUpdateReply(const QByteArray &body);
    void networkReplyResponse(QNetworkReply *reply);
    void onTaskChange(const QString &url, qlonglong downloadSize, const QString &status, const QString &speed,
                      bool isUpdateProgress);

    // Where installers are downloaded: "<app data>/updates", private to the service's user.
    static QString installerFolder();
    // The installer's arguments: no start prompt, no windows, no restart.
    static QStringList installerArguments();

    DownloadTask *task() const { return m_task; }

Q_SIGNALS:
    // For the log and the tests: what became of a finished download.
    void signalInstallerStarted(const QString &path);
    void signalInstallerRefused(const QString &path, const QString &why);
    void signalChecked(int answer);

private:
    void startInstaller(const QString &path);

    HttpHelper *m_http = nullptr;
    DownloadTask *m_task = nullptr;
    int m_retryMs = 10000;
};

} // namespace service
