#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QObject>
#include <QString>

class BoardTcp;
class BoardUdp;
class QCommandLineParser;

// The board's UDP binding answers and TCP file stream, with their options and control lines.
class BoardLinks final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoardLinks)
public:
    static QList<QCommandLineOption> options();
    static const char *commandHelp();

    BoardLinks(const QCommandLineParser &parser, const QString &storage, const QString &ownMac,
               QObject *parent = nullptr);

    // True when the line was one of ours.
    bool command(const QString &line);

    // The file stream and where the PC takes it, for transfers the board starts itself.
    BoardTcp *tcp() const { return m_tcp; }
    QString pcHost() const { return m_pcHost; }
    quint16 tcpPort() const { return m_tcpPort; }

Q_SIGNALS:
    void line(const QString &text);

private:
    BoardUdp *m_udp = nullptr;
    BoardTcp *m_tcp = nullptr;
    QString m_pcHost;
    quint16 m_tcpPort = 0;
};
