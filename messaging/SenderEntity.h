/*
 * Holds one sender's identity and its avatar bytes, which replyFinished fills in before it
 * announces them by signal.
 */
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkReply;

// The sender record an envelope carries.
class SenderEntity final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SenderEntity)
public:
    explicit SenderEntity(const QString &uuid, QObject *parent = nullptr);

    QString toJson() const;

    QString getUuid() const { return uuid; }
    bool isAvatarLoaded() const { return avatarLoaded; }
    // May be non-empty while isAvatarLoaded() is false, because a later failed reply resets just
    // the flag; check the flag first.
    QByteArray getAvatarData() const { return avatarData; }

public Q_SLOTS:
    void replyFinished(QNetworkReply *reply);

Q_SIGNALS:
    void signalDownloadAvatarFinished();

private:
    QString uuid;
    QString name = QStringLiteral("Teacher");
    QString username = QStringLiteral("Teacher");
    QString nickname = QStringLiteral("Teacher");
    // The text written to the JSON, separate from the downloaded bytes in avatarData.
    QString avatar;
    bool avatarLoaded = false;
    QByteArray avatarData;
};
