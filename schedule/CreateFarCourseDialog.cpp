/*
 * Extends the shared course form with an end time, three switches, a password and a course mode,
 * and posts the result as one request that serves both creating and editing. The constructor
 * builds the widgets and fills in defaults, and setEditMode can then overwrite them from an
 * existing course. Chosen times live in the texts of the two time buttons, which submit reads back
 * together with the confirmed date. The reply handler closes the dialog, shows the error, or asks
 * about a time conflict, and a yes there runs submit again with violenceType set to 1.
 */
#include "schedule/CreateFarCourseDialog.h"

#include "core/ApiReply.h"
#include "core/CourseFarInfo.h"
#include "core/PublicUtils.h"
#include "core/UserInfo.h"
#include "core/ui/PublicDialog.h"
#include "schedule/CalendarUtils.h"
#include "schedule/CourseApi.h"
#include "schedule/CourseStyles.h"
#include "schedule/SelectCalendarPopup.h"
#include "schedule/TimeSelectWidget.h"
#include "tiles/SwitchButton.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

namespace
{
// Has to match the period strings of CourseFarInfo: a string in another layout parses to an
// invalid QDateTime, and setEditMode then keeps the time already shown.
const char *const kTimeFormat = "yyyy-MM-dd hh:mm:ss";

// A free function because its result is an argument of the base constructor, which runs before
// this class's own members are initialised.
CourseDialog::Form farForm()
{
    CourseDialog::Form f;
    f.objectName = QStringLiteral("CreateFarCourseDialog");
    f.title = QRect(40, 40, 202, 62);
    f.nameLabel = QStringLiteral("课程主题");
    f.nameLabelRect = QRect(100, 156, 161, 71);
    f.dateLabel = QStringLiteral("开课日期");
    f.dateLabelRect = QRect(100, 256, 171, 61);
    f.timeLabel = QStringLiteral("开课时间");
    f.timeLabelRect = QRect(100, 356, 181, 51);
    f.startButton = QRect(303, 350, 320, 60);
    f.startPicker = QRect(303, 420, 320, 250);
    f.createText = QStringLiteral("创建");
    return f;
}

QString switchText(bool on)
{
    return on ? QStringLiteral("开启") : QStringLiteral("关闭");
}
} // namespace

CreateFarCourseDialog::CreateFarCourseDialog(QWidget *parent, QDate date) : CourseDialog(parent, date, farForm())
{
    // Has to come first: the widget pointers are null until it has run, and nearly everything
    // below uses them.
    setupUi();
    // The dialog starts out for creating; setEditMode swaps these two buttons with the create
    // button.
    btnConfirmEditCourse->hide();
    btnDeleteCourse->hide();
    connect(timeSelectStart, &TimeSelectWidget::signalSelectTime, this, &CreateFarCourseDialog::onSelectTime);
    connect(timeSelectEnd, &TimeSelectWidget::signalSelectTime, this, &CreateFarCourseDialog::onSelectTime);
    // The three switches share one slot, which tells them apart by object name.
    for (SwitchButton *s : {switchBtnStage, switchBtnMute, switchBtnPass})
        connect(s, &SwitchButton::signalSwitchState, this, &CreateFarCourseDialog::onSwitchStateStage);
    rbTypeCourse->setChecked(true);
    edtCourseName->setMaxLength(kNameMaxLength);
    edtCoursePassword->setMaxLength(kPasswordMaxLength);
    edtCoursePassword->setPlaceholderText(QStringLiteral("可设置4位密码，设置后需输入密码进入课程"));
    // The validator matches the whole text, so a keystroke other than an ASCII letter or digit is
    // refused.
    edtCoursePassword->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[a-zA-Z0-9]+$")), edtCoursePassword));
    edtCoursePassword->setEnabled(false);

    // Only the time of day is kept: an end past midnight reads earlier than the start.
    const QDateTime now = CalendarUtils::now();
    // 2400 seconds are 40 minutes, so opening the dialog at 10:00 proposes 10:00 to 10:40.
    const QTime end = now.addSecs(kDefaultLengthSecs).time();
    timeSelectStart->setTime(now.time());
    timeSelectEnd->setTime(end);
    // Called directly because submit reads the times from the button texts, so both must be filled
    // before the user touches a picker.
    onSelectTime(timeSelectStart->objectName(), now.time().hour(), now.time().minute());
    onSelectTime(timeSelectEnd->objectName(), end.hour(), end.minute());

    for (QLabel *warning : {tvWarnCourseName, tvWarnTime, tvWarnPassword})
        warning->hide();
    selectDatePopup->setPastDatesSelectable(true);

    // Every widget created in setupUi is listed here, ahead of finishForm; a widget added there
    // belongs in this list too.
    for (QWidget *w : QList<QWidget *>{tvWarnCourseName, lbArrow, btnCourseTimeEnd, timeSelectEnd, tvWarnTime,
                                       tlTittleStage, switchBtnStage, tlSwitchStage, tlTittleMute, switchBtnMute,
                                       tlSwitchMute, tlTittlePass, switchBtnPass, tlSwitchPass, edtCoursePassword,
                                       tvWarnPassword, tlTittleType, rbTypeCourse, rbTypeMetting})
        record(w);
    finishForm();

    // The slot is called by hand after the toggle, so the text beside each switch and the state of
    // the password field are right from the start, whether or not setting a toggle emits a signal.
    switchBtnStage->setToggle(true);
    onSwitchStateStage(switchBtnStage->objectName(), true);
    onSwitchStateStage(switchBtnMute->objectName(), false);
    onSwitchStateStage(switchBtnPass->objectName(), false);

    connect(&http, &HttpHelper::signalNetworkReply, this, &CreateFarCourseDialog::onNetworkReplyResponse);
}

CreateFarCourseDialog::~CreateFarCourseDialog()
{
    // The prompt has no parent, so Qt would not delete it along with this dialog. The pointer is
    // null when no question is open, and deleting null does nothing.
    delete conflictPrompt;
}

// Creates the widgets and connects the buttons. The object names are more than labels:
// onSelectTime and onSwitchStateStage compare them to find out which widget reported, so they have
// to stay distinct and non-empty.
void CreateFarCourseDialog::setupUi()
{
    tvWarnCourseName = formLabel("tvWarnCourseName", QStringLiteral("课程主题不可为空"), QRect(310, 216, 511, 31));
    btnCourseTimeEnd = formButton("btnCourseTimeEnd", QString(), QRect(721, 350, 320, 60));
    lbArrow = formLabel("lbArrow", QString(), QRect(642, 378, 60, 2));
    // A child of the dialog itself, unlike the switches and the password field, which sit in
    // gbPage.
    timeSelectEnd = new TimeSelectWidget(this);
    timeSelectEnd->setObjectName(QStringLiteral("timeSelectEnd"));
    timeSelectEnd->setGeometry(721, 420, 320, 250);
    addDropDown(timeSelectEnd, btnCourseTimeEnd);
    // The time buttons end at y 410 (350 + 60), so this warning at 416 appears right below them.
    tvWarnTime = formLabel("tvWarnTime", QStringLiteral("结束时间不能早于开始时间"), QRect(303, 416, 511, 31));
    tlTittleStage = formLabel("tlTittleStage", QStringLiteral("成员加入课程自动上台"), QRect(100, 456, 422, 51));
    switchBtnStage = new SwitchButton(gbPage);
    switchBtnStage->setObjectName(QStringLiteral("switchBtnStage"));
    switchBtnStage->setGeometry(886, 464, 64, 34);
    tlSwitchStage = formLabel("tlSwitchStage", QString(), QRect(974, 456, 91, 61));
    tlTittleMute = formLabel("tlTittleMute", QStringLiteral("成员加入课程自动静音"), QRect(100, 550, 422, 51));
    switchBtnMute = new SwitchButton(gbPage);
    switchBtnMute->setObjectName(QStringLiteral("switchBtnMute"));
    switchBtnMute->setGeometry(886, 558, 64, 34);
    tlSwitchMute = formLabel("tlSwitchMute", QString(), QRect(974, 556, 91, 61));
    tlTittlePass = formLabel("tlTittlePass", QStringLiteral("课程密码"), QRect(100, 644, 171, 51));
    switchBtnPass = new SwitchButton(gbPage);
    switchBtnPass->setObjectName(QStringLiteral("switchBtnPass"));
    switchBtnPass->setGeometry(886, 652, 64, 34);
    tlSwitchPass = formLabel("tlSwitchPass", QString(), QRect(974, 644, 101, 61));
    edtCoursePassword = new QLineEdit(gbPage);
    edtCoursePassword->setObjectName(QStringLiteral("edtCoursePassword"));
    edtCoursePassword->setGeometry(276, 650, 581, 41);
    edtCoursePassword->setContextMenuPolicy(Qt::NoContextMenu);
    tvWarnPassword =
        formLabel("tvWarnPassword", QStringLiteral("请输入4位密码，支持数字、字母"), QRect(276, 697, 511, 31));
    tlTittleType = formLabel("tlTittleType", QStringLiteral("课程模式"), QRect(100, 756, 182, 61));
    // Both radio buttons share the parent gbPage, which makes them exclusive: checking one
    // unchecks the other.
    rbTypeCourse = new QRadioButton(QStringLiteral("课程模式"), gbPage);
    rbTypeCourse->setObjectName(QStringLiteral("rbTypeCourse"));
    rbTypeCourse->setGeometry(276, 758, 181, 40);
    rbTypeMetting = new QRadioButton(QStringLiteral("会议模式"), gbPage);
    rbTypeMetting->setObjectName(QStringLiteral("rbTypeMetting"));
    rbTypeMetting->setGeometry(486, 758, 201, 40);
    for (QRadioButton *rb : {rbTypeCourse, rbTypeMetting}) {
        rb->setCursor(Qt::PointingHandCursor);
        rb->setFocusPolicy(Qt::NoFocus);
    }

    connect(btnClose, &QPushButton::clicked, this, &CreateFarCourseDialog::on_btnClose_clicked);
    connect(btnCourseTimeStart, &QPushButton::clicked, this, &CreateFarCourseDialog::on_btnCourseTimeStart_clicked);
    connect(btnCourseTimeEnd, &QPushButton::clicked, this, &CreateFarCourseDialog::on_btnCourseTimeEnd_clicked);
    connect(btnCreateCourse, &QPushButton::clicked, this, &CreateFarCourseDialog::on_btnCreateCourse_clicked);
    connect(btnDeleteCourse, &QPushButton::clicked, this, &CreateFarCourseDialog::on_btnDeleteCourse_clicked);
    connect(btnConfirmEditCourse, &QPushButton::clicked, this,
            &CreateFarCourseDialog::on_btnConfirmEditCourse_clicked);
}

// Computed sizes are written into the strings as plain numbers, so a changed scale shows up after
// this has run again. It uses the widgets from setupUi and must not run before it.
void CreateFarCourseDialog::applyStyles()
{
    const QString label = QStringLiteral("font-size:%1px;color:#000000;background:transparent;").arg(px(34));
    for (QLabel *l : {tlTittleStage, tlSwitchStage, tlTittleMute, tlSwitchMute, tlTittlePass, tlSwitchPass,
                      tlTittleType})
        l->setStyleSheet(label);
    const QString warning = QStringLiteral("font-size:%1px;color:#FF3333;background:transparent;").arg(px(20));
    for (QLabel *l : {tvWarnCourseName, tvWarnTime, tvWarnPassword})
        l->setStyleSheet(warning);
    lbArrow->setStyleSheet(QStringLiteral("background:#666666;"));
    btnCourseTimeEnd->setStyleSheet(
        CourseStyles::inputField("QPushButton", px(30), px(2), px(10), int(24.0f * xScale)));
    edtCoursePassword->setStyleSheet(QStringLiteral("QLineEdit{font-size:%1px;color:#333333;background:transparent;"
                                                    "border:none;}")
                                         .arg(px(26)));
    // %3 appears twice and is filled by one argument, which keeps the indicator square.
    const QString radio = QStringLiteral("QRadioButton{font-size:%1px;color:#000000;spacing:%2px;background:transparent;}"
                                         "QRadioButton::indicator{width:%3px;height:%3px;}"
                                         "QRadioButton::indicator:unchecked{image:url(:/res/image/radio_off.png);}"
                                         "QRadioButton::indicator:checked{image:url(:/res/image/radio_on.png);}")
                              .arg(px(30))
                              .arg(px(18))
                              .arg(px(24));
    rbTypeCourse->setStyleSheet(radio);
    rbTypeMetting->setStyleSheet(radio);
}

// Runs both from the switches' signals and from direct calls in the constructor and setEditMode.
// It updates what depends on a switch and does not move the switch itself.
void CreateFarCourseDialog::onSwitchStateStage(QString viewId, bool state)
{
    if (viewId.isEmpty())
        return;
    if (viewId == switchBtnStage->objectName()) {
        tlSwitchStage->setText(switchText(state));
    } else if (viewId == switchBtnMute->objectName()) {
        tlSwitchMute->setText(switchText(state));
    } else if (viewId == switchBtnPass->objectName()) {
        tlSwitchPass->setText(switchText(state));
        // The typed password is kept while the switch is off.
        edtCoursePassword->setEnabled(state);
    }
}

// Writes the time to the button that belongs to the picker. That text is the value submit later
// parses, so a time set on a picker without passing through here would not be sent.
void CreateFarCourseDialog::onSelectTime(QString viewId, int hour, int minute)
{
    if (viewId.isEmpty())
        return;
    if (viewId == timeSelectStart->objectName())
        btnCourseTimeStart->setText(CourseApi::clockText(hour, minute));
    else if (viewId == timeSelectEnd->objectName())
        btnCourseTimeEnd->setText(CourseApi::clockText(hour, minute));
}

void CreateFarCourseDialog::on_btnCourseTimeStart_clicked()
{
    placePopups();
    timeSelectStart->show();
}

void CreateFarCourseDialog::on_btnCourseTimeEnd_clicked()
{
    placePopups();
    timeSelectEnd->show();
}

void CreateFarCourseDialog::on_btnCreateCourse_clicked()
{
    submit();
}

void CreateFarCourseDialog::on_btnConfirmEditCourse_clicked()
{
    submit();
}

// Checks name, times and password in that order and stops at the first failure with its warning
// shown; each check that passes hides its own warning again. It runs for the create and confirm
// buttons and once more after a yes to the conflict question, reading the form anew each time.
void CreateFarCourseDialog::submit()
{
    if (edtCourseName->text().isEmpty()) {
        tvWarnCourseName->show();
        return;
    }
    tvWarnCourseName->hide();
    // The confirmed day on the button, not a day clicked in the popup and never confirmed.
    const QDateTime start = CourseApi::startOf(date, btnCourseTimeStart->text());
    // The end uses the same date as the start, so a course cannot run past midnight.
    const QDateTime end = CourseApi::startOf(date, btnCourseTimeEnd->text());
    // Equal times are refused as well: 10:00 to 10:00 shows the warning, 10:00 to 10:01 passes.
    if (!start.isValid() || !end.isValid() || !(start < end)) {
        tvWarnTime->show();
        return;
    }
    tvWarnTime->hide();
    const bool password = switchBtnPass->isToggle();
    if (password && edtCoursePassword->text().isEmpty()) {
        tvWarnPassword->show();
        return;
    }
    tvWarnPassword->hide();
    // Raised after the last check, so a refused form never leaves the loading state up;
    // onNetworkReplyResponse takes it down.
    showLoading();

    CourseApi::PairCourseForm form;
    form.courseName = edtCourseName->text();
    form.start = start;
    form.end = end;
    form.autoOnstage = switchBtnStage->isToggle();
    form.autoSilent = switchBtnMute->isToggle();
    form.password = password;
    // The text goes along even with the switch off; the password flag above carries the switch's
    // state.
    form.coursePassword = edtCoursePassword->text();
    form.meetingMode = !rbTypeCourse->isChecked();
    // Creating and editing post to the same path, and the id tells them apart: it is empty for a
    // new course.
    form.deliverId = isEdit ? deliverId : QString();
    // Normally 0; it is 1 when the user has agreed to the time conflict.
    form.violenceType = violenceType;
    http.postApi(QLatin1String(CourseApi::kPairCourseOperatePath), CourseApi::pairCourseBody(form),
                 PublicUtils::getInstance()->getUserInfo()->getToken());
}

void CreateFarCourseDialog::onNetworkReplyResponse(QNetworkReply *mIpReply)
{
    // Requested first so that each return below is covered. The reply stays readable, since the
    // deletion waits for the event loop.
    mIpReply->deleteLater();
    if (mIpReply->error() != QNetworkReply::NoError) {
        closeLoading();
        showToast(QStringLiteral("网络异常，请检查网络设置"));
        return;
    }
    const ApiReply reply = ApiReply::parse(mIpReply->readAll());
    if (!reply.isObject()) {
        closeLoading();
        return;
    }
    // A reply to some other path leaves the loading state alone, because the course request may
    // still be running.
    if (!isReplyTo(mIpReply, CourseApi::kPairCourseOperatePath))
        return;
    closeLoading();
    // Consent covers one request: after this reply the next submit sends 0 again, and a new
    // conflict brings the question back.
    violenceType = 0;
    if (reply.isSuccess()) {
        hide();
        emit signalCreateFarSuccess(isEdit);
    } else if (reply.code() == CourseApi::kCourseConflictCode) {
        askAboutConflict();
    } else {
        showToast(reply.message());
    }
}

void CreateFarCourseDialog::askAboutConflict()
{
    // One question at a time; a second conflict reply must not overwrite the pointer to the open
    // prompt.
    if (conflictPrompt)
        return;
    // Owned through conflictPrompt alone, and freed by dropConflictPrompt or the destructor.
    conflictPrompt = new PublicDialog(nullptr);
    // Blocks input to the form while the question is open, so the user cannot alter the fields
    // that submit will read again.
    conflictPrompt->setWindowModality(Qt::ApplicationModal);
    connect(conflictPrompt, &PublicDialog::signalDialogCancel, this, [this] {
        violenceType = 0;
        dropConflictPrompt();
    });
    connect(conflictPrompt, &PublicDialog::signalDialogConfirm, this, [this] {
        // Set before submit, which copies the value into the request.
        violenceType = 1;
        submit();
        dropConflictPrompt();
    });
    conflictPrompt->showOnScreen(QStringLiteral("所选时间段与其他课程存在冲突，是否继续创建？"));
}

void CreateFarCourseDialog::dropConflictPrompt()
{
    // Deleted once its signal has returned.
    conflictPrompt->deleteLater();
    // Clearing the pointer lets a later conflict ask again and keeps the destructor from deleting
    // the prompt a second time.
    conflictPrompt = nullptr;
}

// Puts the course's values into the form the constructor has prepared. With a null info the
// buttons and position still change, but the fields keep their contents.
void CreateFarCourseDialog::setEditMode(bool edit, CourseFarInfo *info, int pos)
{
    isEdit = edit;
    btnConfirmEditCourse->show();
    btnDeleteCourse->show();
    btnCreateCourse->hide();
    position = pos;
    if (!info)
        return;
    // Sent as the id by submit and passed on by the delete signal.
    deliverId = info->getDeliverId();
    edtCourseName->setText(info->getCourseSectionName());
    const QDateTime start = QDateTime::fromString(info->getPeriodStime(), QLatin1String(kTimeFormat));
    const QDateTime end = QDateTime::fromString(info->getPeriodEtime(), QLatin1String(kTimeFormat));
    if (start.isValid()) {
        // The course's own day becomes the confirmed date, since that is what a submit sends.
        writeDate(start.date());
        selectDatePopup->setSelectedDate(start.date());
        timeSelectStart->setTime(start.time());
        // The picker and the button are set separately: setTime is for the picker, this call for
        // the text that submit reads.
        onSelectTime(timeSelectStart->objectName(), start.time().hour(), start.time().minute());
    }
    if (end.isValid()) {
        timeSelectEnd->setTime(end.time());
        onSelectTime(timeSelectEnd->objectName(), end.time().hour(), end.time().minute());
    }
    // Pairs each switch with its flag; a flag other than 0 turns the switch on.
    const QList<QPair<SwitchButton *, int>> flags{{switchBtnStage, info->getAutoOnstageFlag()},
                                                  {switchBtnMute, info->getAutoSilentFlag()},
                                                  {switchBtnPass, info->getPasswordFlag()}};
    for (const auto &f : flags) {
        f.first->setToggle(f.second != 0);
        onSwitchStateStage(f.first->objectName(), f.second != 0);
    }
    // Comes after the loop, whose last round enables or disables this field by the password flag;
    // a stored password makes it editable in either case.
    if (!info->getCoursePassword().isEmpty()) {
        edtCoursePassword->setEnabled(true);
        edtCoursePassword->setText(info->getCoursePassword());
    }
    // Type 1 is the course mode and 2 the meeting mode; another value keeps the current choice.
    if (info->getCourseType() == 1)
        rbTypeCourse->setChecked(true);
    else if (info->getCourseType() == 2)
        rbTypeMetting->setChecked(true);
}

void CreateFarCourseDialog::on_btnDeleteCourse_clicked()
{
    // Nothing is posted or hidden here; the receiver of the signal acts on it. The type is 1 where
    // the regular course dialog passes 0.
    emit signalDeleteFarCourse(deliverId, 1, position);
}

void CreateFarCourseDialog::on_btnClose_clicked()
{
    hide();
    emit signalCloseCreateFar();
}
