/*
 * Builds Qt style sheet strings from pixel sizes and gives popup cards a drop shadow. No state is
 * kept between calls, so a caller whose sizes change has to ask for a new string and set it again.
 */
#include "schedule/CourseStyles.h"

#include <QColor>
#include <QGraphicsDropShadowEffect>
#include <QWidget>

namespace CourseStyles
{

QString fillButton(int fontPx, int radiusPx)
{
    return QStringLiteral("QPushButton{font-size:%1px;color:#FFFFFF;background:#DE6F6F;border:none;border-radius:%2px;}"
                          "QPushButton:hover,QPushButton:pressed{background:#BA5757;}"
                          "QPushButton:disabled{background:#CCCCCC;}")
        .arg(fontPx)
        .arg(radiusPx);
}

QString outlineButton(int fontPx, int borderPx, int radiusPx)
{
    // A border scaled down to 0 would vanish, so it is kept at 1 pixel or more.
    return QStringLiteral("QPushButton{font-size:%1px;color:#DE6F6F;background:#FFFFFF;border:%2px solid #DE6F6F;"
                          "border-radius:%3px;}"
                          "QPushButton:hover,QPushButton:pressed{color:#FFFFFF;background:#BA5757;border-color:#BA5757;}")
        .arg(fontPx)
        .arg(qMax(1, borderPx))
        .arg(radiusPx);
}

QString inputField(const char *type, int fontPx, int borderPx, int radiusPx, int paddingPx)
{
    // The last argument fills both %5 places, so one padding serves left and right.
    return QStringLiteral("%1{font-size:%2px;color:#333333;background:#FFFFFF;border:%3px solid #CCCCCC;"
                          "border-radius:%4px;padding-left:%5px;padding-right:%5px;text-align:left;}")
        .arg(QLatin1String(type))
        .arg(fontPx)
        .arg(qMax(1, borderPx))
        .arg(radiusPx)
        .arg(paddingPx);
}

void setCardShadow(QWidget *card, float xScale)
{
    auto *shadow = new QGraphicsDropShadowEffect(card);
    // Without an offset the blur spreads evenly on all four sides.
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(38, 78, 119, 127));
    // A factor of 0.5 gives a radius of 12.
    shadow->setBlurRadius(24.0 * double(xScale));
    card->setGraphicsEffect(shadow); // deletes the previous one
}

} // namespace CourseStyles
