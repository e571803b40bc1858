/*
 * Runs the serial handshake that finds the Android side's address. Opening the port sends one
 * probe; a ready answer is acknowledged, a not-ready one starts the repeating probe, and an
 * address closes the port and is reported. Received bytes gather in one buffer until the line has
 * been quiet for a while, and only then are they classified as a frame. A separate fallback timer
 * runs from the start of each handshake and reports whether the board has answered.
 */
#include "service/SerialProbe.h"

#include "service/SerialHandshake.h"
#include "service/ServiceSettings.h"

#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTimer>

namespace service {

SerialProbe::SerialProbe(QObject *parent) : QObject(parent)
{
    m_probeTimer = new QTimer(this);
    m_probeTimer->setInterval(ServiceSettings::intValue(ServiceSettings::kSerialGroup, ServiceSettings::kProbeRepeatKey,
                                                        ServiceSettings::kDefaultProbeRepeatMs, 1, 3600000));
    connect(m_probeTimer, &QTimer::timeout, this, [this] {
        // The port may have gone since the tick was due.
        if (isPortOpen())
            write(SerialHandshake::ProbeFrame);
        else
            m_probeTimer->stop();
    });
    m_quietTimer = new QTimer(this);
    m_quietTimer->setObjectName(QStringLiteral("frameQuiet"));
    m_quietTimer->setSingleShot(true);
    m_quietTimer->setInterval(ServiceSettings::intValue(ServiceSettings::kSerialGroup, ServiceSettings::kQuietKey,
                                                        ServiceSettings::kDefaultQuietMs, 1, 10000));
    connect(m_quietTimer, &QTimer::timeout, this, &SerialProbe::onFrameComplete);
    m_fallbackMs = ServiceSettings::intValue(ServiceSettings::kSerialGroup, ServiceSettings::kFallbackKey,
                                             ServiceSettings::kDefaultFallbackMs, 1, 3600000);
}

SerialProbe::~SerialProbe()
{
    close();
}

// A configured name is taken without checking that the port exists; otherwise the first port
// listed is used. With no port the name is empty, nothing is opened, and only the fallback
// reports.
QString SerialProbe::portName()
{
    const QString configured = ServiceSettings::textValue(ServiceSettings::kSerialGroup, ServiceSettings::kPortNameKey);
    if (!configured.isEmpty())
        return configured;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    return ports.isEmpty() ? QString() : ports.first().systemLocation();
}

bool SerialProbe::isPortOpen() const
{
    return m_port && m_port->isOpen();
}

void SerialProbe::startHandshake()
{
    // Each start takes a new number, and its timer carries that number along. If a second
    // handshake starts before the first timer fires, the first finds 1 against 2 and does nothing.
    const int handshake = ++m_handshakes;
    QTimer::singleShot(m_fallbackMs, this, [this, handshake] { onFallback(handshake); });
    checkIsSupportSerialPort();
}

void SerialProbe::onFallback(int handshake)
{
    if (handshake != m_handshakes)
        return;
    // A port whose board never answered is released; after an answer it is left as it is.
    if (!m_answered)
        close();
    Q_EMIT signalFallback(m_answered);
}

void SerialProbe::checkIsSupportSerialPort()
{
    if (m_port)
        return;
    const QString name = portName();
    if (name.isEmpty())
        return;
    m_port = new QSerialPort(name, this);
    m_port->setBaudRate(kBaudRate);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    // The object stays in m_port after a failed open, so further calls return at the top until
    // close() clears it.
    if (!m_port->open(QIODevice::ReadWrite)) {
        qInfo("HmMsgCenterService: serial port %s does not open: %s", qPrintable(name),
              qPrintable(m_port->errorString()));
        return;
    }
    connect(m_port, &QSerialPort::readyRead, this, &SerialProbe::onReadyRead);
    write(SerialHandshake::ProbeFrame);
}

void SerialProbe::close()
{
    m_probeTimer->stop();
    m_quietTimer->stop();
    m_pending.clear();
    m_overflow = false;
    if (!m_port)
        return;
    // Cut off first, so closing cannot call back into this object. For an address frame this runs
    // from the quiet timer and not from a signal of the port, which allows the direct delete.
    m_port->disconnect(this);
    if (m_port->isOpen())
        m_port->close();
    delete m_port;
    m_port = nullptr;
}

void SerialProbe::stopProbe()
{
    m_probeTimer->stop();
}

bool SerialProbe::isProbing() const
{
    return m_probeTimer->isActive();
}

void SerialProbe::write(const QByteArray &frame)
{
    if (!isPortOpen())
        return;
    m_port->write(frame);
    // Blocks the calling thread until bytes are written or the limit passes.
    m_port->waitForBytesWritten(kWriteWaitMs);
}

void SerialProbe::onReadyRead()
{
    if (!m_port)
        return;
    const QByteArray bytes = m_port->readAll();
    // After an overflow the rest of the burst is read but thrown away. With 40 bytes and then 30,
    // the sum of 70 exceeds 64, and nothing is kept until the line falls quiet.
    if (!m_overflow)
        m_pending += bytes;
    if (m_pending.size() > SerialHandshake::kMaxFrameBytes) {
        m_pending.clear();
        m_overflow = true;
    }
    // Starting a running timer restarts it, so each chunk postpones the end of the frame.
    m_quietTimer->start();
}

void SerialProbe::onFrameComplete()
{
    // Bytes that came while the timer was due belong to the same frame.
    if (m_port && m_port->bytesAvailable() > 0) {
        onReadyRead();
        return;
    }
    // Copied and reset before the signal, so whatever a listener does, the next frame begins with
    // an empty buffer.
    const QByteArray frame = m_pending;
    const bool noise = m_overflow;
    m_pending.clear();
    m_overflow = false;
    Q_EMIT signalFrameRead(noise ? QByteArray() : frame);
    if (!noise)
        handleFrame(frame);
}

void SerialProbe::handleFrame(const QByteArray &bytes)
{
    const SerialHandshake::Frame frame = SerialHandshake::classify(bytes);
    switch (frame.kind) {
    case SerialHandshake::Frame::Ready:
        // A not-ready answer counts as well: it proves that a board is on this port.
        m_answered = true;
        if (frame.isReadyNow()) {
            m_probeTimer->stop();
            // Leads the board to send its address, which arrives as a later frame.
            write(SerialHandshake::AckFrame);
        } else if (!m_probeTimer->isActive()) {
            // Started only when idle, so repeated not-ready answers do not push the next probe
            // back.
            m_probeTimer->start();
        }
        break;
    case SerialHandshake::Frame::Address:
        // The port is released before listeners hear of the address; the address itself lives in
        // the local frame and outlasts the close.
        close();
        Q_EMIT signalAddress(frame.address);
        break;
    case SerialHandshake::Frame::None:
        break;
    }
}

} // namespace service
