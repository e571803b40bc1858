#pragma once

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

    // A JSON string literal of text. Plain identifiers come out as just the text in quotes.
    static QString quoted(const QString &text);

    QString getId() const { return id; }
    void setId(const QString &v) { id = v; }

private:
    QString id;
    QString platform = QStringLiteral("windows");
    QString source = QStringLiteral("pc");
    QString type;
    QString action;
    SenderEntity *sender = nullptr;
    QString data;
};
