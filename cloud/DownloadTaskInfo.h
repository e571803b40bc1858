#pragma once

#include "cloud/TransferRules.h"

#include <QObject>
#include <QString>

class QFile;
class CurlTransfer;

// What one download run needs; it lives in the worker thread for the length of the run.
class DownloadTaskInfo final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadTaskInfo)
public:
    DownloadTaskInfo() = default;

    QString url;
    qint64 size = 0;
    qint64 position = 0;
    QString folder;
    QString name;
    QString path;
    QFile *file = nullptr;
    CurlTransfer *transfer = nullptr; // a child of this object
    // The answer's status is judged once, when its head is in.
    bool checked = false;
    TransferRules::ReplyAction action = TransferRules::ReplyAction::Fail;
};
