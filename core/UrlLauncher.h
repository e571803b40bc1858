#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

class QProcess;
class QUrl;

// Opens files, folders, the trash and web pages with the desktop's default programs, and tells
// the teacher when none can: the system's opener reports that only through its exit status,
// which QDesktopServices drops. Installed once as the handler of the schemes it serves.
class UrlLauncher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UrlLauncher)
public:
    static constexpr const char *kNoProgram = "没有可以打开它的程序";
    static inline const QStringList kSchemes{QStringLiteral("file"), QStringLiteral("trash"), QStringLiteral("http"),
                                             QStringLiteral("https")};

    explicit UrlLauncher(QObject *parent = nullptr);
    ~UrlLauncher() override;

    // Makes QDesktopServices::openUrl come here for kSchemes.
    void install();

public Q_SLOTS:
    // Starts the system's opener with url as one argument (never through a shell).
    void open(const QUrl &url);

private:
    // A line of the opener's output longer than this is passed on unfinished.
    static constexpr int kMaxPendingOutput = 64 * 1024;

    static QRect screenArea();
    static void forwardOutput(QProcess *opener, const QStringList &secrets);
    bool m_installed = false;
};
