// Start-up of the desktop: time from process start to the first painted frame of the desktop
// window, and the peak memory until then, against a minimal widgets program that paints one
// full-screen window, in the same run.
// Run: bench_startup [rounds]   (under xvfb-run or with QT_QPA_PLATFORM=offscreen)

#include "core/AppSettings.h"
#include "desktop/DesktopWindow.h"
#include "support/ProcMemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace
{

constexpr int kDefaultRounds = 7;
// Upper limits for the desktop window relative to the minimal program: median time to first frame,
// and highest peak memory.
constexpr double kTimeTarget = 3.0;
constexpr double kPeakTarget = 1.2;
constexpr int kChildTimeoutMs = 60000;

// Reports once the first paint of window has been flushed, then quits.
class FirstPaint : public QObject
{
public:
    // Installed on the application rather than the window, so a paint of any child widget inside
    // the window counts too.
    explicit FirstPaint(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An application-wide filter also sees objects that are not widgets, so the type test must
        // precede the cast. m_seen limits the report to the first paint.
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == m_window) {
            m_seen = true;
            // The backing store is flushed in the same pass, before queued work runs.
            QTimer::singleShot(0, [] {
                // measure parses this exact form, the word and then a number in KiB. The flush
                // matters because stdout is a pipe here and would otherwise be held in the buffer.
                std::printf("painted %lld\n", procStatusKiB("VmHWM:"));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        // The event is passed on, so the paint really happens before the queued report runs.
        return false;
    }

private:
    QWidget *m_window;
    bool m_seen = false;
};

class Plain : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(40, 60, 90)); }
};

// The probe is created before the window is shown, so the first paint cannot slip past it.
int runChild(int argc, char **argv, const QString &mode)
{
    QApplication app(argc, argv);
    if (mode == QLatin1String("minimal")) {
        Plain w;
        w.setGeometry(QGuiApplication::primaryScreen()->geometry());
        FirstPaint probe(&w);
        w.show();
        return app.exec();
    }
    QTemporaryDir dir;
    // Set before DesktopWindow is constructed, so that whatever it reads or writes goes to a fresh
    // temporary file.
    AppSettings::setSettingsFilePath(dir.filePath(QStringLiteral("Lumora2.ini")));
    DesktopWindow w;
    FirstPaint probe(&w);
    w.showOrRelaunch(QString());
    return app.exec();
}

struct Sample {
    double ms = 0;
    qint64 kib = 0;
};

// The clock starts before the process does, so creating it and loading its libraries are counted.
// out is filled in only when true is returned.
bool measure(const QString &self, const QString &mode, Sample *out)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(self, {QStringLiteral("--child"), mode});
    // Unread bytes keep the loop going after the child has exited, so a quick child's report is
    // not lost. A line already buffered is taken without waiting.
    while (p.state() != QProcess::NotRunning || p.bytesAvailable()) {
        if (p.canReadLine() || p.waitForReadyRead(kChildTimeoutMs)) {
            while (p.canReadLine()) {
                const QByteArray line = p.readLine().trimmed();
                if (line.startsWith("painted")) {
                    out->ms = t.nsecsElapsed() / 1e6;
                    // Skips the seven letters and the space: "painted 51200" gives 51200.
                    out->kib = line.mid(8).toLongLong();
                    // The time is already recorded; waiting for the exit keeps this child from
                    // competing with the next one.
                    p.waitForFinished(kChildTimeoutMs);
                    return true;
                }
            }
        } else if (p.state() == QProcess::NotRunning || t.elapsed() > kChildTimeoutMs) {
            break;
        }
    }
    p.kill();
    p.waitForFinished();
    return false;
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    // The program is its own child. This test comes before any application object, because
    // runChild creates a QApplication and a process may have just one.
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv, QString::fromLatin1(argv[2]));

    QCoreApplication app(argc, argv);
    const int rounds = argc >= 2 ? qMax(1, QByteArray(argv[1]).toInt()) : kDefaultRounds;
    const QString self = QCoreApplication::applicationFilePath();
    QVector<double> minimalMs, desktopMs;
    qint64 minimalPeak = 0, desktopPeak = 0;
    for (int i = 0; i < rounds; ++i) {
        Sample m, d;
        if (!measure(self, QStringLiteral("minimal"), &m) || !measure(self, QStringLiteral("desktop"), &d)) {
            std::fprintf(stderr, "a child did not paint\n");
            return 1;
        }
        minimalMs << m.ms;
        desktopMs << d.ms;
        // Memory keeps the highest peak over all rounds, while time uses the median.
        minimalPeak = qMax(minimalPeak, m.kib);
        desktopPeak = qMax(desktopPeak, d.kib);
    }
    const double mMed = median(minimalMs), dMed = median(desktopMs);
    QTextStream out(stdout);
    out << "rounds " << rounds << "\n";
    out << "minimal program: median " << QString::number(mMed, 'f', 1) << " ms to first frame, peak "
        << QString::number(minimalPeak / 1024.0, 'f', 1) << " MiB\n";
    out << "desktop window:  median " << QString::number(dMed, 'f', 1) << " ms to first frame, peak "
        << QString::number(desktopPeak / 1024.0, 'f', 1) << " MiB\n";
    // The bare window's own peak under the same display is the baseline of the memory target.
    const double peakRatio = minimalPeak > 0 ? double(desktopPeak) / double(minimalPeak) : 0;
    const double timeRatio = mMed > 0 ? dMed / mMed : 0;
    // Both limits must hold: medians of 120 and 300 ms give 2.5, and peaks of 50 and 55 MiB give
    // 1.1, so the result is met.
    const bool met = timeRatio <= kTimeTarget && peakRatio <= kPeakTarget;
    out << "ratio " << QString::number(timeRatio, 'f', 2) << " (target within " << kTimeTarget << "x), peak ratio "
        << QString::number(peakRatio, 'f', 2) << " of the minimal program's (target at most " << kPeakTarget
        << "x): " << (met ? "met" : "NOT met") << "\n";
    return met ? 0 : 2;
}
