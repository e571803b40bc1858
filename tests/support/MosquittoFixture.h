#pragma once

#include <QByteArray>
#include <QList>
#include "support/ChildProcess.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// A real mosquitto on 127.0.0.1 (or another loopback address) and a free port, with a generated config in a temp folder.
// Its verbose log is kept, so tests can check what clients asked for.
class MosquittoFixture
{
public:
    static constexpr int kStartTimeoutMs = 10000;

    MosquittoFixture();
    // A broker on another loopback address (e.g. "127.0.0.3"), so two brokers run side by side.
    explicit MosquittoFixture(const QString &bindAddress);
    ~MosquittoFixture();

    // Starts on port, or on a free port when 0; a restart keeps the port. True once it accepts.
    bool start(quint16 port = 0);
    void stop();
    bool restart();
    bool isRunning() const;

    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    // Everything the broker logged so far, across restarts.
    QString log() const;
    int logCount(const QString &needle) const;

    // One message from the topic as mosquitto_sub sees it ("" on timeout). retainedOnly reads
    // only what the broker keeps for the topic.
    QByteArray readOne(const QString &topic, int timeoutSec, bool retainedOnly = false) const;
    bool publish(const QString &topic, const QByteArray &payload, bool retain = false, int qos = 1) const;
    // Removes a retained message.
    void clearRetained(const QString &topic) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_proc;
    quint16 m_port = 0;
    mutable QString m_pastLog;
    QString m_host = QStringLiteral("127.0.0.1");
};

// A message seen by MqttWatch.
struct WatchedMessage
{
    QString topic;
    QByteArray payload;
    bool retained = false;
    int qos = 0;
};

// mosquitto_sub on a topic filter, gathering every message; for byte-exact checks of what the
// code under test publishes, seen by an independent client.
class MqttWatch
{
public:
    MqttWatch(const MosquittoFixture &broker, const QString &filter);
    ~MqttWatch();
    // True once the subscription is acknowledged.
    bool ready(int timeoutMs = 5000);
    QList<WatchedMessage> messages();
    QList<WatchedMessage> on(const QString &topic);
    // Waits until a message on topic arrives (counting from index `from` of on(topic)).
    bool waitFor(const QString &topic, int count = 1, int timeoutMs = 5000);
    void clear();

private:
    void drain();
    ChildProcess m_proc;
    QByteArray m_buf;
    QList<WatchedMessage> m_msgs;
    bool m_subscribed = false;
};

// lumora-board from $LUMORA_BIN_DIR, driven through its control lines.
class BoardFixture
{
public:
    explicit BoardFixture(const MosquittoFixture &broker, const QString &storage = QString(),
                          const QStringList &extraArgs = {});
    ~BoardFixture();
    bool waitConnected(int timeoutMs = 10000);
    // Sends one control line and waits for its "OK"; false at once when the board refuses it.
    bool send(const QString &line, int timeoutMs = 5000);
    // Output lines so far.
    QStringList lines();
    // Looks at the lines from index `from` on (0: every line so far).
    bool waitLine(const std::function<bool(const QString &)> &match, int timeoutMs = 5000, int from = 0);
    int countLines(const QString &prefix);
    void kill();
    QProcess &process() { return m_proc; }

private:
    void drain();
    ChildProcess m_proc;
    QByteArray m_buf;
    QStringList m_lines;
};
