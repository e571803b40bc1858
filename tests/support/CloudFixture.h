#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>
#include <QProcess>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// A real lumora-cloud (from $LUMORA_BIN_DIR) on a free port of 127.0.0.1, with a temporary data
// folder, for tests. Typical use:
//
//     CloudFixture cloud;
//     QVERIFY2(cloud.start({"--demo"}), qPrintable(cloud.error()));
//     cloud.writeSettings(iniPath);            // Cloud/gatewayBase, caFile, transferTimeoutMs
//     AppSettings::setSettingsFilePath(iniPath); // HttpHelpers made after this use the stand-in
//     cloud.setFault("/gateway/user/user/login", {{"code", 1004}, {"msg", "账号或密码错误"}});
//
// Control calls block on a local event loop (at most kCallTimeoutMs) and return false / empty on
// failure. The server's stderr goes to <dataDir>/cloud.log.
class CloudFixture
{
public:
    static constexpr int kStartTimeoutMs = 15000;
    static constexpr int kCallTimeoutMs = 10000;
    static constexpr const char *kDemoPhone = "13800000000";
    static constexpr const char *kDemoPassword = "demo1234";

    struct Reply
    {
        QNetworkReply::NetworkError error = QNetworkReply::UnknownNetworkError;
        int httpStatus = 0;
        QByteArray body;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QJsonObject envelope() const; // the body as a JSON object (empty when it is none)
    };

    CloudFixture();
    ~CloudFixture();
    CloudFixture(const CloudFixture &) = delete;
    CloudFixture &operator=(const CloudFixture &) = delete;

    // Starts the server with "--data <dataDir> --port 0" plus extraArgs (e.g. "--demo").
    // A second start after stop() reuses the same data folder.
    bool start(const QStringList &extraArgs = {});
    void stop();
    QString error() const { return m_error; }

    int port() const { return m_port; }
    QString caFile() const { return m_caFile; }
    QString dataDir() const { return m_dir->path(); }
    QString webRoot() const;     // https://127.0.0.1:<port>
    QString gatewayBase() const; // webRoot() + "/gateway"

    // Writes the Cloud group of a Lumora2.ini: the gateway, the public-IP page, the CA file (unless trustCa is false),
    // when timeoutMs > 0 the transfer timeout, and a refusing cloud broker port unless the file names one.
    void writeSettings(const QString &iniPath, int timeoutMs = 0, bool trustCa = true) const;

    // Any request to the server (path with query, relative to webRoot), trusting its CA.
    Reply send(const QByteArray &verb, const QString &pathAndQuery, const QByteArray &body = {},
               const QList<QPair<QByteArray, QByteArray>> &headers = {}) const;
    // The same over plain HTTP, which the server's port also speaks for files and previews.
    Reply sendPlain(const QByteArray &verb, const QString &pathAndQuery, const QByteArray &body = {},
                    const QList<QPair<QByteArray, QByteArray>> &headers = {}) const;
    // A gateway-style call with "device_type: client" (and "access_token" when given); the envelope.
    QJsonObject api(const QByteArray &verb, const QString &pathAndQuery, const QJsonObject &body = {},
                    const QString &token = {}) const;

    // An account sign-in as the program makes it; the reply's "data" ({"app_token", "user": {"uuid", ...}}),
    // empty when refused.
    QJsonObject signIn(const QString &phone = QLatin1String(kDemoPhone),
                       const QString &password = QLatin1String(kDemoPassword)) const;

    // Test hooks of the server.
    bool seed(const QJsonObject &doc) const;
    // fault: {"delayMs", "status", "code" + "msg", "body", "drop", "times"}, see lumora-cloud --help.
    bool setFault(const QString &path, const QJsonObject &fault) const;
    bool clearFaults() const;
    // Requests waiting out a fault's delayMs go on at once.
    bool releaseDelayed() const;
    // {"method","path","target","headers","body"}; password members of JSON bodies read "***".
    QJsonArray requests(const QString &path = {}) const;
    bool clearRequests() const;
    QString lastSmsCode(const QString &phone) const;
    // The phone app, signed in with the account's password, confirms a QR id; the status reply
    // then hands that password out, as the gateway does.
    bool confirmQr(const QString &qrCodeId, const QString &username, const QString &password) const;
    bool invalidateTokens(const QString &username) const;
    // A file in the teacher's cloud sync folder ("禾朗学堂", made when missing).
    bool seedSyncFile(const QString &username, const QString &fileName, const QByteArray &bytes) const;
    // A share waiting for the teacher in one cloud-disk area.
    bool seedShare(const QString &username, int loginFlag, const QString &fileName) const;
    // A cloud-disk folder of the teacher (made when missing) holding these files, stored and served.
    bool seedFolderFiles(const QString &username, int loginFlag, const QString &folderId,
                         const QList<QPair<QString, QByteArray>> &files) const;
    // The most bytes the teacher's cloud disk holds.
    bool seedQuota(const QString &username, qint64 maxSize) const;
    // An update installer served at gatewayBase() + "/resDir/updates/" + name, with its detached
    // signature at that address + ".sig" (none when signature is empty).
    bool seedInstaller(const QString &name, const QByteArray &bytes, const QByteArray &signature) const;
    // The request bodies received on one path, oldest first.
    QList<QJsonObject> requestBodies(const QString &path) const;

    // Weather: the public-IP page's template (webRoot() + "/ip/%1", written by writeSettings),
    // the place of an address, the forecast of a weather code and the address the page reports
    // (empty: the caller's own, 127.0.0.1).
    QString ipPageUrl() const;
    bool seedPlace(const QString &ip, const QString &province, const QString &city, const QString &district) const;
    bool seedForecast(const QString &cityCode, const QJsonArray &today, const QJsonArray &days) const;
    bool setIpPageAddress(const QString &address) const;

    // A sign-on ticket for an account with an openId, as the sign-on page would issue it; tgt
    // chooses its text (empty: a generated one). Returns the ticket, empty on failure.
    QString issueSsoTicket(const QString &username, const QString &tgt = {}) const;
    // Every ticket: [{"tgt", "openId", "loginName", "valid", "logouts"}].
    QJsonArray ssoTickets() const;

private:
    Reply transfer(const QUrl &url, const QByteArray &verb, const QByteArray &body,
                   const QList<QPair<QByteArray, QByteArray>> &headers) const;
    bool control(const QByteArray &verb, const QString &path, const QJsonObject &body, QJsonValue *data = nullptr) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QNetworkAccessManager> m_manager; // reused, so control calls keep their connection
    QSslConfiguration m_ssl;
    int m_port = 0;
    QString m_caFile;
    QString m_error;
};
