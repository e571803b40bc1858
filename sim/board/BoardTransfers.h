#pragma once

#include <QCommandLineOption>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

class BoardMqtt;
class BoardTransferTask;
class QCommandLineParser;

// The Android side's part in the file manager's copies: "a2w" sends a file or folder of the
// storage to the PC over the stream, "w2a" receives items into a storage folder, "a2a" copies
// within the storage. Each task reports its progress on MQTT up to 100 and stops on the cmd
// "interrupt" of its task id; an a2a ends with the "paste" listing of what it added.
class BoardTransfers final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoardTransfers)
public:
    struct Options
    {
        QString storage;
        QHostAddress local; // the board's own address, the one the PC accepts streams from
        QString pcHost = QStringLiteral("127.0.0.1");
        quint16 pcPort = 65533;
        qint64 rate = 0;       // bytes per second of each task; 0: as fast as it goes
        int progressMs = 200;  // between two progress reports
    };
    static QList<QCommandLineOption> options();
    static const char *commandHelp();
    // The options of this class from the parser, over the given base.
    static Options fromParser(const QCommandLineParser &parser, Options base);

    BoardTransfers(BoardMqtt *mqtt, const Options &options, QObject *parent = nullptr);
    ~BoardTransfers() override;

    // True when the request was a copy or an interrupt and was taken.
    bool handleRequest(const QString &type, const QString &action, const QJsonObject &data);
    // "transfer rate N" and "transfer progress-ms N"; true when the line was one of these.
    bool command(const QString &line);

    const Options &opts() const { return m_opt; }
    BoardMqtt *mqtt() const { return m_mqtt; }
    void publishProgress(qlonglong taskId, int total, int progress, const QString &fileName, qint64 bytesLeft,
                         int itemsLeft, const QString &timeLeft);
    void publishPaste(qlonglong taskId, const QString &androidDir, const QString &localItem);
    void taskEnded(BoardTransferTask *task, const QString &outcome);

Q_SIGNALS:
    void line(const QString &text);

private:
    BoardMqtt *m_mqtt;
    Options m_opt;
    QHash<qlonglong, BoardTransferTask *> m_tasks;
};
