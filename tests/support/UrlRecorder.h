#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Stands for the desktop's opener of the given schemes while it lives: every address the program
// opens is kept, in order. With logIt each is also quoted in a warning, the way Qt warns when no
// browser is found.
class UrlRecorder final : public QObject
{
    Q_OBJECT
public:
    explicit UrlRecorder(const QStringList &schemes = {QStringLiteral("https"), QStringLiteral("http")})
        : m_schemes(schemes)
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlRecorder() override
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> urls;
    bool logIt = false;

public Q_SLOTS:
    void open(const QUrl &url)
    {
        urls.append(url);
        if (logIt)
            qWarning("cannot open %s", qPrintable(url.toString()));
    }

private:
    QStringList m_schemes;
};
