#pragma once

#include <QByteArray>
#include <QString>

namespace service {

// The frames the service and the board exchange on the board's serial port (115200 8N1).
namespace SerialHandshake {

// Service to board: is the Android side ready?
inline const QByteArray ProbeFrame = QByteArray::fromHex("9923fe06c0aa");
// Service to board: acknowledges a ready answer; the board answers with its address.
inline const QByteArray AckFrame = QByteArray::fromHex("9923fe07c1aa");

// A burst of bytes longer than any frame is noise and is dropped whole.
constexpr int kMaxFrameBytes = 64;

struct Frame
{
    enum Kind { None, Ready, Address };
    Kind kind = None;
    // Ready: the status byte (1 = ready).
    int status = 0;
    // Address: the Android side's IPv4 address, dotted.
    QString address;

    bool isReadyNow() const { return kind == Ready && status == 1; }
};

// What one whole frame says: 6 bytes 99 23 FE <status> <any> AA answer a probe; 8 or 9 bytes
// 99 23 FE a b c d ... carry the address a.b.c.d. Anything else (a part of a frame, two frames
// in one, an address no bind can go to) says nothing.
Frame classify(const QByteArray &bytes);

// An address a bind can be sent to: not "this network" (0/8), multicast, reserved or broadcast.
bool isBindableAddress(quint32 ipv4);

} // namespace SerialHandshake
} // namespace service
