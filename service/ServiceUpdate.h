#pragma once

#include <QObject>
#include <QString>

class DownloadTask;
class HttpHelper;
class QNetworkAccessManager;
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
    // What became of a finished download, and of each check: 200 for a valid answer, -1 for a
    // failed one (checked again later).
    void signalInstallerStarted(const QString &path);
    void signalInstallerRefused(const QString &path, const QString &why);
    void signalChecked(int answer);

private:
    // Fetches the installer's detached signature (bounded), then verifies and starts it.
    void fetchSignature(const QString &path, const QString &installerUrl);
    void startInstaller(const QString &path, const QByteArray &signature);

    HttpHelper *m_http = nullptr;
    QNetworkAccessManager *m_signatures = nullptr;
    DownloadTask *m_task = nullptr;
    QString m_installerUrl;
    int m_retryMs = 10000;
};

} // namespace service
