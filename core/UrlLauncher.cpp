/*
 * Takes over the opening of addresses from QDesktopServices and runs xdg-open for each one in a
 * child process of its own. install() routes the schemes to open(), which first wires up the
 * child's output and its two ways of ending, then starts it. Each child is deleted by whichever
 * ending occurs, a failed start or a finish.
 */
#include "core/UrlLauncher.h"

#include "core/Notifier.h"
#include "core/TokenMaskScope.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QUrl>

#include <cstdio>
#include <memory>

UrlLauncher::UrlLauncher(QObject *parent) : QObject(parent) {}

UrlLauncher::~UrlLauncher()
{
    // Handlers are registered per scheme for the whole process, so an instance that never
    // installed itself must not remove another's.
    if (!m_installed)
        return;
    for (const QString &scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void UrlLauncher::install()
{
    // The slot is looked up by its name at run time: renaming open() or changing its parameter
    // still compiles, but addresses would no longer arrive.
    for (const QString &scheme : kSchemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
    m_installed = true;
}

QRect UrlLauncher::screenArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

void UrlLauncher::forwardOutput(QProcess *opener, const QStringList &secrets)
{
    if (secrets.isEmpty()) {
        opener->setProcessChannelMode(QProcess::ForwardedChannels);
        return;
    }
    // The opener may quote the address it was given ("no method available for opening ..."):
    // what it prints reaches the program's own output line by line, the token masked.
    opener->setProcessChannelMode(QProcess::SeparateChannels);
    for (const QProcess::ProcessChannel channel : {QProcess::StandardOutput, QProcess::StandardError}) {
        FILE *out = channel == QProcess::StandardOutput ? stdout : stderr;
        // Shared, because flush is copied into two connections and both must work on the same
        // unfinished text.
        auto pending = std::make_shared<QByteArray>();
        const auto flush = [opener, secrets, pending, channel, out](bool all) {
            opener->setReadChannel(channel);
            pending->append(opener->readAll());
            // Cuts after the last newline: "ab\ncd" gives 3, so "ab\n" goes out and "cd" waits;
            // with no newline it gives 0. Waiting lets a token split between two reads be joined
            // before masking.
            const int end =
                all || pending->size() > kMaxPendingOutput ? pending->size() : pending->lastIndexOf('\n') + 1;
            if (end <= 0)
                return;
            const QByteArray text =
                TokenMaskScope::masked(QString::fromLocal8Bit(pending->left(end)), secrets).toLocal8Bit();
            pending->remove(0, end);
            std::fwrite(text.constData(), 1, size_t(text.size()), out);
            std::fflush(out);
        };
        if (channel == QProcess::StandardOutput)
            connect(opener, &QProcess::readyReadStandardOutput, opener, [flush] { flush(false); });
        else
            connect(opener, &QProcess::readyReadStandardError, opener, [flush] { flush(false); });
        connect(opener, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), opener, [flush] { flush(true); });
    }
}

void UrlLauncher::open(const QUrl &url)
{
    auto *opener = new QProcess(this);
    opener->setProgram(QStringLiteral("xdg-open"));
    // A local file goes as a bare path with its spaces as they are, any other address
    // percent-encoded.
    opener->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    forwardOutput(opener, TokenMaskScope::activeSecrets());
    // The opener ends at once when nothing can open the address; otherwise it may stay as long
    // as the program it started, and its end says nothing.
    connect(opener, &QProcess::errorOccurred, this, [opener](QProcess::ProcessError error) {
        // A crash also emits finished, which reports it below; acting here too would show the
        // toast twice. A failed start emits no finished, so the process must be deleted here.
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
    // Started last, since a failed start can be reported before start() returns.
    opener->start();
}
