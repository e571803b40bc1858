/*
 * Writes item headers for the TCP file stream and cuts a received stream back into headers and
 * file content. The parser alternates between two states: outside a file it waits for a whole
 * header, and a file header with a size above zero switches it to content until m_remaining
 * reaches zero. Content arrives either through append() and next() or, when nothing is buffered,
 * directly through takeBody(); both count down the same m_remaining. A broken length or size sets
 * m_failed for good, since the next header can no longer be located.
 */
#include "messaging/TcpFrameHeader.h"

#include <QStringList>
#include <limits>
#include <QTextCodec>

namespace {
QTextCodec *gbk()
{
    static QTextCodec *c = QTextCodec::codecForName("GBK");
    return c;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// A size is plain hex without a sign; anything else is a broken peer.
bool parseSize(const QString &s, qint64 *out)
{
    if (s.isEmpty() || s.size() > 16)
        return false;
    qint64 v = 0;
    for (const QChar ch : s) {
        const char c = ch.toLatin1();
        const bool isHex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!isHex)
            return false;
        // Checked before the shift so the value cannot overflow: "7fffffffffffffff" passes,
        // "8000000000000000" is refused at its last digit.
        if (v > (std::numeric_limits<qint64>::max() >> 4))
            return false;
        v = (v << 4) | hexDigit(c);
    }
    *out = v;
    return true;
}
} // namespace

namespace TcpFrameHeader {

QByteArray pack(const QString &name, qulonglong size, int type)
{
    const QString text = QLatin1Char(':') + name + QLatin1Char(':') + QString::number(size, 16) + QLatin1Char(':')
                         + QString::number(type, 16) + QLatin1Char(':');
    // The length counts encoded bytes, not characters. Name "a.txt", size 26 and type 1 give
    // ":a.txt:1a:1:", 12 bytes, so the header is "0010:a.txt:1a:1:".
    const QByteArray bytes = gbk()->fromUnicode(text);
    const int length = bytes.size() + 4;
    if (length > kMaxLength)
        return {};
    return QByteArray::number(length, 16).rightJustified(4, '0') + bytes;
}

int parseLength(const QByteArray &four)
{
    int v = 0;
    for (int i = 0; i < 4; ++i)
        v = v * 16 + (i < four.size() ? hexDigit(four.at(i)) : 0);
    // Too short an input gives 0, the same as four non-hex characters; next() therefore waits for
    // four bytes before asking.
    return four.size() < 4 ? 0 : v;
}

bool isSafeName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20
            || c.unicode() == 0x7f || c == QChar::ReplacementCharacter)
            return false;
    }
    return true;
}

QString announcedName(const QString &localName)
{
    QString s = localName;
    return s.replace(QLatin1Char(':'), QLatin1Char('_'));
}

} // namespace TcpFrameHeader

void TcpFrameParser::append(const QByteArray &bytes)
{
    compact();
    m_buffer.append(bytes);
}

void TcpFrameParser::compact()
{
    // Consumed bytes stay in front until all are used or more than 65536 have piled up, so the
    // remainder is not moved for each small header.
    if (m_pos > 0 && (m_pos == m_buffer.size() || m_pos > 65536)) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
}

void TcpFrameParser::takeBody(const QByteArray &data, TcpFrameEvent &ev)
{
    // Bytes beyond m_remaining would be dropped here, so the caller must read no more than
    // remaining(). With 100 remaining, a piece of 60 leaves 40 and last false; a following piece
    // of 40 sets last.
    const qint64 n = qMin<qint64>(data.size(), m_remaining);
    ev = TcpFrameEvent();
    ev.kind = TcpFrameEvent::Body;
    ev.data = n == data.size() ? data : data.left(int(n));
    m_remaining -= n;
    ev.last = m_remaining == 0;
    m_inBody = m_remaining > 0;
}

bool TcpFrameParser::next(TcpFrameEvent &ev)
{
    if (m_failed)
        return false;
    ev = TcpFrameEvent();
    if (m_inBody) {
        const qint64 n = qMin(m_remaining, buffered());
        if (n <= 0)
            return false;
        ev.kind = TcpFrameEvent::Body;
        if (m_pos == 0 && n == m_buffer.size()) {
            ev.data = m_buffer; // shares the buffer, no copy
            m_buffer.clear();
        } else {
            ev.data = m_buffer.mid(m_pos, int(n));
            m_pos += int(n);
        }
        m_remaining -= n;
        ev.last = m_remaining == 0;
        m_inBody = m_remaining > 0;
        return true;
    }
    if (buffered() < 4)
        return false;
    const QByteArray four = m_buffer.mid(m_pos, 4);
    const int length = TcpFrameHeader::parseLength(four);
    if (length == 0) {
        // A status group rather than a header; the stream goes on after it.
        m_pos += 4;
        ev.kind = TcpFrameEvent::Text;
        ev.text = gbk()->toUnicode(four);
        return true;
    }
    // The length includes its own four digits, so 1 to 4 leaves no room for text. The error is
    // handed out once; later calls return false.
    if (length < 5) {
        m_failed = true;
        ev.kind = TcpFrameEvent::Error;
        ev.text = QStringLiteral("header length %1").arg(length);
        return true;
    }
    // Nothing is consumed yet, so the next call reads the same four digits again.
    if (buffered() < length)
        return false;
    const QString text = gbk()->toUnicode(m_buffer.constData() + m_pos + 4, length - 4);
    m_pos += length;
    const QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    // ":a.txt:1a:1:" splits into five parts, the first and last empty. A colon inside the name
    // would make six, and the header would come out as Text.
    if (parts.size() != 5) {
        ev.kind = TcpFrameEvent::Text;
        ev.text = QString::fromLatin1(four) + text;
        return true;
    }
    qint64 size = 0;
    if (!parseSize(parts.at(2), &size)) {
        m_failed = true;
        ev.kind = TcpFrameEvent::Error;
        ev.text = QStringLiteral("bad size ") + parts.at(2);
        return true;
    }
    bool ok = false;
    const int type = parts.at(3).toInt(&ok, 10);
    ev.kind = TcpFrameEvent::Item;
    ev.name = parts.at(1);
    // An unreadable type becomes 0, which matches no ItemType.
    ev.type = ok ? type : 0;
    ev.size = ev.type == TcpFrameHeader::File ? size : 0;
    // An empty file gets no Body event and so no last mark; the receiver has to complete it at its
    // Item event.
    if (ev.type == TcpFrameHeader::File && size > 0) {
        m_inBody = true;
        m_remaining = size;
    }
    return true;
}
