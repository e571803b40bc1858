/*
 * Shows the time, the date and a row of seven weekday marks with today's one highlighted. The
 * constructor only builds the labels and records them for scaling; the first resize event fills in
 * the date and starts the timer. From then on showTime writes the time on each tick and calls
 * showDate when the day differs from shownDate. showDate in turn picks the weekday mark, and
 * highlighted remembers which one it was.
 */
#include "tiles/ClockWidget.h"

#include "schedule/CalendarUtils.h"

#include <QGroupBox>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>

namespace
{
const char *const kPlainStyle = "font-size: %1px;                color:%2;";
// The placeholders are font size, text colour, background and corner radius, in this order.
const char *const kWeekdayStyle = "font-size: %1px;                color: %2;                background: %3;"
                                  "                border:none;                border-radius: %4px;";
const char *const kDateFontStyle = "font-size: 30px;\nfont-family: PingFang SC-Regular, PingFang SC;\n"
                                   "font-weight: 400;\ncolor: #333333;";

QLabel *makeLabel(QWidget *parent, const char *name, const QRect &rect, const char *style, const QString &text = {})
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(rect);
    label->setStyleSheet(QLatin1String(style));
    label->setText(text);
    return label;
}
} // namespace

ClockWidget::ClockWidget(QWidget *parent, DesktopItemInfo *info) : BaseItemView(parent, info)
{
    setupUi();
    // The labels exist only after setupUi, and they must be recorded before the first resize event
    // scales them.
    scaledWidgets.record(groupBox);
    scaledWidgets.record(gbGroup);
    for (QLabel *l : {lbDate, lbHour, lbMin, lbSec})
        scaledWidgets.record(l);
    for (QLabel *l : weekdays)
        scaledWidgets.record(l);
    scaledWidgets.record(lbTime);
}

void ClockWidget::setupUi()
{
    setObjectName(QStringLiteral("ClockWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(DesignSize);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setGeometry(7, 7, 946, 496);
    groupBox->setStyleSheet(QStringLiteral("border-image: url(:/res/image/clock_bg_icon.png);"));
    gbGroup = new QGroupBox(groupBox);
    gbGroup->setObjectName(QStringLiteral("gbGroup"));
    gbGroup->setGeometry(23, 23, 900, 450);
    gbGroup->setAlignment(Qt::AlignCenter);
    gbGroup->setStyleSheet(QStringLiteral("background-color:#00000000;\nborder:nullptr;\nborder-image:nullptr;"));

    lbDate = makeLabel(gbGroup, "lbDate", {41, 33, 169, 42}, kDateFontStyle);
    lbHour = makeLabel(gbGroup, "lbHour", {159, 105, 87, 42}, "font-size: 30px;\ncolor: #333333;",
                       QStringLiteral("HOUR"));
    lbMin = makeLabel(gbGroup, "lbMin", {429, 105, 56, 42}, "font-size: 30px;\ncolor: #333333;",
                      QStringLiteral("MIN"));
    lbSec = makeLabel(gbGroup, "lbSec", {668, 105, 60, 42}, kDateFontStyle, QStringLiteral("SEC"));
    // Monday comes first, so index i stands for QDate's day i + 1; showDate and the weekday
    // getters rely on this order.
    static const char *const names[7] = {"lbMonday", "lbTuesday", "lbWednesday", "lbThursday",
                                         "lbFriday", "lbSaturday", "lbSunday"};
    static const char *const marks[7] = {"一", "二", "三", "四", "五", "六", "日"};
    for (int i = 0; i < 7; ++i) {
        // A step of 60 leaves 10 pixels between marks 50 wide; the last one starts at 465 + 360 =
        // 825 and ends at 875, inside the 900 of the group.
        weekdays[i] = makeLabel(gbGroup, names[i], {465 + 60 * i, 373, 50, 50},
                                "background: #D35555;\nfont-size: 30px;\nborder-radius:25px;\ncolor: #333333;",
                                QString::fromUtf8(marks[i]));
        weekdays[i]->setAlignment(Qt::AlignCenter);
    }
    lbTime = makeLabel(gbGroup, "lbTime", {152, 169, 622, 103}, "");
}

// Two digits each on a 24-hour clock, with two spaces on both sides of the colons: five past nine
// in the evening reads "21  :  05  :  00".
QString ClockWidget::timeText(const QTime &t)
{
    return t.toString(QStringLiteral("hh  :  mm  :  ss"));
}

void ClockWidget::resizeEvent(QResizeEvent *event)
{
    BaseItemView::resizeEvent(event);
    scaledWidgets.apply(size(), DesignSize, xScale, yScale);
    const QString plain = QString::fromLatin1(kPlainStyle)
                              .arg(TileLayout::scaledPixels(30, xScale))
                              .arg(QStringLiteral("#333333"));
    for (QLabel *l : {lbDate, lbHour, lbMin, lbSec})
        l->setStyleSheet(plain);
    for (QLabel *l : weekdays)
        l->setStyleSheet(plain);
    lbTime->setStyleSheet(QString::fromLatin1(kPlainStyle)
                              .arg(TileLayout::scaledPixels(108, xScale))
                              .arg(QStringLiteral("#333333")));
    // The styles above have just wiped the highlight. showDate sets it again at the new scale, so
    // it must come after them; should the date be invalid, no mark counts as highlighted.
    highlighted = nullptr;
    showDate();
    // Qt delivers a resize event before a widget is first shown, so the clock starts then, and
    // only once. showTime is called directly so that the label does not stay empty until the first
    // tick. It comes after showDate, which has set shownDate.
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &ClockWidget::showTime);
        timer->start(kTickMs);
        showTime();
    }
}

void ClockWidget::showDate()
{
    const QDate d = CalendarUtils::today();
    shownDate = d;
    lbDate->setText(d.toString(QStringLiteral("yyyy-MM-dd")));
    // The weekday comes from the date itself: locale names would match only a Chinese locale.
    const int day = d.dayOfWeek();
    // dayOfWeek() is 0 for an invalid date, which would index before the array.
    if (day >= 1 && day <= 7)
        highlightWeekday(weekdays[day - 1]);
}

void ClockWidget::highlightWeekday(QLabel *label)
{
    const int px = TileLayout::scaledPixels(30, xScale);
    // The arg() with two strings fills the two lowest numbers left, here %2 and %3, which leaves
    // %4 for the radius.
    const QString plain = QString::fromLatin1(kWeekdayStyle).arg(px).arg(QStringLiteral("#333333"),
                                                                   QStringLiteral("#00000000")).arg(0);
    for (QLabel *l : weekdays)
        l->setStyleSheet(plain);
    // Applied after the loop has made all seven plain, so only one mark stands out. The radius of
    // 25 is half the design size of 50, which turns the red background into a disc.
    label->setStyleSheet(QString::fromLatin1(kWeekdayStyle)
                             .arg(px)
                             .arg(QStringLiteral("#ffffff"), QStringLiteral("#D35555"))
                             .arg(TileLayout::scaledPixels(25, xScale)));
    highlighted = label;
}

void ClockWidget::showTime()
{
    const QDateTime now = CalendarUtils::now();
    // Any change of day counts, also one slept through or made by setting the clock.
    if (now.date() != shownDate)
        showDate();
    lbTime->setText(timeText(now.time()));
}

QString ClockWidget::timeShown() const
{
    return lbTime->text();
}

QString ClockWidget::dateShown() const
{
    return lbDate->text();
}

// Gives 1 for Monday to 7 for Sunday, as QDate counts, and 0 when no mark is highlighted.
int ClockWidget::highlightedWeekday() const
{
    for (int i = 0; i < 7; ++i)
        if (weekdays[i] == highlighted)
            return i + 1;
    return 0;
}

// Takes the same 1 to 7; any other number gives null, so callers have to check.
QLabel *ClockWidget::weekdayLabel(int dayOfWeek) const
{
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? weekdays[dayOfWeek - 1] : nullptr;
}
