#include "messaging/IpMsgProtocol.h"

#include <QDateTime>
#include <QStringList>

namespace {
// The name and host fields are ours to write; a ":" in them would shift every later field.
QString fieldText(QString s)
{
    return s.replace(QLatin1Char(':'), QLatin1Char('_'));
}
} // namespace

IpMsgProtocol::IpMsgProtocol(QObject *parent)
    : QObject(parent)
    , m_packetNo(QString::number(QDateTime::currentMSecsSinceEpoch()))
{
}

IpMsgProtocol::IpMsgProtocol(const QString &text, QObject *parent)
    : QObject(parent)
{
    const QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.size() < 5) {
        m_valid = false;
        return;
    }
    m_version = parts.at(0);
    m_packetNo = parts.at(1);
    m_senderName = parts.at(2);
    m_senderHost = parts.at(3);
    bool ok = false;
    m_commandNo = parts.at(4).toLongLong(&ok, 10);
    if (!ok)
        m_commandNo = 0;
    // Everything after the fifth ":" is the extra field, so a MAC keeps its colons.
    if (parts.size() > 5)
        m_extra = parts.mid(5).join(QLatin1Char(':'));
}

QString IpMsgProtocol::toMessage() const
{
    return QStringList{m_version, m_packetNo, fieldText(m_senderName), fieldText(m_senderHost),
                       QString::number(m_commandNo), m_extra}
        .join(QLatin1Char(':'));
}
