#include "messaging/MqttMsgProtocol.h"

#include "messaging/SenderEntity.h"

#include <QDateTime>

MqttMsgProtocol::MqttMsgProtocol(const QString &type, const QString &action, SenderEntity *sender,
                                 const QString &data, QObject *parent)
    : QObject(parent), id(createId()), type(type), action(action), sender(sender),
      data(data.isEmpty() ? QStringLiteral("{}") : data)
{
}

MqttMsgProtocol::~MqttMsgProtocol()
{
    delete sender;
}

QString MqttMsgProtocol::createId()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

QString MqttMsgProtocol::quoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString MqttMsgProtocol::toJson() const
{
    const QString senderText = sender ? sender->toJson() : QStringLiteral("{}");
    return QLatin1String("{\"id\":") + quoted(id) + QLatin1String(",\"platform\":") + quoted(platform) +
           QLatin1String(",\"source\":") + quoted(source) + QLatin1String(",\"type\":") + quoted(type) +
           QLatin1String(",\"action\":") + quoted(action) + QLatin1String(",\"sender\":") + senderText +
           QLatin1String(",\"data\":") + data + QLatin1Char('}');
}
