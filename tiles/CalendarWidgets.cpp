/*
 * Shows today as a text card beside a month grid and keeps both on the current day. The
 * constructor builds the children at design size, sets up the grid, records the widgets for
 * scaling and starts a timer. The member today is the shared state: followDay compares it with the
 * clock, and on a change updates it before refreshing the grid and the card. Resizing rescales the
 * recorded children and rewrites the label styles.
 */
#include "tiles/CalendarWidgets.h"

#include "schedule/BaseCalendarView.h"
#include "schedule/CalendarUtils.h"
#include "tiles/LunarCalendar.h"

#include <QGroupBox>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>

namespace
{
const char *const kPlainStyle = "font-size: %1px;                color:%2;";
const char *const kDayPicture = "/res/image/icon_calendar_curbg.png";

QLabel *makeLabel(QWidget *parent, const char *name, const QRect &rect, int fontPx, const char *color)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(rect);
    label->setStyleSheet(QStringLiteral("font-size: %1px;\nfont-family: PingFang SC-Regular, PingFang SC;\n"
                                        "font-weight: 400;\ncolor: %2;")
                             .arg(fontPx)
                             .arg(QLatin1String(color)));
    return label;
}
} // namespace

CalendarWidgets::CalendarWidgets(QWidget *parent, DesktopItemInfo *info)
    : BaseItemView(parent, info), today(CalendarUtils::today())
{
    setupUi();
    setupCalendar();
    // Has to follow setupUi, since these pointers are null until then, and has to come before the
    // first resize event, which works on what was recorded.
    for (QWidget *w : std::initializer_list<QWidget *>{groupBox, gbGroup, lbDay, lbDate, lbDays, lbWeek, wdCalendar})
        scaledWidgets.record(w);
    showToday();

    // A board left on overnight, asleep or with its clock set shows the new day.
    dayTimer = new QTimer(this);
    connect(dayTimer, &QTimer::timeout, this, &CalendarWidgets::followDay);
    dayTimer->start(kDayCheckMs);
}

void CalendarWidgets::setupUi()
{
    setObjectName(QStringLiteral("CalendarWidgets"));
    setWindowTitle(QStringLiteral("Form"));
    resize(DesignSize);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setGeometry(7, 7, 946, 496);
    groupBox->setStyleSheet(QStringLiteral("border-image: url(:/res/image/calendar_bg_icon.png);"));
    gbGroup = new QGroupBox(groupBox);
    gbGroup->setObjectName(QStringLiteral("gbGroup"));
    gbGroup->setGeometry(23, 23, 900, 450);
    gbGroup->setStyleSheet(QStringLiteral("background-color:#00000000;\nborder:nullptr;\nborder-image:nullptr;"));
    lbDate = makeLabel(gbGroup, "lbDate", {104, 55, 167, 45}, 32, "#FFFFFF");
    lbDay = makeLabel(gbGroup, "lbDay", {98, 97, 173, 196}, 140, "#FFFFFF");
    lbDay->setAlignment(Qt::AlignCenter);
    // Wide enough for the longest text (a leap month's day and the weekday) up to the month grid.
    lbWeek = makeLabel(gbGroup, "lbWeek", {57, 304, 330, 50}, 36, "#FFFFFF");
    lbDays = makeLabel(gbGroup, "lbDays", {57, 359, 245, 45}, 32, "#EFEFEF");
    lbDays->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    wdCalendar = new BaseCalendarView(gbGroup);
    wdCalendar->setObjectName(QStringLiteral("wdCalendar"));
    // The grid fills the right side of the group: 390 + 510 = 900, its full width. The weekday
    // label ends at 57 + 330 = 387, just short of it.
    wdCalendar->setGeometry(390, 0, 510, 450);
}

void CalendarWidgets::setupCalendar()
{
    wdCalendar->setDesignSize(wdCalendar->size());
    wdCalendar->setWeekItemSize(QSize(69, 45));
    wdCalendar->setDateItemSize(QSize(69, 56));
    wdCalendar->setDateButtonSize(QSize(50, 50));
    wdCalendar->setWeekTitleMode(3);
    wdCalendar->setWeekViewGeometry(0, 47, 483, 45);
    // The numbers hang together: seven columns of 69 make the width 483, six rows of 56 make the
    // height 336, and the dates start at 47 + 45 = 92, right under the week header. Change an item
    // size and these have to follow.
    wdCalendar->setDateViewGeometry(0, 92, 483, 336);
    wdCalendar->setWeekTextStyle(32, QStringLiteral("#FFFFFF"));
    wdCalendar->setDateTextStyle(32, QStringLiteral("#FFFFFF"), QStringLiteral("#FFFFFF"));
    // The alpha byte comes first in this notation, so the colour is fully transparent.
    wdCalendar->setOtherMonthTextColor(QStringLiteral("#00000000"));
    wdCalendar->setShowCourseCount(false);
    wdCalendar->setDateImages(QLatin1String(kDayPicture), QLatin1String(kDayPicture));
    wdCalendar->saveChildGeometries();
    wdCalendar->fillWeekHeader();
    wdCalendar->setDateClickable(false);
    wdCalendar->setSelectedDate(today);
    wdCalendar->fillMonth(today);
    wdCalendar->show();
}

CalendarWidgets::CardTexts CalendarWidgets::cardTexts(const QDate &d)
{
    CardTexts t;
    t.date = QStringLiteral("%1年%2月").arg(d.year()).arg(d.month());
    t.day = QString::number(d.day());
    t.week = getLunarDateText(d.year(), d.month(), d.day()) + QStringLiteral("  ") + getWeekdayName(d.dayOfWeek());
    // weekNumber() counts ISO weeks, so the first days of January can carry the last week of the
    // year before: 2021-01-01 gives day 1 and week 53.
    t.days = QStringLiteral("第%1天  第%2周").arg(d.dayOfYear()).arg(d.weekNumber());
    return t;
}

CalendarWidgets::CardTexts CalendarWidgets::shownTexts() const
{
    // Filled by position, so the order here must match the members of CardTexts: date, day, week,
    // days.
    return {lbDate->text(), lbDay->text(), lbWeek->text(), lbDays->text()};
}

void CalendarWidgets::showToday()
{
    const CardTexts t = cardTexts(today);
    lbDate->setText(t.date);
    lbDay->setText(t.day);
    lbWeek->setText(t.week);
    lbDays->setText(t.days);
}

void CalendarWidgets::followDay()
{
    const QDate now = CalendarUtils::today();
    // The usual tick ends here, so the grid and the labels are touched only when the day differs,
    // whether later or earlier.
    if (now == today)
        return;
    today = now;
    wdCalendar->setSelectedDate(today);
    wdCalendar->fillMonth(today);
    showToday();
}

void CalendarWidgets::resizeEvent(QResizeEvent *event)
{
    BaseItemView::resizeEvent(event);
    // Runs before the styles because the font sizes below depend on xScale. Each setStyleSheet
    // call replaces the whole sheet, so the font family and weight from makeLabel, and the #EFEFEF
    // of lbDays, last only until the first resize event.
    scaledWidgets.apply(size(), DesignSize, xScale, yScale);
    const QString white = QStringLiteral("#ffffff");
    const QString plain = QString::fromLatin1(kPlainStyle);
    lbDate->setStyleSheet(plain.arg(TileLayout::scaledPixels(32, xScale)).arg(white));
    lbDays->setStyleSheet(plain.arg(TileLayout::scaledPixels(32, xScale)).arg(white));
    lbDay->setStyleSheet(plain.arg(TileLayout::scaledPixels(140, xScale)).arg(white));
    lbWeek->setStyleSheet(plain.arg(TileLayout::scaledPixels(36, xScale)).arg(white));
}
