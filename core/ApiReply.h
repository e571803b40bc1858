#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The gateway's reply envelope. Anything that is not a JSON object reads as code 0 with no data,
// so an owner treats a broken reply like any other failure.
class ApiReply
{
public:
    static constexpr int kSuccess = 200;

    static ApiReply parse(const QByteArray &body);

    bool isObject() const { return m_isObject; }
    bool isSuccess() const { return m_code == kSuccess; }
    int code() const { return m_code; }
    QString msg() const { return m_msg; }
    // "errorMsg" when the reply carries a non-empty one, else "msg".
    QString message() const { return m_errorMsg.isEmpty() ? m_msg : m_errorMsg; }
    QString errorMsg() const { return m_errorMsg; }
    QJsonValue data() const { return m_data; }
    QJsonObject dataObject() const { return m_data.toObject(); }
    QJsonObject object() const { return m_object; }

private:
    bool m_isObject = false;
    int m_code = 0;
    QString m_msg;
    QString m_errorMsg;
    QJsonValue m_data;
    QJsonObject m_object;
};
