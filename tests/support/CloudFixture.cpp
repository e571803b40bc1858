/*
 * Starts lumora-cloud as a child process, reads its CA file and port from its standard output, and
 * offers tests blocking calls to it. Every request ends in transfer: api adds the gateway's
 * headers, while control calls the server's /__standin hooks and checks the envelope. The seed
 * helpers each build one JSON document and hand it to seed. Calls need a successful start first,
 * since that sets the port in the URLs and the CA they trust. stop ends the server but keeps the
 * data folder for a later start.
 */
#include "CloudFixture.h"

#include "core/CloudSettings.h"
#include "support/ChildProcess.h"
#include "support/LinkFixture.h"
#include "support/RefusingPort.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSettings>
#include <QSslCertificate>
#include <QTimer>
#include <QUrlQuery>

// A body that isn't a JSON object gives an empty one, so its "code" reads as 0 and never passes
// for 200.
QJsonObject CloudFixture::Reply::envelope() const
{
    return QJsonDocument::fromJson(body).object();
}

CloudFixture::CloudFixture()
    : m_dir(std::make_unique<QTemporaryDir>())
{
}

// The body of the destructor runs before the members go, so the server has been stopped by the
// time m_dir removes the folder it writes to.
CloudFixture::~CloudFixture()
{
    stop();
}

bool CloudFixture::start(const QStringList &extraArgs)
{
    // Besides ending an earlier server, this sets m_port to 0, which the reading loop below takes
    // as "not reported yet".
    stop();
    m_error.clear();
    const QString binDir = qEnvironmentVariable("LUMORA_BIN_DIR");
    const QString program = binDir + QStringLiteral("/lumora-cloud");
    // With the variable unset the path would be /lumora-cloud at the root, so an empty folder is
    // refused by itself.
    if (binDir.isEmpty() || !QFileInfo(program).isExecutable()) {
        m_error = QStringLiteral("lumora-cloud not found (LUMORA_BIN_DIR=%1)").arg(binDir);
        return false;
    }
    m_process = std::make_unique<ChildProcess>();
    m_process->setProgram(program);
    // Port 0 lets the system pick a free one, so tests can run side by side; the real number comes
    // back in the LISTENING line.
    m_process->setArguments(QStringList{QStringLiteral("--data"), dataDir(), QStringLiteral("--port"), QStringLiteral("0")}
                            + extraArgs);
    // Append keeps the log of earlier starts on the same data folder.
    m_process->setStandardErrorFile(dataDir() + QStringLiteral("/cloud.log"), QIODevice::Append);
    m_process->start();
    if (!m_process->waitForStarted(kStartTimeoutMs)) {
        m_error = QStringLiteral("lumora-cloud did not start: ") + m_process->errorString();
        return false;
    }
    // This time is counted afresh after the launch, so the two waits together can take up to 30
    // seconds.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    QByteArray out;
    while (!deadline.hasExpired()) {
        // canReadLine leaves a half-written line in the process's buffer until its newline
        // arrives.
        while (m_process->canReadLine()) {
            const QString line = QString::fromUtf8(m_process->readLine()).trimmed();
            if (line.startsWith(QLatin1String("CA ")))
                m_caFile = line.mid(3);
            // Reading stops at this line, so the server has to print its CA line before it. The
            // port is what follows the last colon: a line ending in ":40123" gives 40123.
            if (line.startsWith(QLatin1String("LISTENING "))) {
                m_port = line.section(QLatin1Char(':'), -1).toInt();
                break;
            }
        }
        // The break above leaves only the inner loop; this one ends the wait. A server that has
        // already exited ends it too, instead of using up the whole timeout.
        if (m_port > 0 || m_process->state() != QProcess::Running)
            break;
        m_process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    if (m_port <= 0 || m_caFile.isEmpty()) {
        m_error = QStringLiteral("lumora-cloud did not report its port; see ") + dataDir() + QStringLiteral("/cloud.log");
        stop();
        return false;
    }
    // The CA is added to a copy of the default configuration, so only this fixture's requests
    // trust it, not the rest of the test process.
    m_ssl = QSslConfiguration::defaultConfiguration();
    m_ssl.addCaCertificates(QSslCertificate::fromPath(m_caFile, QSsl::Pem));
    return true;
}

// Does no harm when nothing runs, which start, its failure path and the destructor rely on.
void CloudFixture::stop()
{
    // Closing the kept-alive control connection first lets the server end at once.
    m_manager.reset();
    if (m_process) {
        if (m_process->state() != QProcess::NotRunning) {
            // The server gets 5 seconds to end by itself before it is killed.
            m_process->terminate();
            if (!m_process->waitForFinished(5000)) {
                m_process->kill();
                m_process->waitForFinished(5000);
            }
        }
        m_process.reset();
    }
    m_port = 0;
}

QString CloudFixture::webRoot() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

QString CloudFixture::gatewayBase() const
{
    return webRoot() + QStringLiteral("/gateway");
}

// Changes only the keys named here and keeps whatever else the file holds, so it can be called
// again on the same file. Broker and board ports that are already there stay as they are.
void CloudFixture::writeSettings(const QString &iniPath, int timeoutMs, bool trustCa) const
{
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(QLatin1String(CloudSettings::kGroup));
    ini.setValue(QLatin1String(CloudSettings::kGatewayKey), gatewayBase());
    // The key is written in both cases, so a path from an earlier call doesn't outlive trustCa =
    // false.
    ini.setValue(QLatin1String(CloudSettings::kCaFileKey), trustCa ? m_caFile : QString());
    ini.setValue(QLatin1String(CloudSettings::kIpPageKey), ipPageUrl());
    if (timeoutMs > 0)
        ini.setValue(QLatin1String(CloudSettings::kTimeoutKey), QString::number(timeoutMs));
    else
        ini.remove(QLatin1String(CloudSettings::kTimeoutKey));
    // The presence link stays inside the test unless it names a broker of its own.
    if (!ini.contains(QStringLiteral("brokerPort"))) {
        ini.setValue(QStringLiteral("brokerHost"), QString::fromLatin1(kRefusingHost));
        ini.setValue(QStringLiteral("brokerPort"), refusingTcpPort());
    }
    // The keys below name their own group, Transfer; inside the open group they would land beneath
    // it.
    ini.endGroup();
    // Nor does it share the board ports with a demo's desktop.
    for (const auto &key : {QStringLiteral("Transfer/udpPort"), QStringLiteral("Transfer/tcpPort")})
        if (!ini.contains(key))
            ini.setValue(key, key.endsWith(QLatin1String("udpPort")) ? freeUdpPort() : freeTcpPort());
    ini.sync();
}

CloudFixture::Reply CloudFixture::send(const QByteArray &verb, const QString &pathAndQuery, const QByteArray &body,
                                       const QList<QPair<QByteArray, QByteArray>> &headers) const
{
    return transfer(QUrl(webRoot() + pathAndQuery), verb, body, headers);
}

CloudFixture::Reply CloudFixture::sendPlain(const QByteArray &verb, const QString &pathAndQuery, const QByteArray &body,
                                            const QList<QPair<QByteArray, QByteArray>> &headers) const
{
    // Same port as send, but with an http URL, where the SSL configuration set in transfer plays
    // no part.
    return transfer(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port) + pathAndQuery), verb, body, headers);
}

CloudFixture::Reply CloudFixture::transfer(const QUrl &url, const QByteArray &verb, const QByteArray &body,
                                           const QList<QPair<QByteArray, QByteArray>> &headers) const
{
    Reply result;
    // stop drops the manager, so the first call after it makes a new one. The calls are const,
    // hence the cast; a fixture must not itself be declared const.
    if (!m_manager)
        const_cast<CloudFixture *>(this)->m_manager = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(url);
    request.setSslConfiguration(m_ssl);
    // A reply that stalls this long is aborted, which also emits finished, so a silent server
    // can't hold the loop below forever.
    request.setTransferTimeout(kCallTimeoutMs);
    for (const auto &h : headers)
        request.setRawHeader(h.first, h.second);
    QNetworkReply *reply = m_manager->sendCustomRequest(request, verb, body);
    // Other events of the test process are handled during this loop, so timers and slots of the
    // code under test may run before the call returns.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    // An HTTP status such as 404 sets the error as well, yet its body can still be read, so the
    // caller gets both. Without any response the status stays 0.
    result.error = reply->error();
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    // Callers look headers up by lower-case name, however the server spelled them.
    for (const auto &h : reply->rawHeaderPairs())
        result.headers.insert(h.first.toLower(), h.second);
    // The loop has returned, so no signal of the reply is still being delivered and it can be
    // deleted directly.
    delete reply;
    return result;
}

QJsonObject CloudFixture::api(const QByteArray &verb, const QString &pathAndQuery, const QJsonObject &body,
                              const QString &token) const
{
    QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}, {"device_type", "client"}};
    if (!token.isEmpty())
        headers.append({"access_token", token.toLatin1()});
    // A GET goes out without a payload, whatever body was passed.
    const QByteArray payload = verb == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    return send(verb, pathAndQuery, payload, headers).envelope();
}

QJsonObject CloudFixture::signIn(const QString &phone, const QString &password) const
{
    // If the reply has no "data" object, toObject turns that into an empty one, which the caller
    // can test with isEmpty.
    return api("POST", QStringLiteral("/gateway/user/user/login"),
               {{"username", phone}, {"password", password}, {"platformCode", 201}})
        .value(QStringLiteral("data"))
        .toObject();
}

// Success takes both a transfer without error and code 200 in the envelope, since a refusal can
// come inside a normal HTTP reply. data is filled in either case, so check the result before using
// it.
bool CloudFixture::control(const QByteArray &verb, const QString &path, const QJsonObject &body, QJsonValue *data) const
{
    const Reply reply = send(verb, path, verb == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact),
                             {{"Content-Type", "application/json"}});
    const QJsonObject envelope = reply.envelope();
    if (data)
        *data = envelope.value(QStringLiteral("data"));
    return reply.error == QNetworkReply::NoError && envelope.value(QStringLiteral("code")).toInt() == 200;
}

// The document maps a kind, such as "places" or "forecasts", to its entries. The helpers further
// down send one kind with one entry each.
bool CloudFixture::seed(const QJsonObject &doc) const
{
    return control("POST", QStringLiteral("/__standin/seed"), doc);
}

// The path joins the fault's own members and replaces a "path" among them: {"code": 1004} for /x
// is sent as {"code": 1004, "path": "/x"}.
bool CloudFixture::setFault(const QString &path, const QJsonObject &fault) const
{
    QJsonObject body = fault;
    body.insert(QStringLiteral("path"), path);
    return control("POST", QStringLiteral("/__standin/fault"), body);
}

bool CloudFixture::clearFaults() const
{
    return control("POST", QStringLiteral("/__standin/faults/clear"), {});
}

bool CloudFixture::releaseDelayed() const
{
    return control("POST", QStringLiteral("/__standin/faults/release"), {});
}

// With no path the query is left out and the log isn't narrowed to one route. A failed call gives
// an empty array, just as an empty log does.
QJsonArray CloudFixture::requests(const QString &path) const
{
    QUrlQuery query;
    if (!path.isEmpty())
        query.addQueryItem(QStringLiteral("path"), path);
    QJsonValue data;
    const QString q = query.isEmpty() ? QString() : QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
    return control("GET", QStringLiteral("/__standin/requests") + q, {}, &data) ? data.toArray() : QJsonArray();
}

bool CloudFixture::clearRequests() const
{
    return control("POST", QStringLiteral("/__standin/requests/clear"), {});
}

QString CloudFixture::lastSmsCode(const QString &phone) const
{
    QJsonValue data;
    // Encoding turns a leading "+" into %2B; sent bare in a query it could be read as a space.
    if (!control("GET", QStringLiteral("/__standin/sms?phone=") + QString::fromLatin1(QUrl::toPercentEncoding(phone)), {}, &data))
        return QString();
    return data.toObject().value(QStringLiteral("code")).toString();
}

bool CloudFixture::confirmQr(const QString &qrCodeId, const QString &username, const QString &password) const
{
    return control("POST", QStringLiteral("/__standin/qr/confirm"),
                   {{"qrCodeId", qrCodeId}, {"username", username}, {"password", password}});
}

bool CloudFixture::invalidateTokens(const QString &username) const
{
    return control("POST", QStringLiteral("/__standin/tokens/invalidate"), {{"username", username}});
}

// The %1 survives because the root is joined on with + and not passed through arg; whoever fetches
// the page puts the year there.
QString CloudFixture::ipPageUrl() const
{
    return webRoot() + QStringLiteral("/ip/%1");
}

bool CloudFixture::seedPlace(const QString &ip, const QString &province, const QString &city, const QString &district) const
{
    return seed({{"places", QJsonArray{QJsonObject{{"ip", ip}, {"province", province}, {"city", city}, {"district", district}}}}});
}

// Both arrays are sent as given, so a day may leave out members such as its date.
bool CloudFixture::seedForecast(const QString &cityCode, const QJsonArray &today, const QJsonArray &days) const
{
    return seed({{"forecasts", QJsonArray{QJsonObject{{"cityCode", cityCode}, {"1d", today}, {"7d", days}}}}});
}

bool CloudFixture::setIpPageAddress(const QString &address) const
{
    return seed({{"ipPage", QJsonObject{{"address", address}}}});
}

bool CloudFixture::seedSyncFile(const QString &username, const QString &fileName, const QByteArray &bytes) const
{
    // Base64 carries any bytes through a JSON string, including those that aren't valid text, and
    // is pure ASCII, so fromLatin1 loses nothing.
    const QJsonObject file{{"username", username}, {"name", fileName}, {"base64", QString::fromLatin1(bytes.toBase64())}};
    return seed(QJsonObject{{"syncFiles", QJsonArray{file}}});
}

bool CloudFixture::seedShare(const QString &username, int loginFlag, const QString &fileName) const
{
    // The share's name is the same each time; account, area and file name are what tell shares
    // apart.
    const QJsonObject share{{"username", username}, {"loginFlag", loginFlag}, {"shareFilename", fileName},
                            {"shareName", QStringLiteral("李老师")}};
    return seed(QJsonObject{{"shares", QJsonArray{share}}});
}

bool CloudFixture::seedFolderFiles(const QString &username, int loginFlag, const QString &folderId,
                                   const QList<QPair<QString, QByteArray>> &files) const
{
    QJsonArray list;
    for (const auto &f : files)
        list.append(QJsonObject{{"name", f.first}, {"base64", QString::fromLatin1(f.second.toBase64())}});
    // The id doubles as the folder's display name, and all the files travel in this one document
    // in the order given.
    const QJsonObject folder{{"username", username}, {"loginFlag", loginFlag}, {"folderId", folderId},
                             {"folderName", folderId}, {"files", list}};
    return seed(QJsonObject{{"folderFiles", QJsonArray{folder}}});
}

bool CloudFixture::seedQuota(const QString &username, qint64 maxSize) const
{
    // JSON numbers are doubles here, which hold whole byte counts exactly up to 2^53.
    return seed(QJsonObject{{"quotas", QJsonArray{QJsonObject{{"username", username}, {"maxSize", double(maxSize)}}}}});
}

bool CloudFixture::seedInstaller(const QString &name, const QByteArray &bytes, const QByteArray &signature) const
{
    QJsonObject installer{{"name", name}, {"base64", QString::fromLatin1(bytes.toBase64())}};
    // Without a signature the member is left out altogether rather than sent empty.
    if (!signature.isEmpty())
        installer.insert(QStringLiteral("signature"), QString::fromLatin1(signature.toBase64()));
    return seed(QJsonObject{{"installers", QJsonArray{installer}}});
}

// The log keeps each body as text, so it is parsed again here. A body that isn't a JSON object
// becomes an empty one, which keeps the positions in step with requests(path).
QList<QJsonObject> CloudFixture::requestBodies(const QString &path) const
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : requests(path))
        out << QJsonDocument::fromJson(v.toObject().value(QStringLiteral("body")).toString().toUtf8()).object();
    return out;
}

// Returns the ticket text from the server's reply, not the argument, since the server makes up the
// text when tgt is empty.
QString CloudFixture::issueSsoTicket(const QString &username, const QString &tgt) const
{
    QJsonValue data;
    if (!control("POST", QStringLiteral("/__standin/sso/ticket"), {{"username", username}, {"tgt", tgt}}, &data))
        return QString();
    return data.toObject().value(QStringLiteral("tgt")).toString();
}

// An empty array can mean no tickets or a failed call.
QJsonArray CloudFixture::ssoTickets() const
{
    QJsonValue data;
    if (!control("GET", QStringLiteral("/__standin/sso/tickets"), {}, &data))
        return {};
    return data.toArray();
}
