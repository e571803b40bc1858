#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSerialPort;
class QTimer;

namespace service {

// The service's end of the serial handshake: opens the board's port, asks whether the Android
// side is ready, acknowledges, and reports the address the board sends. Bytes that come within
// a short quiet time of each other are read as one frame, so an answer split across reads still
// counts. The port exists only while a handshake runs.
class SerialProbe final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SerialProbe)
public:
    static constexpr int kBaudRate = 115200;
    static constexpr int kWriteWaitMs = 1000;

    explicit SerialProbe(QObject *parent = nullptr);
    ~SerialProbe() override;

    // Serial/portName, else the first port the system lists; "" when there is none.
    static QString portName();

    // A new handshake: arms the fallback, then checkIsSupportSerialPort().
    void startHandshake();
    // Makes the port and writes the probe when it opens. Without any port nothing is made; a
    // port that will not open stays made (and closed) until close().
    void checkIsSupportSerialPort();
    // Closes and deletes the port; the probe repeat and any half-read frame go with it.
    void close();
    // A handshake runs (its port is made).
    bool hasPort() const { return m_port != nullptr; }
    bool isPortOpen() const;
    // The board has answered a probe at least once; never cleared.
    bool answered() const { return m_answered; }
    void stopProbe();
    bool isProbing() const;

public Q_SLOTS:
    void onReadyRead();

Q_SIGNALS:
    // The board's address frame: the port is closed by then.
    void signalAddress(const QString &androidIp);
    // The fallback time of a handshake has passed; unanswered when no board has ever answered
    // (the port is closed by then).
    void signalFallback(bool answered);
    // Every burst of bytes read as one frame, whatever it says.
    void signalFrameRead(const QByteArray &frame);

private:
    void onFallback(int handshake);
    void onFrameComplete();
    void handleFrame(const QByteArray &frame);
    void write(const QByteArray &frame);

    QSerialPort *m_port = nullptr;
    QTimer *m_probeTimer = nullptr;
    QTimer *m_quietTimer = nullptr;
    QByteArray m_pending;
    bool m_overflow = false;
    bool m_answered = false;
    // Counts handshakes, so a fallback only ever ends the handshake that armed it.
    int m_handshakes = 0;
    int m_fallbackMs = 3000;
};

} // namespace service
