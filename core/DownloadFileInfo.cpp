/*
 * Creates an empty file entry that its parent, if given, deletes.
 */
#include "core/DownloadFileInfo.h"

DownloadFileInfo::DownloadFileInfo(QObject *parent) : QObject(parent) {}
