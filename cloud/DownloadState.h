#pragma once

#include <QMetaType>
#include <QString>

// The six transfer states shared by downloads, uploads, the task table and the cloud-disk page.
enum DownloadState : int {
    Wait = 0,
    Processing = 1,
    Stop = 2,
    Cancel = 3,
    Success = 4,
    Fail = 5,
};

// Uploads use the same values and words.
using UploadState = DownloadState;

// "wait", "processing", "stop", "cancel", "success", "fail"; any other value gives "".
QString stateWord(int state);

Q_DECLARE_METATYPE(DownloadState)
