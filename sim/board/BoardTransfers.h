#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

class BoardLinks;
class BoardMqtt;

// The board's side of the transfers the PC asks for over MQTT: copies to the PC (a2w) and from it
// (w2a) with progress reports while the bytes move, APKs to install, pictures after an
// annotatPic answer, and the interrupt that stops a running copy.
class BoardTransfers final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoardTransfers)
public:
    static const char *commandHelp();

    BoardTransfers(BoardMqtt *mqtt, BoardLinks *links, const QString &storage, QObject *parent = nullptr);

    void onRequest(const QString &type, const QString &action, const QJsonObject &data);
    // True when the line was one of ours.
    bool command(const QString &line);

Q_SIGNALS:
    void line(const QString &text);

private:
    struct Job {
        QString kind; // "a2w", "w2a", "install" or "pictures"
        qint64 taskId = 0;
        QJsonObject data;
        qint64 total = 0;
        int files = 0;
        int filesDone = 0;
        int lastPercent = -1;
        QString fileName;    // shown in the reports
        QString currentFile; // the file the bytes are in
        QElapsedTimer clock;
    };

    void start(Job job, QObject *session);
    void onProgress(QObject *session, qint64 done, const QString &fileName);
    void onFinished(QObject *session, const QString &what, const QString &detail);
    void report(const Job &job, int percent, qint64 done);
    QStringList pictures(qint64 taskId) const;

    BoardMqtt *m_mqtt;
    BoardLinks *m_links;
    QString m_storage;
    QHash<QObject *, Job> m_jobs;
    QStringList m_pictures; // storage-relative; empty: one picture of the board's own
    QHash<qint64, int> m_finishes;
};
