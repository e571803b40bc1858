/*
 * Chooses and sets the application-wide font: install() loads the file, lets chooseFamily()
 * decide, and leaves the current font alone when no family is found.
 */
#include "core/AppFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace AppFont {

QString fontPath(const QString &appDir)
{
    return QStringLiteral("%1/fonts/SourceHanSansCN-Regular-2.otf").arg(appDir);
}

QString chooseFamily(const QStringList &registered, const QStringList &available)
{
    if (!registered.isEmpty())
        return registered.first();
    const QString fallback = QLatin1String(kFallbackFamily);
    return available.contains(fallback, Qt::CaseInsensitive) ? fallback : QString();
}

QString install(const QString &fontFile)
{
    // The id is -1 when loading fails; the empty list then leads chooseFamily() to the fallback.
    const int id = QFontDatabase::addApplicationFont(fontFile);
    const QStringList registered = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    // The system's families are listed only when the file registered none, the one case that looks
    // at them.
    const QString family = chooseFamily(registered, registered.isEmpty() ? QFontDatabase().families() : QStringList());
    if (family.isEmpty())
        return family;
    // Starts from the current font, so attributes not set here are kept.
    QFont font = QGuiApplication::font();
    font.setFamily(family);
    font.setPixelSize(kPixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    QGuiApplication::setFont(font);
    return family;
}

} // namespace AppFont
