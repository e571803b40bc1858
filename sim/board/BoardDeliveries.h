#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

class BoardLinks;
class BoardMqtt;

// The board's side of what the PC hands it over the stream besides copies: APKs to install, and
// pictures sent after an annotatPic answer (whose finishes it counts).
class BoardDeliveries final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoardDeliveries)
public:
    static const char *commandHelp();

    BoardDeliveries(BoardMqtt *mqtt, BoardLinks *links, const QString &storage, QObject *parent = nullptr);

    void onRequest(const QString &type, const QString &action, const QJsonObject &data);
    // True when the line was one of ours.
    bool command(const QString &line);

Q_SIGNALS:
    void line(const QString &text);

private:
    struct Job {
        QString kind; // "install" or "pictures"
        qint64 taskId = 0;
        QJsonObject data;
    };

    void start(Job job, QObject *session);
    void onFinished(QObject *session, const QString &what, const QString &detail);
    QStringList pictures(qint64 taskId) const;

    BoardMqtt *m_mqtt;
    BoardLinks *m_links;
    QString m_storage;
    QHash<QObject *, Job> m_jobs;
    QStringList m_pictures; // storage-relative; empty: one picture of the board's own
    QHash<qint64, int> m_finishes;
};
