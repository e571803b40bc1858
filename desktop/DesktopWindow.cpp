#include "desktop/DesktopWindow.h"

#include <QCoreApplication>
#include <QProcess>

DesktopWindow::DesktopWindow(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QString::fromUtf8(kWindowTitle));
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnBottomHint);
    setAcceptDrops(true);
}

DesktopWindow::~DesktopWindow() = default;

void DesktopWindow::showOrRelaunch(const QString &command)
{
    if (command.isEmpty()) {
        showFullScreen();
        return;
    }
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {command});
}

void DesktopWindow::onAppFree() {}

void DesktopWindow::onCopyData(quint32 dwData, const QByteArray &payload)
{
    if (dwData != kCopyDataId)
        return;
    const QString text = QString::fromUtf8(payload);
    Q_EMIT signalCommandReceived(text);
    if (text == QLatin1String("ShowNormal:0"))
        showNormal();
}
