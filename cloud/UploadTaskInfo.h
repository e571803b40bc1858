#pragma once

#include "core/HttpHelper.h"

#include <QNetworkAccessManager>
#include <QObject>

class QFile;
class QNetworkReply;
class CurlTransfer;

// The network objects of one upload request; made in the thread that sends it.
class UploadTaskInfo final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UploadTaskInfo)
public:
    UploadTaskInfo() = default;

    QFile *file = nullptr;
    // Both are made on first use: a part needs neither, and each costs its own set-up.
    QNetworkAccessManager &manager()
    {
        if (!m_manager)
            m_manager = new QNetworkAccessManager(this);
        return *m_manager;
    }
    HttpHelper &http()
    {
        if (!m_http)
            m_http = new HttpHelper(this);
        return *m_http;
    }
    bool hasHttp() const { return m_http != nullptr; }
    QNetworkReply *reply = nullptr;
    // A part goes over the task's own connection; its JSON answer is gathered here.
    CurlTransfer *transfer = nullptr;
    QByteArray answer;

private:
    QNetworkAccessManager *m_manager = nullptr; // children of this object
    HttpHelper *m_http = nullptr;
};
