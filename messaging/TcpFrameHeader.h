#pragma once

#include <QByteArray>
#include <QString>

// The header before every item of the TCP file stream: four hex digits giving the header's
// length L (these four included), then the GBK text ":name:size:type:".
namespace TcpFrameHeader {

enum ItemType { File = 1, Folder = 2, End = 3 };
constexpr int kMaxLength = 0xffff;

// Empty when the header would be longer than kMaxLength: four digits cannot say its length, and
// a peer reading a wrong one would take the rest of the stream apart in the wrong places. The
// sender skips such an item and reports it.
QByteArray pack(const QString &name, qulonglong size, int type);
// The four length digits; any character that is not a hex digit counts 0.
int parseLength(const QByteArray &four);
// A received item name that stays one component inside its folder.
bool isSafeName(const QString &name);
// The name to announce for a local file: ":" would break the header apart.
QString announcedName(const QString &localName);

} // namespace TcpFrameHeader

// One thing the stream parser found.
struct TcpFrameEvent
{
    enum Kind {
        Text,  // a 4-byte group of value 0, or a header that is not an item
        Item,  // a header: name, size, type
        Body,  // file content; last marks the final piece of the current file
        Error  // the stream cannot go on: the connection must be dropped
    };
    Kind kind = Text;
    QString text;
    QString name;
    qint64 size = 0;
    int type = 0;
    QByteArray data;
    bool last = false;
};

// Splits the received byte stream into headers and file content. Bytes may arrive in any
// pieces: a header is parsed only once it is whole, and content never runs past its size.
class TcpFrameParser
{
public:
    void append(const QByteArray &bytes);
    // The next event, false when more bytes are needed (or after an error).
    bool next(TcpFrameEvent &ev);
    bool failed() const { return m_failed; }
    // Bytes of the current file still to come.
    qint64 remaining() const { return m_remaining; }
    // True while file content is expected and nothing is buffered: the caller may then read
    // up to remaining() bytes itself and hand them over with takeBody, saving a copy.
    bool wantsBody() const { return m_inBody && !m_failed && buffered() == 0; }
    void takeBody(const QByteArray &data, TcpFrameEvent &ev);
    // Bytes received and not yet handed out.
    qint64 buffered() const { return m_buffer.size() - m_pos; }

private:
    void compact();

    QByteArray m_buffer;
    int m_pos = 0;
    qint64 m_remaining = 0;
    bool m_inBody = false;
    bool m_failed = false;
};
