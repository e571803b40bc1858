/*
 * Draws one application as an icon above its name and turns a left press and release into
 * onItemClick with the entry's index. Both setAppInfo and resizeEvent end in showInfo, which
 * redraws from m_info and the current scale. A press shrinks the view with setGeometry, which
 * leads to resizeEvent, so the icon and name shrink along with it; the release puts back the saved
 * geometry.
 */
#include "tiles/RecommendItemView.h"

#include "core/RecommendAppInfo.h"
#include "core/ui/FittedPicture.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>

RecommendItemView::RecommendItemView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RecommendItemView"));
    resize(DesignSize);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setGeometry(0, 0, 140, 187);
    groupBox->setStyleSheet(QStringLiteral("#groupBox{background:transparent;border:none;}"));
    // Presses belong to the view itself, so that it shrinks and its release is the click.
    groupBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon = new QLabel(groupBox);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setGeometry(0, 0, 140, 140);
    icon->setAlignment(Qt::AlignCenter);
    lbName = new QLabel(groupBox);
    lbName->setObjectName(QStringLiteral("lbName"));
    lbName->setGeometry(0, 148, 140, 39);
    lbName->setAlignment(Qt::AlignCenter);
    lbName->setTextFormat(Qt::PlainText);
    scaledWidgets.record(groupBox);
    scaledWidgets.record(icon);
    scaledWidgets.record(lbName);
    setCursor(Qt::PointingHandCursor);
}

void RecommendItemView::setAppInfo(RecommendAppInfo *info)
{
    m_info = info;
    showInfo();
}

void RecommendItemView::showInfo()
{
    lbName->setStyleSheet(
        QStringLiteral("font-size:%1px;color:#ffffff;background:transparent;").arg(TileLayout::scaledPixels(28, xScale)));
    // m_info is a QPointer, so an entry deleted elsewhere reads as null here and leaves the name
    // and picture empty.
    lbName->setText(m_info ? m_info->getName() : QString());
    icon->setPixmap(m_info ? FittedPicture::within(iconPath(), icon->size(), icon->devicePixelRatioF()) : QPixmap());
}

QString RecommendItemView::iconPath() const
{
    return m_info ? QStringLiteral(":/res/image/") + m_info->getIcon() : QString();
}

void RecommendItemView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Comes before showInfo, which takes the font size from xScale and fits the picture to the
    // icon label's new size.
    scaledWidgets.apply(size(), DesignSize, xScale, yScale);
    showInfo();
}

void RecommendItemView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressedGeometry = geometry();
        pressed = true;
        const int dx = TileLayout::scaledPixels(10, xScale);
        const int dy = TileLayout::scaledPixels(10, yScale);
        // Twice the offset comes off each side length to keep the centre in place: with offsets of
        // 10, a 140 by 187 view becomes 120 by 167.
        setGeometry(pressedGeometry.x() + dx, pressedGeometry.y() + dy, pressedGeometry.width() - 2 * dx,
                    pressedGeometry.height() - 2 * dy);
    }
    // Left for the tile below as well.
    event->ignore();
}

void RecommendItemView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && pressed) {
        // The state and geometry are restored before the signal, so a slot finds the view at full
        // size and ready for the next press.
        pressed = false;
        setGeometry(pressedGeometry);
        if (m_info)
            Q_EMIT onItemClick(m_info->getIndex());
    }
    event->ignore();
}
