#include "filemanager/FileTransferFlows.h"

#include <QWidget>

// Least body: the tasks come next.
FileTransferFlows::FileTransferFlows(QWidget *window) : QObject(window), m_window(window) {}

FileTransferFlows::~FileTransferFlows() = default;

void FileTransferFlows::copyToWindows(const QString &, const QString &) {}

void FileTransferFlows::copyWinToAndroid(const QString &, const QString &, const QString &) {}

void FileTransferFlows::moveToAndroidDir(const QString &, const QString &) {}

void FileTransferFlows::pasteWithinAndroid(const QString &, const QString &, const QString &) {}
