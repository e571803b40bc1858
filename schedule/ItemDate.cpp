/*
 * Draws one day of a calendar as a square button, with an optional course count below it, and
 * reports a click by its date. Both constructors store their settings and run build, which fixes
 * whether the day can be clicked and which colour it rests in. Afterwards markDate and the click
 * handler change only currentColor and currentImage, and restyle turns these into style sheets. A
 * click restyles this cell alone, so the owner has to call markDate on the others to clear an
 * earlier selection.
 */
#include "schedule/ItemDate.h"

#include "schedule/CalendarScaling.h"
#include "schedule/CalendarUtils.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

// normalColor is copied, not moved, because it initialises two members; moving it into one could
// leave the other empty.
ItemDate::ItemDate(QWidget *parent, QSize cellSize, QSize buttonSize, int fontPx, QString normalColor,
                   QString selectedColor, QString otherMonthColor, QSize badgeSize, int badgeFontPx, QString badgeColor,
                   QString selectedImage, QString todayImage, QDate date, int shownMonth, bool clickable,
                   bool pastSelectable)
    : QWidget(parent), m_date(date), showCourseCount(true), cellSize(cellSize), buttonSize(buttonSize), fontPx(fontPx),
      currentColor(normalColor), normalColor(normalColor), selectedColor(std::move(selectedColor)),
      otherMonthColor(std::move(otherMonthColor)), badgeSize(badgeSize), badgeFontPx(badgeFontPx),
      badgeColor(std::move(badgeColor)), selectedImage(std::move(selectedImage)), todayImage(std::move(todayImage)),
      shownMonth(shownMonth), clickable(clickable), pastSelectable(pastSelectable)
{
    build();
}

// Sets neither showCourseCount nor the badge members, which keep the values from their
// declarations.
ItemDate::ItemDate(QWidget *parent, QSize cellSize, QSize buttonSize, int fontPx, QString normalColor,
                   QString selectedColor, QString otherMonthColor, QString selectedImage, QString todayImage,
                   QDate date, int shownMonth, bool clickable, bool pastSelectable)
    : QWidget(parent), m_date(date), cellSize(cellSize), buttonSize(buttonSize), fontPx(fontPx),
      currentColor(normalColor), normalColor(normalColor), selectedColor(std::move(selectedColor)),
      otherMonthColor(std::move(otherMonthColor)), selectedImage(std::move(selectedImage)),
      todayImage(std::move(todayImage)), shownMonth(shownMonth), clickable(clickable), pastSelectable(pastSelectable)
{
    build();
}

// The sizes and texts here are only starting values: build sets the final cell size, button
// rectangle and day number, and setCourseCount the badge text.
void ItemDate::setupUi()
{
    setObjectName(QStringLiteral("ItemDate"));
    setWindowTitle(QStringLiteral("Form"));
    resize(548, 362);
    tvCourseNum = new QLabel(this);
    tvCourseNum->setObjectName(QStringLiteral("tvCourseNum"));
    tvCourseNum->setGeometry(9, 138, 72, 27);
    tvCourseNum->setAlignment(Qt::AlignCenter);
    tvCourseNum->setText(QStringLiteral("3节"));
    btnDate = new QPushButton(this);
    btnDate->setObjectName(QStringLiteral("btnDate"));
    btnDate->setGeometry(0, 0, 106, 106);
    btnDate->setFocusPolicy(Qt::NoFocus);
    btnDate->setText(QStringLiteral("1"));
    // Connects btnDate's clicked signal to on_btnDate_clicked by object name. The name must be set
    // before this call and has to change together with the slot; an extra connect would run the
    // slot twice.
    QMetaObject::connectSlotsByName(this);
}

void ItemDate::build()
{
    setupUi();
    if (!clickable)
        btnDate->setEnabled(false);
    else if (!pastSelectable && m_date < CalendarUtils::today())
        btnDate->setEnabled(false);
    // Overwriting normalColor as well makes later falls back to it in markDate and the click
    // handler keep the other month's colour.
    if (!inShownMonth()) {
        normalColor = otherMonthColor;
        currentColor = otherMonthColor;
    }
    tvCourseNum->hide();
    // resizeEvent measures against these, so they have to hold the real cell size, not the one
    // from setupUi.
    designWidth = cellSize.width();
    designHeight = cellSize.height();
    // Only the width of buttonSize counts, as the button is square. A cell 100 wide with a button
    // 60 wide puts it at x 20, and a badge 40 wide goes to x 30, y 60.
    const int side = buttonSize.width();
    btnDate->setGeometry((cellSize.width() - side) / 2, 0, side, side);
    if (showCourseCount)
        tvCourseNum->setGeometry((designWidth - badgeSize.width()) / 2, side, badgeSize.width(), badgeSize.height());
    btnDate->setText(QString::number(m_date.day()));
    childWidgets << btnDate << tvCourseNum;
    childRects << btnDate->geometry() << tvCourseNum->geometry();
    resize(cellSize);
    restyle();
}

void ItemDate::setCourseCount(int n)
{
    // Zero or a negative count hides the badge. Since build hides it too, it appears only after a
    // call with a positive count, where 3 gives "3节".
    if (!showCourseCount || n <= 0) {
        tvCourseNum->hide();
        return;
    }
    tvCourseNum->setText(QString::number(n) + QStringLiteral("节"));
    tvCourseNum->show();
}

void ItemDate::markDate(QDate selected)
{
    const QDate today = CalendarUtils::today();
    // Selection wins over today, and both need the shown month: a selected day that appears as a
    // neighbouring month's cell stays plain. An invalid date matches no real day, so only today
    // keeps a picture.
    if (m_date == selected && inShownMonth()) {
        currentColor = selectedColor;
        currentImage = selectedImage;
    } else if (m_date == today && m_date != selected && inShownMonth()) {
        currentColor = normalColor;
        currentImage = todayImage;
    } else {
        currentColor = normalColor;
        currentImage.clear();
    }
    restyle();
}

void ItemDate::on_btnDate_clicked()
{
    if (inShownMonth()) {
        currentColor = selectedColor;
        currentImage = selectedImage;
    } else {
        currentColor = normalColor;
        currentImage.clear();
    }
    restyle();
    // Emitted last, so a receiver that calls markDate on this cell has the final word on its look.
    emit signalSelectDate(m_date);
}

void ItemDate::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    CalendarScaling::apply(event->size(), QSize(designWidth, designHeight), childWidgets, childRects, xScale, yScale);
    restyle();
}

void ItemDate::restyle()
{
    // currentImage is a resource path without the leading colon, which is added here; an empty one
    // means no picture.
    const QString picture =
        currentImage.isEmpty() ? QStringLiteral("none") : QStringLiteral("url(:%1)").arg(currentImage);
    // The eight-digit colour starts with its alpha value, so 00 makes the background fully
    // transparent.
    btnDate->setStyleSheet(QStringLiteral("QPushButton{border-image:%1;background-color:#00FFFFFF;border-radius:0px;"
                                          "font-size:%2px;color:%3;}")
                               .arg(picture)
                               .arg(CalendarScaling::pixels(fontPx, yScale))
                               .arg(currentColor));
    tvCourseNum->setStyleSheet(QStringLiteral("QLabel{border-image:url(:/res/image/schedule_date_course_num_bg.png);"
                                              "background:#00FFFFFF;border-radius:0px;font-size:%1px;color:%2;}")
                                   .arg(CalendarScaling::pixels(badgeFontPx, yScale))
                                   .arg(badgeColor));
}
