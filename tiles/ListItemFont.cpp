/*
 * Shows one text row that can be drawn in the font family it names. setFontName sets family and
 * text, while resizeEvent scales the nested boxes and the label from the 360 by 38 design and sets
 * text size, padding and colours by style sheet. The sheet names no family, so the one chosen by
 * setFontName is left to the label's font.
 */
#include "tiles/ListItemFont.h"

#include "core/DesignCanvas.h"

#include <QGroupBox>
#include <QLabel>

ListItemFont::ListItemFont(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ListItemFont"));
    resize(DesignSize);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setGeometry(0, 0, 360, 38);
    groupBox->setStyleSheet(QStringLiteral("#groupBox{border:none;border-radius:6px;}"));
    gbGroup = new QGroupBox(groupBox);
    gbGroup->setObjectName(QStringLiteral("gbGroup"));
    gbGroup->setGeometry(0, 0, 360, 38);
    gbGroup->setStyleSheet(QStringLiteral("#gbGroup{border:none;border-radius:0px;}"));
    tlFont = new QLabel(gbGroup);
    tlFont->setObjectName(QStringLiteral("tlFont"));
    tlFont->setGeometry(0, 0, 360, 38);
    // The label has no pressed state of its own; it follows the pointer's hover.
    tlFont->setAttribute(Qt::WA_Hover);
    scaledWidgets = {groupBox, gbGroup, tlFont};
    for (QWidget *w : qAsConst(scaledWidgets))
        designRects.append(w->geometry());
}

void ListItemFont::setFontName(const QString &name)
{
    // Starts from the label's current font, so that only the family changes.
    QFont font = tlFont->font();
    font.setFamily(name);
    tlFont->setFont(font);
    tlFont->setText(name);
}

QString ListItemFont::getText() const
{
    return tlFont->text();
}

void ListItemFont::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const float across = float(width()) / DesignSize.width();
    const float down = float(height()) / DesignSize.height();
    for (int i = 0; i < scaledWidgets.size(); ++i) {
        const QRect d = designRects.at(i);
        // Always computed from the design rectangles, so repeated resizing does not add up
        // rounding errors.
        scaledWidgets.at(i)->setGeometry(DesignCanvas::scaled(d.x(), across), DesignCanvas::scaled(d.y(), down),
                                         DesignCanvas::scaled(d.width(), across),
                                         DesignCanvas::scaled(d.height(), down));
    }
    // Both follow the height only: a row 76 high has scale 2, which gives padding 12 and text size
    // 48.
    const int pad = padding(height());
    const int size = textPixelSize(height());
    // Each arg call replaces every occurrence of its number, so one pad and one size serve both
    // rules.
    tlFont->setStyleSheet(QStringLiteral("#tlFont{padding-left:%1px;font-size:%2px;color:#333333;background:#ffffff;}"
                                         "#tlFont:hover,#tlFont:pressed{padding-left:%1px;padding-right:%1px;"
                                         "font-size:%2px;color:#FFFFFF;background:#DE6F6F;}")
                              .arg(pad)
                              .arg(size));
}
