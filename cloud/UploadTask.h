#pragma once

#include <QJsonObject>
#include <QNetworkReply>
#include <QString>
#include <QThread>

#include <atomic>

class UploadTaskInfo;

// One courseware file to the gateway in a single multipart request, in a worker thread; the
// gateway's whole reply goes to the owner. The result is reported once, when the run ends.
class UploadTask final : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UploadTask)
public:
    static constexpr const char *kPath = "/basic/upload/files/used";

    explicit UploadTask(QObject *parent = nullptr);
    ~UploadTask() override;

    void setFilePath(const QString &path);
    bool startUpload();
    int state() const { return m_state.load(); }
    QString fileName() const { return m_fileName; }
    qint64 fileSize() const { return m_fileSize; }

    // The field's Content-Disposition: the name unquoted, as the gateway reads it, but without
    // the characters that would end the header or start another one.
    static QByteArray contentDisposition(const QString &fileName);

Q_SIGNALS:
    void signalUploadSuccess(QJsonObject resultObj);
    void signalUploadError();

public Q_SLOTS:
    void onFinished();
    void onProgress(qlonglong bytesSent, qlonglong bytesTotal);
    void onError(QNetworkReply::NetworkError error);

protected:
    void run() override;

private:
    std::atomic<int> m_state{0};
    QString m_filePath;
    QString m_fileName;
    qint64 m_fileSize = 0;
    UploadTaskInfo *m_holder = nullptr;

    QString m_token;
    QString m_gateway;
    QString m_uploadDir;
    QJsonObject m_result;
};
