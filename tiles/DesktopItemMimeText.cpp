/*
 * Turns a dragged tile into one line of text and back, and tells this program's own drags from
 * others. toText and markOwn prepare the data of a drag; fromMimeData checks the mark first and
 * only then lets fromText parse the fields. Both ends compare against the same ownMark, so they
 * have to run in one process.
 */
#include "tiles/DesktopItemMimeText.h"

#include "tiles/LumoraEnum.h"

#include <QMimeData>
#include <QRandomGenerator>
#include <QStringList>

namespace
{
// Made once per run: a drag from another program never carries it.
const QByteArray &ownMark()
{
    // Four 32-bit values fill the 16 bytes, which become 32 hex characters; being static, they
    // stay the same for the whole run.
    static const QByteArray mark = [] {
        QByteArray bytes(16, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 4);
        return bytes.toHex();
    }();
    return mark;
}
} // namespace

// Because "%" is escaped as well, a name holding "%7C" travels as "%257C" and comes back
// unchanged.
QString DesktopItemMimeText::encodeField(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (const QChar c : field) {
        if (c == QLatin1Char('%'))
            out += QLatin1String("%25");
        else if (c == QLatin1Char('|'))
            out += QLatin1String("%7C");
        else
            out += c;
    }
    return out;
}

QString DesktopItemMimeText::decodeField(const QString &field)
{
    // Only the two escapes the writer makes are undone; any other "%" stays as it is.
    QString out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const QStringRef rest = field.midRef(i, 3);
        if (rest == QLatin1String("%25")) {
            out += QLatin1Char('%');
            // Skips the rest of the escape, so what it yields is not decoded a second time.
            i += 2;
        } else if (rest.compare(QLatin1String("%7C"), Qt::CaseInsensitive) == 0) {
            out += QLatin1Char('|');
            i += 2;
        } else {
            out += field.at(i);
        }
    }
    return out;
}

QString DesktopItemMimeText::toText() const
{
    return QStringList{QString::number(type), QString::number(dx), QString::number(dy),
                       encodeField(name),     encodeField(path),   QString::number(index)}
        .join(QLatin1Char('|'));
}

std::optional<DesktopItemMimeText> DesktopItemMimeText::fromText(const QString &text)
{
    // Empty parts are kept, so an empty name or path still counts as a field.
    const QStringList f = text.split(QLatin1Char('|'));
    if (f.size() != 6)
        return std::nullopt;
    bool ok[4] = {};
    DesktopItemMimeText m;
    m.type = f.at(0).toInt(&ok[0]);
    m.dx = f.at(1).toInt(&ok[1]);
    m.dy = f.at(2).toInt(&ok[2]);
    m.index = f.at(5).toInt(&ok[3]);
    for (bool b : ok)
        if (!b)
            return std::nullopt;
    if (!isDesktopItemType(m.type))
        return std::nullopt;
    m.name = decodeField(f.at(3));
    m.path = decodeField(f.at(4));
    return m;
}

std::optional<DesktopItemMimeText> DesktopItemMimeText::fromMimeData(const QMimeData *data)
{
    if (!data || !data->hasImage() || !data->hasText())
        return std::nullopt;
    // A missing format reads as an empty array, which cannot equal the mark.
    if (data->data(QLatin1String(kOwnFormat)) != ownMark())
        return std::nullopt;
    return fromText(data->text());
}

void DesktopItemMimeText::markOwn(QMimeData *data)
{
    if (data)
        data->setData(QLatin1String(kOwnFormat), ownMark());
}

QPoint DesktopItemMimeText::centreOffset(const QSize &picture, const QPoint &press)
{
    // A 240 by 255 picture pressed at (30, 40) gives (120 - 30, 127 - 40) = (90, 87).
    return QPoint(picture.width() / 2 - press.x(), picture.height() / 2 - press.y());
}
