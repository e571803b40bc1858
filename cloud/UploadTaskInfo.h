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
    QNetworkAccessManager manager;
    QNetworkReply *reply = nullptr;
    HttpHelper http;
    // A part goes over the task's own connection; its JSON answer is gathered here.
    CurlTransfer *transfer = nullptr;
    QByteArray answer;
};
