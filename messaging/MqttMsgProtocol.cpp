/*
 * Builds the JSON envelope by joining text instead of going through a QJsonObject, which would
 * sort the members by key. toJson and the public compose both end in the private compose; they
 * differ in using the stored id or a fresh one. Type, action and id are escaped by quoted, while
 * sender and data go in as they are and must already be valid JSON.
 */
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
    // Without a sender an empty object keeps the envelope valid.
    const QByteArray senderText = sender ? sender->toJson().toUtf8() : QByteArrayLiteral("{}");
    return QString::fromUtf8(compose(quoted(id).toUtf8(), type, action, senderText, data.toUtf8()));
}

QByteArray MqttMsgProtocol::compose(const QString &type, const QString &action, const QByteArray &senderJson,
                                    const QByteArray &data)
{
    return compose(quoted(createId()).toUtf8(), type, action, senderJson, data);
}

// quotedId: the id as a JSON string literal.
QByteArray MqttMsgProtocol::compose(const QByteArray &quotedId, const QString &type, const QString &action,
                                    const QByteArray &senderJson, const QByteArray &data)
{
    const QByteArray typeText = quoted(type).toUtf8();
    const QByteArray actionText = quoted(action).toUtf8();
    // An empty text would leave nothing after the "data" key and break the JSON.
    const QByteArray &dataText = data.isEmpty() ? QByteArrayLiteral("{}") : data;
    QByteArray out;
    // The fixed text takes 78 bytes, so 96 plus the parts holds the whole message without growing
    // the buffer.
    out.reserve(96 + quotedId.size() + typeText.size() + actionText.size() + senderJson.size() + dataText.size());
    out += "{\"id\":";
    out += quotedId;
    out += ",\"platform\":\"windows\",\"source\":\"pc\",\"type\":";
    out += typeText;
    out += ",\"action\":";
    out += actionText;
    out += ",\"sender\":";
    out += senderJson;
    out += ",\"data\":";
    out += dataText;
    out += '}';
    return out;
}
