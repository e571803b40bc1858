#include "filemanager/FileManageWindow.h"

#include "core/PublicUtils.h"
#include "messaging/MqttBusiness.h"

#include <QJsonObject>

// Least body: browsing, the views and the commands come next.
FileManageWindow::FileManageWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("安卓文件"));
}

FileManageWindow::~FileManageWindow() = default;

void FileManageWindow::openAndroidPath(const QString &path, const QString &type)
{
    m_showOnListing = true;
    m_openType = type;
    MqttBusiness *link = PublicUtils::getInstance()->getMqttBusiness();
    if (!link)
        return;
    if (type == QLatin1String("dir"))
        link->sendDirInfoGet(path);
    else
        link->sendCmd(QStringLiteral("open"), QJsonObject{{QStringLiteral("path"), path}});
}

void FileManageWindow::showWindow()
{
    if (isMaximized())
        showNormal();
    show();
}

void FileManageWindow::hideOnAndroidOff()
{
    m_showOnListing = false;
    hide();
}
