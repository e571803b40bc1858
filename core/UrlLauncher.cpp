#include "core/UrlLauncher.h"

#include "core/Notifier.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QUrl>

UrlLauncher::UrlLauncher(QObject *parent) : QObject(parent) {}

UrlLauncher::~UrlLauncher()
{
    if (!m_installed)
        return;
    for (const QString &scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void UrlLauncher::install()
{
    for (const QString &scheme : kSchemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
    m_installed = true;
}

QRect UrlLauncher::screenArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

void UrlLauncher::open(const QUrl &url)
{
    auto *opener = new QProcess(this);
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    // The opener ends at once when nothing can open the address; otherwise it may stay as long
    // as the program it started, and its end says nothing.
    connect(opener, &QProcess::errorOccurred, this, [opener](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        Notifier::instance()->toast(screenArea(), QString::fromUtf8(kNoProgram));
        opener->deleteLater();
    });
    connect(opener, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [opener](int code, QProcess::ExitStatus status) {
                if (status != QProcess::NormalExit || code != 0)
                    Notifier::instance()->toast(screenArea(), QString::fromUtf8(kNoProgram));
                opener->deleteLater();
            });
    opener->start();
}
