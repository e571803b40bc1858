/*
 * Builds an outgoing message through the setters and toMessage(), or takes a received text apart
 * in the constructor so that the getters give its fields.
 */
#pragma once

#include <QObject>
#include <QString>

// One IP-messenger datagram: "version:packet:name:host:command:extra" as UTF-8 text.
class IpMsgProtocol final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IpMsgProtocol)
public:
    explicit IpMsgProtocol(QObject *parent = nullptr);
    // A fifth field that is no decimal number gives command 0 and the message stays valid, so
    // callers must check the command as well as isValid().
    IpMsgProtocol(const QString &text, QObject *parent = nullptr);

    // Replaces ":" in the name and host only: the name "a:b" goes out as "a_b", while the extra
    // field is joined unchanged.
    QString toMessage() const;

    // False for a received text of fewer than five fields; its fields are then left empty.
    bool isValid() const { return m_valid; }

    QString getVersion() const { return m_version; }
    QString getPacketNo() const { return m_packetNo; }
    QString getSenderName() const { return m_senderName; }
    QString getSenderHost() const { return m_senderHost; }
    qint64 getCommandNo() const { return m_commandNo; }
    QString getExtra() const { return m_extra; }

    void setVersion(const QString &v) { m_version = v; }
    void setPacketNo(const QString &v) { m_packetNo = v; }
    void setSenderName(const QString &v) { m_senderName = v; }
    void setSenderHost(const QString &v) { m_senderHost = v; }
    void setCommandNo(int v) { m_commandNo = v; }
    void setExtra(const QString &v) { m_extra = v; }

private:
    QString m_version;
    QString m_packetNo;
    QString m_senderName;
    QString m_senderHost;
    qint64 m_commandNo = 0;
    QString m_extra;
    bool m_valid = true;
};
