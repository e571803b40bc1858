#pragma once

#include <QByteArray>
#include <QWidget>

// The teacher's desktop: a frameless full-screen window below all others.
class DesktopWindow : public QWidget
{
    Q_OBJECT
public:
    // The title a second start looks for.
    static constexpr const char *kWindowTitle = "禾朗学堂2";
    static constexpr quint32 kCopyDataId = 10086;

    explicit DesktopWindow(QWidget *parent = nullptr);
    ~DesktopWindow() override;

    // Shows the window, or with a command starts a copy of the program that hands it back here.
    void showOrRelaunch(const QString &command);
    // The idle watch calls this after a minute without input.
    void onAppFree();

public Q_SLOTS:
    // A message of the instance channel arrived.
    void onCopyData(quint32 dwData, const QByteArray &payload);

Q_SIGNALS:
    void signalCommandReceived(const QString &text);
};
