#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

// The Android side's end of the framed file stream. It always connects to the PC: either it
// sends files and folders from its storage folder, or it receives items into it.
class BoardTcp final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoardTcp)
public:
    BoardTcp(const QHostAddress &localAddress, const QString &storage, QObject *parent = nullptr);

    // Paths are relative to the storage folder. Files are followed by one end item; each
    // folder carries its own. The session returned lives until its sessionFinished signal.
    QObject *sendItems(const QString &host, quint16 port, const QStringList &paths, bool bytePerWrite = false);
    QObject *receiveInto(const QString &host, quint16 port, const QString &folder);
    // Any bytes at all, for peers that misbehave.
    void sendRaw(const QString &host, quint16 port, const QByteArray &bytes, bool bytePerWrite = false);

    static QByteArray header(const QString &name, qint64 size, int type);

Q_SIGNALS:
    // "sent" or "received" with a detail (bytes, or the folder), or "failed" with the reason.
    void finished(const QString &what, const QString &detail);
    void sessionFinished(QObject *session, const QString &what, const QString &detail);

private:
    QHostAddress m_local;
    QString m_storage;
};
