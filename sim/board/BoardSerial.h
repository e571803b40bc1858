#pragma once

#include <QByteArray>
#include <QCommandLineOption>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QCommandLineParser;

// The board's serial port on a pty pair (raw, echo off): the service opens the pty's far end
// through a link, and the board answers its probe with a ready frame and its acknowledgement
// with the Android side's address frame.
class BoardSerial final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoardSerial)
public:
    static QList<QCommandLineOption> options();
    static const char *commandHelp();

    // Does nothing unless --serial-link is given.
    BoardSerial(const QCommandLineParser &parser, QObject *parent = nullptr);
    ~BoardSerial() override;

    // True when the line was one of ours.
    bool command(const QString &line);

Q_SIGNALS:
    void line(const QString &text);

private:
    void open();
    void onReadable();
    void answer(const QByteArray &frame);
    void writeFrame(const QByteArray &frame);

    QString m_link;
    int m_fd = -1;      // the board's end
    int m_farFd = -1;   // held open, so the board's end never sees the far end closed
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_in;
    quint8 m_status = 0x01;
    bool m_mute = false;
    bool m_split = false;
    int m_ipFrameLength = 9;
    QString m_ip;
};
