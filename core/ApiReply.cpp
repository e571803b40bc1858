/*
 * Turns a reply body into an ApiReply, copying the envelope's fields out once so that the getters
 * need no lookup.
 */
#include "core/ApiReply.h"

#include "core/JsonGuard.h"

#include <QJsonDocument>
#include <QJsonParseError>

ApiReply ApiReply::parse(const QByteArray &body)
{
    ApiReply reply;
    QJsonParseError error{};
    const QJsonDocument doc = JsonGuard::parse(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return reply;
    reply.m_isObject = true;
    reply.m_object = doc.object();
    // toInt() converts only JSON numbers, so a code sent as the text "200" reads as 0 and is no
    // success.
    reply.m_code = reply.m_object.value(QStringLiteral("code")).toInt();
    reply.m_msg = reply.m_object.value(QStringLiteral("msg")).toString();
    reply.m_errorMsg = reply.m_object.value(QStringLiteral("errorMsg")).toString();
    reply.m_data = reply.m_object.value(QStringLiteral("data"));
    return reply;
}
