/*
 * Maps a transfer state to the lowercase word that DownloadTask sends as the status text of
 * signalTaskChange.
 */
#include "cloud/DownloadState.h"

QString stateWord(int state)
{
    switch (state) {
    case Wait:
        return QStringLiteral("wait");
    case Processing:
        return QStringLiteral("processing");
    case Stop:
        return QStringLiteral("stop");
    case Cancel:
        return QStringLiteral("cancel");
    case Success:
        return QStringLiteral("success");
    case Fail:
        return QStringLiteral("fail");
    // The parameter is a plain int, so a number outside the enum, such as 6, can arrive and ends
    // here.
    default:
        return QString();
    }
}
