/*
 * Shows two number wheels as a frameless popup and turns their movements into an hour and a
 * minute. A wheel reports its new value together with its object name; the slot stores it in the
 * matching field and emits both fields under the popup's own name. Setting a time goes the other
 * way, from the fields to the wheels. The children are laid out once in design pixels, and a
 * resize scales those recorded rectangles before the style sheets are rebuilt.
 */
#include "schedule/TimeSelectWidget.h"

#include "schedule/CalendarScaling.h"
#include "schedule/CalendarUtils.h"
#include "schedule/CourseStyles.h"
#include "schedule/NumberSelectWidget.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

TimeSelectWidget::TimeSelectWidget(QWidget *parent) : QWidget(parent)
{
    setupUi();
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    const QTime now = CalendarUtils::now().time();
    hour = now.hour();
    minute = now.minute();
    hourSelect->setRange(0, 23);
    hourSelect->setValue(hour);
    minuteSelect->setRange(0, 59);
    minuteSelect->setValue(minute);
    for (NumberSelectWidget *wheel : {hourSelect, minuteSelect}) {
        wheel->setColor(QColor(QStringLiteral("#333333")), 3);
        wheel->setColor(QColor(QStringLiteral("#F0F0F0")), 2);
        wheel->setColor(QColor(QStringLiteral("#999999")), 4);
        wheel->setColor(QColor(QStringLiteral("#FFFFFF")), 1);
        connect(wheel, &NumberSelectWidget::signal_currentValueChange, this, &TimeSelectWidget::onNumberSelectChange);
    }
    btnConfirm->hide();
    childWidgets = {gbBackground, gbPage, hourSelect, tlPoint, minuteSelect, btnConfirm};
    // Recorded while the children still have their design geometry, in the order of childWidgets,
    // so that both lists share an index. A widget added to setupUi must join that list too, or a
    // resize leaves it at its design place.
    for (QWidget *w : childWidgets)
        childRects << w->geometry();
    restyle();
}

void TimeSelectWidget::setupUi()
{
    setObjectName(QStringLiteral("TimeSelectWidget"));
    resize(DesignSize);
    // A rule without a selector also reaches the children, which is why the wheels, the colon and
    // gbBackground each set a transparent background of their own.
    setStyleSheet(QStringLiteral("background-color:#FFFFFF"));
    gbBackground = new QGroupBox(this);
    gbBackground->setObjectName(QStringLiteral("gbBackground"));
    gbBackground->setGeometry(0, 0, 730, 220);
    gbPage = new QGroupBox(gbBackground);
    gbPage->setObjectName(QStringLiteral("gbPage"));
    gbPage->setGeometry(10, 10, 710, 200);
    hourSelect = new NumberSelectWidget(gbPage);
    hourSelect->setObjectName(QStringLiteral("hourSelect"));
    hourSelect->setGeometry(0, 0, 355, 200);
    hourSelect->setStyleSheet(QStringLiteral("background:transparent;"));
    minuteSelect = new NumberSelectWidget(gbPage);
    minuteSelect->setObjectName(QStringLiteral("minuteSelect"));
    minuteSelect->setGeometry(355, 0, 355, 200);
    minuteSelect->setStyleSheet(QStringLiteral("background:transparent;"));
    // Drawn over both wheels and deaf to the pointer, so a drag on the colon still turns a wheel.
    tlPoint = new QLabel(QStringLiteral(":"), gbPage);
    tlPoint->setObjectName(QStringLiteral("tlPoint"));
    tlPoint->setGeometry(307, 0, 100, 200);
    tlPoint->setAlignment(Qt::AlignCenter);
    tlPoint->setAttribute(Qt::WA_TransparentForMouseEvents);
    btnConfirm = new QPushButton(QStringLiteral("确定"), gbBackground);
    btnConfirm->setObjectName(QStringLiteral("btnConfirm"));
    btnConfirm->setGeometry(527, 200, 160, 62);
    connect(btnConfirm, &QPushButton::clicked, this, &TimeSelectWidget::on_btnConfirm_clicked);
}

// Expects a valid time: a null QTime reports -1 for both hour and minute.
void TimeSelectWidget::setTime(const QTime &time)
{
    hour = time.hour();
    minute = time.minute();
    hourSelect->setValue(hour);
    minuteSelect->setValue(minute);
    hourSelect->update();
    minuteSelect->update();
}

void TimeSelectWidget::onNumberSelectChange(int nValue, QString viewId)
{
    // The names given in setupUi are the keys here. A name that matches neither wheel changes
    // nothing, yet the current time is still emitted.
    if (viewId == hourSelect->objectName())
        hour = nValue;
    else if (viewId == minuteSelect->objectName())
        minute = nValue;
    emit signalSelectTime(objectName(), hour, minute);
}

void TimeSelectWidget::on_btnConfirm_clicked()
{
    emit signalSelectTime(objectName(), hour, minute);
    hide();
}

void TimeSelectWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Must come before the steps below, which work with xScale and yScale.
    CalendarScaling::apply(event->size(), DesignSize, childWidgets, childRects, xScale, yScale);
    hourSelect->setScale(xScale, yScale);
    minuteSelect->setScale(xScale, yScale);
    CourseStyles::setCardShadow(gbPage, xScale);
    restyle();
}

void TimeSelectWidget::restyle()
{
    const auto px = [this](int n) { return CalendarScaling::pixels(n, yScale); };
    // The selector names the object, so the border and radius stay on this box. The radius is 10
    // design pixels, scaled by height like the font sizes.
    gbPage->setStyleSheet(
        QStringLiteral("QGroupBox#gbPage{background:#FFFFFF;border:none;border-radius:%1px;}").arg(px(10)));
    gbBackground->setStyleSheet(QStringLiteral("QGroupBox#gbBackground{background:transparent;border:none;}"));
    tlPoint->setStyleSheet(QStringLiteral("font-size:%1px;color:#333333;background:transparent;").arg(px(24)));
    btnConfirm->setStyleSheet(CourseStyles::outlineButton(px(36), px(2), px(8)));
}
