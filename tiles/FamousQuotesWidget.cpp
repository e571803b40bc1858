/*
 * Shows one quotation from the table in a label and replaces it by a random one when a timer fires
 * or a swipe ends. timerEvent and eventFilter both end in showRandomQuote, which asks the shared
 * row picker or, without one, PublicUtils for a row. resizeEvent scales the recorded children and
 * the font from the design size.
 */
#include "tiles/FamousQuotesWidget.h"

#include "core/AppSettings.h"
#include "core/PublicUtils.h"
#include "tiles/FamousQuotesTable.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimerEvent>

namespace
{
// Shared by all tiles of this kind; it starts empty, which means the usual random source.
FamousQuotesWidget::RowPicker &rowPicker()
{
    static FamousQuotesWidget::RowPicker picker;
    return picker;
}
} // namespace

FamousQuotesWidget::FamousQuotesWidget(QWidget *parent, DesktopItemInfo *info) : BaseItemView(parent, info)
{
    setupUi();
    scaledWidgets.record(gbBackground);
    scaledWidgets.record(gbGroup);
    scaledWidgets.record(textEdit);
    const int interval =
        AppSettings::getConfigInt(QStringLiteral("Desktop"), QStringLiteral("quoteIntervalMs"), kQuoteIntervalMs);
    // A setting of zero or less falls back to the default: a zero timer would fire on each pass of
    // the event loop, and a negative one would not start.
    quoteTimerId = startTimer(interval > 0 ? interval : kQuoteIntervalMs, Qt::CoarseTimer);
    // The label covers the area to swipe, so its mouse events are watched from here.
    textEdit->installEventFilter(this);
}

void FamousQuotesWidget::setupUi()
{
    setObjectName(QStringLiteral("FamousQuotesWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(DesignSize);
    gbBackground = new QGroupBox(this);
    gbBackground->setObjectName(QStringLiteral("gbBackground"));
    gbBackground->setGeometry(7, 7, 946, 496);
    gbBackground->setStyleSheet(QStringLiteral("border-image: url(:/res/image/famous_bg_icon.png);"));
    gbGroup = new QGroupBox(gbBackground);
    gbGroup->setObjectName(QStringLiteral("gbGroup"));
    gbGroup->setGeometry(23, 23, 900, 450);
    gbGroup->setStyleSheet(QStringLiteral("background-color:#00000000;\nborder:nullptr;\nborder-image:nullptr;"));
    textEdit = new QLabel(gbGroup);
    textEdit->setObjectName(QStringLiteral("textEdit"));
    textEdit->setGeometry(60, 110, 771, 231);
    textEdit->setStyleSheet(QStringLiteral("font-size: 44px;\nfont-family: PingFang SC-Regular, PingFang SC;\n"
                                           "font-weight: 400;\ncolor: #611C1C;\nline-height: 52px;"));
    textEdit->setAlignment(Qt::AlignCenter);
    textEdit->setWordWrap(true);
    textEdit->setTextFormat(Qt::PlainText);
    textEdit->setText(famousQuote(kDefaultQuoteRow));
}

void FamousQuotesWidget::setRowPicker(const RowPicker &picker)
{
    rowPicker() = picker;
}

// The new row may equal the old one, so the text does not always change. A picker that returns a
// row outside the table leaves the label empty.
void FamousQuotesWidget::showRandomQuote()
{
    const RowPicker &pick = rowPicker();
    const int row = pick ? pick(kFamousQuoteCount) : PublicUtils::getRandom(kFamousQuoteCount);
    textEdit->setText(famousQuote(row));
}

QString FamousQuotesWidget::quoteShown() const
{
    return textEdit->text();
}

bool FamousQuotesWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == textEdit) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Screen coordinates keep the distance right even if the tile moves between press and
            // release.
            swipePressX = static_cast<QMouseEvent *>(event)->globalX();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // Counts in both directions: a press at 500 and a release at 511 or 489 change the
            // quotation, a release at 510 does not.
            if (qAbs(static_cast<QMouseEvent *>(event)->globalX() - swipePressX) > kSwipePx)
                showRandomQuote();
        }
    }
    // Never consumed: the label and the tile (its drag) still get every press and release.
    return false;
}

void FamousQuotesWidget::timerEvent(QTimerEvent *event)
{
    // Other timers of this object belong to the base class and are passed on.
    if (event->timerId() == quoteTimerId)
        showRandomQuote();
    else
        BaseItemView::timerEvent(event);
}

void FamousQuotesWidget::resizeEvent(QResizeEvent *event)
{
    BaseItemView::resizeEvent(event);
    scaledWidgets.apply(size(), DesignSize, xScale, yScale);
    textEdit->setStyleSheet(QStringLiteral("font-size: %1px;                color:%2;")
                                .arg(TileLayout::scaledPixels(44, xScale))
                                .arg(QStringLiteral("#611C1C")));
}
