/*
 * Checks a background type and value, then builds the matching style declaration. styleSheet calls
 * isValid first, so no unchecked value is put into the text.
 */
#include "desktop/BackgroundStyle.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace BackgroundStyle
{

bool isValid(int type, const QString &value)
{
    switch (type) {
    case 0:
        // Exactly one digit: "3" passes, "7" and "12" do not.
        return value.size() == 1 && value.at(0) >= QLatin1Char('0') && value.at(0) <= QLatin1Char('6');
    case 1: {
        static const QRegularExpression colour(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
        // The anchors demand all six digits: "#FFF" fails, "#FF8800" passes.
        return colour.match(value).hasMatch();
    }
    case 2: {
        // Characters that would end the url() or the declaration are never part of our picture's path.
        static const QRegularExpression unsafe(QStringLiteral("[()'\";{}\\\\\\n\\r]"));
        return !value.isEmpty() && !unsafe.match(value).hasMatch() && QFileInfo(value).isFile();
    }
    default:
        return false;
    }
}

QString styleSheet(int type, const QString &value)
{
    if (!isValid(type, value))
        return QString();
    switch (type) {
    case 0:
        return QStringLiteral("border-image: url(:/res/image/wallpaper%1.jpg)").arg(value);
    case 1:
        return QStringLiteral("background-color: ") + value;
    // Only type 2 gets here, since isValid has refused the unknown types.
    default:
        return QStringLiteral("border-image: url(%1);").arg(value);
    }
}

} // namespace BackgroundStyle
