#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class SenderEntity;

// One outgoing message: writes the envelope text with its members in a fixed order.
class MqttMsgProtocol final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MqttMsgProtocol)
public:
    // Takes ownership of sender. An empty data text is written as "{}".
    MqttMsgProtocol(const QString &type, const QString &action, SenderEntity *sender, const QString &data,
                    QObject *parent = nullptr);
    ~MqttMsgProtocol() override;

    static QString createId();
    QString toJson() const;

    // The same envelope as UTF-8, with a new id, for a sender record already written (SenderEntity's
    // toJson as UTF-8): a link sends many messages for one sender.
    static QByteArray compose(const QString &type, const QString &action, const QByteArray &senderJson,
                              const QByteArray &data);

    // A JSON string literal of text. Plain identifiers come out as just the text in quotes.
    static QString quoted(const QString &text);

    QString getId() const { return id; }
    void setId(const QString &v) { id = v; }

private:
    static QByteArray compose(const QByteArray &quotedId, const QString &type, const QString &action,
                              const QByteArray &senderJson, const QByteArray &data);

    QString id;
    QString type;
    QString action;
    SenderEntity *sender = nullptr;
    QString data;
};
