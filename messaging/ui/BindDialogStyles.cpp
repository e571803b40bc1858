/*
 * Composes Qt style sheet strings from fixed colours and design pixel sizes, which the caller's
 * canvas converts to screen pixels. The strings hold finished numbers, so they must be built and
 * set again whenever the canvas ratio changes.
 */
#include "messaging/ui/BindDialogStyles.h"

#include "core/ui/CanvasScaler.h"

namespace BindDialogStyles
{

QString background()
{
    return QStringLiteral("QGroupBox{background:transparent;border:none;margin:0px;padding:0px;}");
}

QString page(const CanvasScaler &canvas)
{
    return QStringLiteral("QGroupBox{background-color:#FFFFFF;border:none;border-radius:%1px;margin:0px;padding:0px;}")
        .arg(canvas.sy(16));
}

// The disabled rule stands last because, among equally specific rules, the later one wins: a
// disabled button stays grey even under the pointer.
QString filledButton(const CanvasScaler &canvas)
{
    return QStringLiteral("QPushButton{font-size:%1px;border-radius:%2px;color:#FFFFFF;background-color:#DE6F6F;"
                          "border:none;}"
                          "QPushButton:pressed,QPushButton:hover{background-color:#BA5757;}"
                          "QPushButton:disabled{background-color:#CCCCCC;}")
        .arg(canvas.sy(28))
        .arg(canvas.sy(10));
}

QString outlinedButton(const CanvasScaler &canvas)
{
    // On a small screen 2 design pixels may scale to 0, which would erase the outline, so at least
    // 1 is kept.
    const int border = qMax(1, canvas.sy(2));
    return QStringLiteral("QPushButton{font-size:%1px;border-radius:%2px;color:#DE6F6F;background-color:#FFFFFF;"
                          "border:%3px solid #DE6F6F;}"
                          "QPushButton:pressed,QPushButton:hover{color:#FFFFFF;background-color:#BA5757;"
                          "border:%3px solid #BA5757;}")
        .arg(canvas.sy(28))
        .arg(canvas.sy(10))
        .arg(border);
}

QString picture(const char *resource)
{
    return QStringLiteral("QPushButton{border-image:url(%1);border:none;background:transparent;}")
        .arg(QString::fromLatin1(resource));
}

// Has no selector, so it suits any widget type but also applies to the widget's children.
QString text(const CanvasScaler &canvas, int pixels, const char *colour)
{
    return QStringLiteral("font-size:%1px;color:%2;background:transparent;border:none;")
        .arg(canvas.sy(pixels))
        .arg(QString::fromLatin1(colour));
}

} // namespace BindDialogStyles
