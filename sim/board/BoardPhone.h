#pragma once

#include <QCommandLineOption>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QObject>
#include <QString>
#include <QStringList>

class BoardTcp;
class PhoneSend;
class QCommandLineParser;

// The teacher's phone in file fast pass: it reads the PC's pairing text (given, or decoded from
// a QR picture with zbarimg), joins the broker at the address the text names, asks to send files
// to the PC or to take the files the teacher offers, and streams them once the PC answers.
class BoardPhone final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoardPhone)
public:
    struct Options {
        QString ownMac = QStringLiteral("AA:BB:CC:DD:EE:01");
        QString userName = QStringLiteral("张老师");
        QString phoneNum = QStringLiteral("13800000000");
        QString storage;
        quint16 brokerPort = 1883;
        quint16 tcpPort = 65533;
        qint64 rate = 0; // bytes per second of each send; 0: as fast as it goes
    };
    // What a pairing text says; ok only with the network part.
    struct Pairing {
        bool ok = false;
        QString type; // "toWin" or "toPhone"
        QString ssid;
        QString password;
        QString ip;
        QString mac;
    };

    static QList<QCommandLineOption> options();
    static const char *commandHelp();
    static bool isPhoneMode(const QCommandLineParser &parser);
    // The phone's options over the given base (ports and storage come from the board's options).
    static Options fromParser(const QCommandLineParser &parser, Options base);
    static Pairing parsePairing(const QString &text);

    explicit BoardPhone(const Options &options, QObject *parent = nullptr);
    ~BoardPhone() override;

    // The pairing options of the command line, once the event loop runs.
    void startFromParser(const QCommandLineParser &parser);
    // True when the line was one of ours ("phone ...").
    bool command(const QString &line);

    // Called by the MQTT callbacks on this thread.
    void onConnected();
    void onLost();
    void onMessage(const QString &topic, const QByteArray &payload);
    void sendEnded(PhoneSend *send, const QString &outcome);

Q_SIGNALS:
    void line(const QString &text);

private:
    struct Request {
        QString action; // "phone2win" or "win2phone"
        QStringList paths; // phone2win: files of the storage
        QString folder;    // win2phone: where the files go
    };

    bool pair(const QString &text);
    void startAnswered();
    void scan(const QString &picture);
    void connectBroker();
    void connectNow();
    void publish(const QString &action, const QJsonObject &data);
    void request(qlonglong taskId, const Request &r);
    QString topicOfPc() const;
    QString ownTopic() const;
    QString clientId() const;

    Options m_opt;
    Pairing m_pairing;
    void *m_handle = nullptr;
    QString m_handleHost;
    bool m_connected = false;
    QHash<qlonglong, Request> m_requests; // waiting for the PC's answer
    QList<QPair<qlonglong, Request>> m_answered; // answered, their streams not started yet
    bool m_paused = false;
    QList<PhoneSend *> m_sends;
    BoardTcp *m_tcp = nullptr;
    QHash<QObject *, qlonglong> m_takes; // receiving sessions and their tasks
};
