/*
 * Writes a sender out as a JSON object and takes in its avatar bytes from a finished network
 * reply.
 */
#include "messaging/SenderEntity.h"

#include "messaging/MqttMsgProtocol.h"

#include <QNetworkReply>

SenderEntity::SenderEntity(const QString &uuid, QObject *parent) : QObject(parent), uuid(uuid) {}

QString SenderEntity::toJson() const
{
    using P = MqttMsgProtocol;
    return QLatin1String("{\"uuid\":") + P::quoted(uuid) + QLatin1String(",\"name\":") + P::quoted(name) +
           QLatin1String(",\"username\":") + P::quoted(username) + QLatin1String(",\"nickname\":") +
           P::quoted(nickname) + QLatin1String(",\"avatar\":") + P::quoted(avatar) + QLatin1Char('}');
}

void SenderEntity::replyFinished(QNetworkReply *reply)
{
    if (!reply)
        return;
    // A failed reply sends no signal and leaves the bytes of an earlier success in avatarData.
    if (reply->error() != QNetworkReply::NoError) {
        avatarLoaded = false;
        return;
    }
    avatarData = reply->readAll();
    avatarLoaded = true;
    // Emitted last, so a directly connected slot already finds the new bytes and the flag.
    Q_EMIT signalDownloadAvatarFinished();
}
