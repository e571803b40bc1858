/*
 * Lets the user pick one day from a month grid in a frameless popup. A click on the grid only
 * updates m_selectedDate, and signalSelectDate goes out when the confirm button is pressed. The
 * arrow buttons just ask the grid to turn the page, and the title follows from the month signal
 * the grid sends back. Positions are given in design pixels, recorded once in the constructor and
 * rescaled from those originals on every resize.
 */
#include "schedule/SelectCalendarPopup.h"

#include "schedule/BaseCalendarView.h"
#include "schedule/CalendarScaling.h"
#include "schedule/CalendarUtils.h"
#include "schedule/CourseStyles.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

namespace
{
// The picture is a border-image, which stretches with the button, so the arrows need no entry in
// restyle().
QPushButton *arrowButton(QWidget *parent, const char *name, const QRect &geometry, const char *image)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/res/image/%1);background:transparent;border:none;}")
                         .arg(QLatin1String(image)));
    return b;
}

// Pads the month to two digits, which keeps the title the same length all year: March 2024 gives
// 2024年03月.
QString monthTitle(QDate date)
{
    return QStringLiteral("%1年%2月").arg(date.year()).arg(date.month(), 2, 10, QLatin1Char('0'));
}
} // namespace

SelectCalendarPopup::SelectCalendarPopup(QWidget *parent) : QWidget(parent)
{
    // Goes first because the rest of the constructor uses the widgets it creates. The date is set
    // next, since both the title and setupCalendar() read it.
    setupUi();
    m_selectedDate = CalendarUtils::today();
    // A Qt::Popup window closes on a press outside it, and that path emits no date from here. The
    // translucent background lets the corners around the rounded page show through.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    tvDate->setText(monthTitle(m_selectedDate));
    setupCalendar();
    // Connected after the grid is first filled, so signals sent during setup do not arrive here;
    // that is why the title is set directly above.
    connect(calendarWidget, &BaseCalendarView::signalMonthChage, this, &SelectCalendarPopup::onMonthChanged);
    connect(calendarWidget, &BaseCalendarView::signalSelectDate, this, &SelectCalendarPopup::onCLickCalendar);
    childWidgets = {gbBackground, gbPage,        tvDate,     btnLastYear,  btnLastMonth,  btnNextMonth,
                    btnNextYear,  lineTop,       calendarWidget, lineBottom, btnBackToday, btnConfirmDate};
    // The rectangles must be taken while the children still have their design geometry, and in the
    // order of childWidgets, because resizeEvent passes both lists together. A new child has to
    // join childWidgets to be scaled.
    for (QWidget *w : childWidgets)
        childRects << w->geometry();
    restyle();
}

void SelectCalendarPopup::setupUi()
{
    setObjectName(QStringLiteral("SelectCalendarPopup"));
    resize(DesignSize);
    gbBackground = new QGroupBox(this);
    gbBackground->setObjectName(QStringLiteral("gbBackground"));
    gbBackground->setGeometry(0, 0, 580, 645);
    gbPage = new QGroupBox(gbBackground);
    gbPage->setObjectName(QStringLiteral("gbPage"));
    // Inset by 10 on each side of the 580 x 645 background (10 + 560 + 10 and 10 + 625 + 10),
    // which leaves room for the card shadow.
    gbPage->setGeometry(10, 10, 560, 625);
    tvDate = new QLabel(gbPage);
    tvDate->setObjectName(QStringLiteral("tvDate"));
    tvDate->setGeometry(0, 0, 560, 78);
    tvDate->setAlignment(Qt::AlignCenter);
    btnLastYear = arrowButton(gbPage, "btnLastYear", QRect(32, 28, 24, 24), "date_popup_year_arrow_left.png");
    btnLastMonth = arrowButton(gbPage, "btnLastMonth", QRect(80, 28, 24, 24), "date_popup_month_arrow_left.png");
    btnNextMonth = arrowButton(gbPage, "btnNextMonth", QRect(454, 28, 24, 24), "date_popup_month_arrow_right.png");
    btnNextYear = arrowButton(gbPage, "btnNextYear", QRect(502, 28, 24, 24), "date_popup_year_arrow_right.png");
    lineTop = new QLabel(gbPage);
    lineTop->setObjectName(QStringLiteral("lineTop"));
    lineTop->setGeometry(0, 78, 560, 2);
    lineTop->setStyleSheet(QStringLiteral("background:#0F000000;"));
    calendarWidget = new BaseCalendarView(gbPage);
    calendarWidget->setObjectName(QStringLiteral("calendarWidget"));
    calendarWidget->setGeometry(0, 113, 560, 432);
    calendarWidget->setStyleSheet(QStringLiteral("background:transparent;"));
    lineBottom = new QLabel(gbPage);
    lineBottom->setObjectName(QStringLiteral("lineBottom"));
    // Starts where the grid ends: 113 + 432 = 545.
    lineBottom->setGeometry(0, 545, 560, 2);
    lineBottom->setStyleSheet(QStringLiteral("background:#0F000000;"));
    btnBackToday = new QPushButton(QStringLiteral("返回今天"), gbPage);
    btnBackToday->setObjectName(QStringLiteral("btnBackToday"));
    btnBackToday->setGeometry(26, 561, 133, 48);
    btnConfirmDate = new QPushButton(QStringLiteral("确定"), gbPage);
    btnConfirmDate->setObjectName(QStringLiteral("btnConfirmDate"));
    btnConfirmDate->setGeometry(401, 561, 133, 48);
    for (QPushButton *b : {btnBackToday, btnConfirmDate})
        b->setCursor(Qt::PointingHandCursor);
    connect(btnLastYear, &QPushButton::clicked, this, &SelectCalendarPopup::on_btnLastYear_clicked);
    connect(btnLastMonth, &QPushButton::clicked, this, &SelectCalendarPopup::on_btnLastMonth_clicked);
    connect(btnNextMonth, &QPushButton::clicked, this, &SelectCalendarPopup::on_btnNextMonth_clicked);
    connect(btnNextYear, &QPushButton::clicked, this, &SelectCalendarPopup::on_btnNextYear_clicked);
    connect(btnBackToday, &QPushButton::clicked, this, &SelectCalendarPopup::on_btnBackToday_clicked);
    connect(btnConfirmDate, &QPushButton::clicked, this, &SelectCalendarPopup::on_btnConfirmDate_clicked);
}

void SelectCalendarPopup::setupCalendar()
{
    BaseCalendarView *c = calendarWidget;
    // Takes the size given in setupUi(), so that geometry must already be set.
    c->setDesignSize(c->size());
    // Seven columns of 71 make the 497 width of both views, and six rows of 60 make the 360 height
    // of the date view. Change cell and view sizes together.
    c->setWeekItemSize(QSize(71, 40));
    c->setDateItemSize(QSize(71, 60));
    c->setDateButtonSize(QSize(48, 48));
    c->setWeekTitleMode(2);
    c->setWeekViewGeometry(32, 0, 497, 40);
    c->setDateViewGeometry(32, 40, 497, 360);
    c->setWeekTextStyle(28, QStringLiteral("#D9000000"));
    c->setDateTextStyle(28, QStringLiteral("#A6000000"), QStringLiteral("#FFFFFF"));
    c->setOtherMonthTextColor(QStringLiteral("#40000000"));
    c->setShowCourseCount(false);
    c->setDateImages(QStringLiteral("/res/image/date_popup_select_bg.png"),
                     QStringLiteral("/res/image/date_popup_today_bg.png"));
    c->saveChildGeometries();
    c->fillWeekHeader();
    c->setSelectedDate(m_selectedDate);
    // Set before the month is filled; changing it later takes another fill, as
    // setPastDatesSelectable() does.
    c->setPastDatesSelectable(false);
    c->fillMonth(m_selectedDate);
}

QString SelectCalendarPopup::title() const
{
    return tvDate->text();
}

void SelectCalendarPopup::setSelectedDate(QDate date)
{
    // Stored here rather than left to the grid's signal, which does not come when the day is
    // already selected.
    m_selectedDate = date;
    calendarWidget->onDateSelect(date);
}

void SelectCalendarPopup::setPastDatesSelectable(bool on)
{
    calendarWidget->setPastDatesSelectable(on);
    // Refills with the month of the selected day, not the month paged to: with 15 May selected and
    // July on view, May is filled.
    calendarWidget->fillMonth(m_selectedDate);
}

void SelectCalendarPopup::onCLickCalendar(QDate date)
{
    m_selectedDate = date;
}

void SelectCalendarPopup::onMonthChanged(QDate date)
{
    // Changes the title alone; the date to be confirmed stays as it was.
    tvDate->setText(monthTitle(date));
}

void SelectCalendarPopup::on_btnLastMonth_clicked()
{
    calendarWidget->showPreviousMonth();
}

void SelectCalendarPopup::on_btnLastYear_clicked()
{
    calendarWidget->showPreviousYear();
}

void SelectCalendarPopup::on_btnNextMonth_clicked()
{
    calendarWidget->showNextMonth();
}

void SelectCalendarPopup::on_btnNextYear_clicked()
{
    calendarWidget->showNextYear();
}

void SelectCalendarPopup::on_btnConfirmDate_clicked()
{
    // With no other day chosen, this reports the day on which the popup was constructed. The popup
    // is not closed here.
    emit signalSelectDate(m_selectedDate);
}

void SelectCalendarPopup::on_btnBackToday_clicked()
{
    // Read at each click, since the popup may outlive the day it was built on.
    const QDate today = CalendarUtils::today();
    calendarWidget->onDateSelect(today);
    // The grid stays silent when today is already its selected day; the popup still returns to it.
    m_selectedDate = today;
}

void SelectCalendarPopup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Runs before the shadow and restyle(), which depend on the scales passed to it.
    CalendarScaling::apply(event->size(), DesignSize, childWidgets, childRects, xScale, yScale);
    CourseStyles::setCardShadow(gbPage, xScale);
    restyle();
}

void SelectCalendarPopup::restyle()
{
    // Style sheet pixel sizes do not follow widget geometry, so they are rebuilt from design
    // values. Fonts, borders and radii all use the vertical scale, so a change in width alone
    // leaves them as they are.
    const auto px = [this](int n) { return CalendarScaling::pixels(n, yScale); };
    gbBackground->setStyleSheet(QStringLiteral("QGroupBox#gbBackground{background:transparent;border:none;}"));
    // The object name in the selector keeps the white fill and the radius from cascading to the
    // children of the page.
    gbPage->setStyleSheet(
        QStringLiteral("QGroupBox#gbPage{background:#FFFFFF;border:none;border-radius:%1px;}").arg(px(10)));
    tvDate->setStyleSheet(QStringLiteral("font-size:%1px;color:#000000;background:transparent;").arg(px(28)));
    btnConfirmDate->setStyleSheet(CourseStyles::fillButton(px(24), px(8)));
    btnBackToday->setStyleSheet(CourseStyles::outlineButton(px(24), px(3), px(8)));
}
