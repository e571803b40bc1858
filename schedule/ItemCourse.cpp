/*
 * Builds one row of the schedule and turns its clicks into signals that carry the course record
 * and the row's position. m_kind decides which of the three record pointers counts: courseId and
 * the click handlers look only at the matching one, so the owner has to use the setter that fits
 * the kind. Dragging goes through the row's own event filter, which slides gbInfo sideways over
 * btnDelete. Resizing scales the rectangles recorded in the constructor and then derives fonts and
 * corners again.
 */
#include "schedule/ItemCourse.h"

#include "core/CourseFarInfo.h"
#include "core/CourseLiveInfo.h"
#include "core/CourseNormalInfo.h"
#include "schedule/CalendarScaling.h"
#include "schedule/CalendarUtils.h"
#include "schedule/CourseStyles.h"
#include "schedule/FormParts.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace
{
// Used in both directions: it prints a regular course's start and parses an interactive course's
// end. An end text of another shape parses as invalid, and the row then never counts as ended.
const char *const kTimeFormat = "yyyy-MM-dd hh:mm:ss";

QLabel *textLabel(QWidget *parent, const char *name, const QRect &geometry)
{
    QLabel *l = FormParts::label(parent, name, QString(), geometry);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Names come from the cloud: never read as markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

using FormParts::button;
} // namespace

ItemCourse::ItemCourse(QWidget *parent, int kind, int position) : QWidget(parent), m_kind(kind), m_position(position)
{
    setupUi();
    // Only a regular course gets this text; the other kinds keep the one from setupUi.
    if (m_kind == 0)
        btnClassOn->setText(QStringLiteral("打开课件"));
    // childRects is filled in the same order, so both lists match index by index, and it holds
    // unscaled design values. A new child has to be added here to take part in scaling.
    childWidgets = {gbBackground, btnDelete, gbInfo, tlCourseName, tlCourseNum, tlClassSubject, tlTime, btnEdit,
                    btnClassOn};
    for (QWidget *w : childWidgets)
        childRects << w->geometry();
    // The row filters its own events. Presses that the labels and group boxes leave unaccepted
    // travel up to it, while an enabled button keeps a left press for itself.
    installEventFilter(this);
    restyle();
}

ItemCourse::~ItemCourse()
{
    // Deleting null does nothing, so unset records need no test. Pointers handed out by the
    // getters or signals end here too. Deleting needs the full record types, hence the core
    // includes above.
    delete farCourse_;
    delete normalCourse_;
    delete liveCourse_;
}

void ItemCourse::setupUi()
{
    setObjectName(QStringLiteral("ItemCourse"));
    setWindowTitle(QStringLiteral("Form"));
    resize(DesignSize);
    gbBackground = new QGroupBox(this);
    gbBackground->setObjectName(QStringLiteral("gbBackground"));
    gbBackground->setGeometry(0, 15, 1210, 200);
    // Created before gbInfo because later siblings lie on top: the card covers this button until
    // it is dragged aside. Its width of 200 equals kDeleteWidth, so a fully opened card uncovers
    // exactly the button.
    btnDelete = button(gbBackground, "btnDelete", QStringLiteral("删除"), QRect(1010, 0, 200, 200));
    gbInfo = new QGroupBox(gbBackground);
    gbInfo->setObjectName(QStringLiteral("gbInfo"));
    gbInfo->setGeometry(0, 0, 1210, 200);
    tlCourseName = textLabel(gbInfo, "tlCourseName", QRect(25, 20, 561, 51));
    // Ends at the start button's right edge and grows to the left: a long course number is not cut.
    tlCourseNum = textLabel(gbInfo, "tlCourseNum", QRect(786, 24, 404, 41));
    tlCourseNum->setAlignment(Qt::AlignRight | Qt::AlignTop);
    tlClassSubject = textLabel(gbInfo, "tlClassSubject", QRect(25, 98, 331, 41));
    tlTime = textLabel(gbInfo, "tlTime", QRect(25, 145, 521, 41));
    btnEdit = button(gbInfo, "btnEdit", QStringLiteral("编辑"), QRect(850, 110, 160, 60));
    btnClassOn = button(gbInfo, "btnClassOn", QStringLiteral("上课"), QRect(1030, 110, 160, 60));
    connect(btnDelete, &QPushButton::clicked, this, &ItemCourse::on_btnDelete_clicked);
    connect(btnEdit, &QPushButton::clicked, this, &ItemCourse::on_btnEdit_clicked);
    connect(btnClassOn, &QPushButton::clicked, this, &ItemCourse::on_btnClassOn_clicked);
}

void ItemCourse::setNormalCourse(CourseNormalInfo *info)
{
    // Null leaves the current record in place. Passing the same pointer again must also stop here,
    // otherwise the delete below would free the record that the labels are about to read. The
    // other two setters keep the same rule.
    if (!info || info == normalCourse_)
        return;
    delete normalCourse_;
    normalCourse_ = info;
    tlCourseName->setText(info->getCourseName());
    tlClassSubject->setText(info->getClassNames().join(QStringLiteral("、")));
    tlTime->setText(info->getStartTime().toString(QLatin1String(kTimeFormat)));
    tlCourseNum->clear();
}

void ItemCourse::setFarCourse(CourseFarInfo *info)
{
    if (!info || info == farCourse_)
        return;
    delete farCourse_;
    farCourse_ = info;
    tlCourseName->setText(info->getCourseSectionName());
    tlClassSubject->setText(QStringLiteral("时长：") + info->getLengthString());
    tlTime->setText(info->getPeriodStime());
    tlCourseNum->setText(QStringLiteral("课程号：") + info->getCourseNumber());
    // A course whose getIsCreator is 0 can be started from this row but not edited.
    if (info->getIsCreator() == 0)
        btnEdit->hide();
    // Comes after farCourse_ is stored, because the check reads the end from there.
    refreshTimeState();
}

void ItemCourse::setLiveCourse(CourseLiveInfo *info)
{
    if (!info || info == liveCourse_)
        return;
    delete liveCourse_;
    liveCourse_ = info;
    tlCourseName->setText(info->getLiveName());
    tlClassSubject->setText(info->getGradeName() + QLatin1Char(' ') + info->getSubjectName());
    const QDateTime start = info->getStartTime();
    const QDateTime end = info->getEndTime();
    // The end's date is left out when it equals the start's: 09:00 to 10:30 on one day ends in
    // "09:00-10:30", while 23:30 to 00:30 shows the next day's date before 00:30.
    const QString endText = end.date() == start.date() ? end.toString(QStringLiteral("hh:mm"))
                                                       : end.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    tlTime->setText(start.toString(QStringLiteral("yyyy-MM-dd hh:mm")) + QLatin1Char('-') + endText);
    tlCourseNum->clear();
    refreshTimeState();
}

void ItemCourse::setStartButtonEnabled(bool on)
{
    btnClassOn->setEnabled(on);
}

void ItemCourse::refreshTimeState()
{
    // Stays invalid for a regular course, for a missing record and for an end that cannot be
    // parsed; in these cases the row keeps its start button. An end equal to the current time is
    // not over yet.
    QDateTime end;
    if (m_kind == 1 && farCourse_)
        end = QDateTime::fromString(farCourse_->getPeriodEtime(), QLatin1String(kTimeFormat));
    else if (m_kind == 2 && liveCourse_)
        end = liveCourse_->getEndTime();
    if (end.isValid() && end < CalendarUtils::now())
        scheduleEndedLayout();
}

void ItemCourse::scheduleEndedLayout()
{
    // Passing this as context drops the call if the row is deleted first. The position is read
    // when the timer fires, so it is the scaled one, and a second run gives the same result. In
    // design units the edit button goes from x 850 to 1030.
    QTimer::singleShot(kEndedStepMs, this, [this] {
        btnEdit->move(btnClassOn->x(), btnEdit->y());
        btnClassOn->hide();
    });
}

// Returns an empty string when the record for m_kind is missing or the kind is not 0, 1 or 2.
QString ItemCourse::courseId() const
{
    switch (m_kind) {
    case 0:
        return normalCourse_ ? normalCourse_->getId() : QString();
    case 1:
        return farCourse_ ? farCourse_->getDeliverId() : QString();
    case 2:
        return liveCourse_ ? liveCourse_->getLiveId() : QString();
    default:
        return QString();
    }
}

// The row still owns the record it sends. A receiver must not delete it, nor keep the pointer
// beyond the row's life or the next setter call.
void ItemCourse::on_btnClassOn_clicked()
{
    if (m_kind == 0 && normalCourse_)
        emit signalCourseOnNormal(normalCourse_, m_position);
    else if (m_kind == 1 && farCourse_)
        emit signalCourseOnFar(farCourse_, m_position);
    else if (m_kind == 2 && liveCourse_)
        emit signalCourseOnLive(liveCourse_, m_position);
}

void ItemCourse::on_btnEdit_clicked()
{
    if (m_kind == 0 && normalCourse_)
        emit signalEditCourseNormal(normalCourse_, m_position);
    else if (m_kind == 1 && farCourse_)
        emit signalEditCourseFar(farCourse_, m_position);
    else if (m_kind == 2 && liveCourse_)
        emit signalEditCourseLive(liveCourse_, m_position);
}

void ItemCourse::on_btnDelete_clicked()
{
    // Without a matching record nothing is sent. The row does not remove itself; that is left to
    // whoever receives the signal.
    const bool set = (m_kind == 0 && normalCourse_) || (m_kind == 1 && farCourse_) || (m_kind == 2 && liveCourse_);
    if (set)
        emit signalDeleteCourse(courseId(), m_kind, m_position);
}

int ItemCourse::stripX(int globalX) const
{
    // With the row at x 0 in its parent, a press at global x 500 on a closed card stores 500, and
    // moving to 420 gives -80 as the card's new x.
    return globalX - pressOffset.x();
}

bool ItemCourse::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != this)
        return false;
    // The card's leftmost x: -200 at scale 1, -100 at scale 0.5.
    const int open = -int(float(kDeleteWidth) * xScale);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton) {
            pressed = true;
            // Taking off the card's current position lets a drag continue from where the card
            // stands, so an opened card does not jump when it is pressed.
            pressOffset = e->globalPos() - pos() - gbInfo->pos();
        }
        return true;
    }
    case QEvent::MouseMove: {
        if (!pressed)
            return true;
        const int d = stripX(static_cast<QMouseEvent *>(event)->globalPos().x());
        // Keeps the card between fully open and closed. At scale 1, -260 becomes -200, -80 stays
        // and 30 becomes 0.
        gbInfo->move(d < open ? open : (d <= 0 ? d : 0), 0);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            return true;
        pressed = false;
        const int d = stripX(e->globalPos().x());
        // On release the card snaps to one of its two ends. At scale 1, -80 is beyond -50 and
        // opens to -200, while -50 or -30 goes back to 0. An open card therefore has to be dragged
        // at least 150 to the right to close.
        gbInfo->move(d < -int(float(kOpenThreshold) * xScale) ? open : 0, 0);
        return true;
    }
    default:
        return false;
    }
}

void ItemCourse::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    CalendarScaling::apply(event->size(), DesignSize, childWidgets, childRects, xScale, yScale);
    // Has to follow the scaling, since the sizes in restyle depend on yScale.
    restyle();
}

void ItemCourse::restyle()
{
    const auto px = [this](int n) { return CalendarScaling::pixels(n, yScale); };
    // Naming the object in the selector keeps the rule to this box; a plain QGroupBox rule would
    // also reach gbInfo inside it.
    gbBackground->setStyleSheet(
        QStringLiteral("QGroupBox#gbBackground{background:#FFFFFF;border:none;border-radius:%1px;}").arg(px(16)));
    gbInfo->setStyleSheet(
        QStringLiteral("QGroupBox#gbInfo{background:#FFFFFF;border:none;border-radius:%1px;}").arg(px(16)));
    // One arg call fills both places marked %2. Only the right corners are rounded, because this
    // button forms the right end of the row.
    btnDelete->setStyleSheet(QStringLiteral("QPushButton{font-size:%1px;color:#FFFFFF;background:#DE6F6F;border:none;"
                                            "border-top-right-radius:%2px;border-bottom-right-radius:%2px;}"
                                            "QPushButton:hover,QPushButton:pressed{background:#BA5757;}"
                                            "QPushButton:disabled{background:#CCCCCC;}")
                                 .arg(px(40))
                                 .arg(px(16)));
    const auto label = [](int fontPx, const char *color) {
        return QStringLiteral("QLabel{font-size:%1px;color:%2;background:transparent;}")
            .arg(fontPx)
            .arg(QLatin1String(color));
    };
    tlCourseName->setStyleSheet(label(px(40), "#333333"));
    tlCourseNum->setStyleSheet(label(px(30), "#333333"));
    tlClassSubject->setStyleSheet(label(px(30), "#666666"));
    tlTime->setStyleSheet(label(px(26), "#666666"));
    btnEdit->setStyleSheet(CourseStyles::outlineButton(px(28), px(2), px(10)));
    btnClassOn->setStyleSheet(CourseStyles::fillButton(px(28), px(10)));
}
