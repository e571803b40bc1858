/*
 * Shows a class as one button whose colours swap with the selected state. A click and setSelected
 * end the same way: store the state, restyle, then emit, so a receiver finds the cell already up
 * to date. Resizing scales the rectangle recorded in the constructor and styles again.
 */
#include "schedule/ItemCLassRoom.h"

#include "schedule/CalendarScaling.h"

#include <QPushButton>
#include <QResizeEvent>

// The parameters are moved into members of the same name. In the body the bare name means the
// emptied parameter, which is why the button text reads this->classroomName.
ItemCLassRoom::ItemCLassRoom(QWidget *parent, QString classroomId, QString classroomName)
    : QWidget(parent), classroomName(std::move(classroomName)), classroomId(std::move(classroomId))
{
    setObjectName(QStringLiteral("ItemCLassRoom"));
    resize(DesignSize);
    btnClass = new QPushButton(this);
    btnClass->setObjectName(QStringLiteral("btnClass"));
    btnClass->setGeometry(10, 10, 160, 60);
    btnClass->setCursor(Qt::PointingHandCursor);
    btnClass->setFocusPolicy(Qt::NoFocus);
    // QPushButton would read "&" as a shortcut mark; a class name is shown as it is.
    btnClass->setText(QString(this->classroomName).replace(QLatin1Char('&'), QStringLiteral("&&")));
    connect(btnClass, &QPushButton::clicked, this, &ItemCLassRoom::on_btnClass_clicked);
    childWidgets << btnClass;
    childRects << btnClass->geometry();
    restyle();
}

// A slot connected to the signal must not call setSelected on the same cell: it emits even without
// a change, so the two would call each other endlessly.
void ItemCLassRoom::setSelected(bool on)
{
    isSelect = on;
    restyle();
    emit signalSelectClassroom(classroomId, classroomName, isSelect);
}

void ItemCLassRoom::on_btnClass_clicked()
{
    isSelect = !isSelect;
    restyle();
    emit signalSelectClassroom(classroomId, classroomName, isSelect);
}

void ItemCLassRoom::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    CalendarScaling::apply(event->size(), DesignSize, childWidgets, childRects, xScale, yScale);
    restyle();
}

void ItemCLassRoom::restyle()
{
    // qMax keeps the border at least one pixel wide when a small scale would round it away.
    btnClass->setStyleSheet(QStringLiteral("QPushButton{font-size:%1px;color:%2;background:%3;"
                                           "border:%4px solid #DE6F6F;border-radius:%5px;}")
                                .arg(CalendarScaling::pixels(26, yScale))
                                .arg(isSelect ? QStringLiteral("#FFFFFF") : QStringLiteral("#DE6F6F"))
                                .arg(isSelect ? QStringLiteral("#DE6F6F") : QStringLiteral("#FFFFFF"))
                                .arg(qMax(1, CalendarScaling::pixels(3, xScale)))
                                .arg(CalendarScaling::pixels(10, xScale)));
}
