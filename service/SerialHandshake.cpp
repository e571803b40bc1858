/*
 * Tells a ready answer from an address by the head and the length of one complete frame, keeping
 * no state between calls.
 */
#include "service/SerialHandshake.h"

#include <QHostAddress>

namespace service {
namespace SerialHandshake {

namespace {
const QByteArray kHead = QByteArray::fromHex("9923fe");
constexpr char kTail = char(0xaa);
} // namespace

bool isBindableAddress(quint32 ipv4)
{
    const quint32 first = ipv4 >> 24;
    return first != 0 && first < 224;
}

Frame classify(const QByteArray &bytes)
{
    Frame f;
    if (!bytes.startsWith(kHead))
        return f;
    if (bytes.size() == 6 && bytes.at(5) == kTail) {
        f.kind = Frame::Ready;
        f.status = quint8(bytes.at(3));
        return f;
    }
    if (bytes.size() == 8 || bytes.size() == 9) {
        // The casts to quint8 matter where char is signed: 0xC0 would otherwise turn negative and
        // spoil the higher bytes.
        const quint32 ip = quint32(quint8(bytes.at(3))) << 24 | quint32(quint8(bytes.at(4))) << 16
                           | quint32(quint8(bytes.at(5))) << 8 | quint32(quint8(bytes.at(6)));
        if (!isBindableAddress(ip))
            return f;
        f.kind = Frame::Address;
        f.address = QHostAddress(ip).toString();
    }
    return f;
}

} // namespace SerialHandshake
} // namespace service
