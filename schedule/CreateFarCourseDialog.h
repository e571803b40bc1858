#pragma once

#include "schedule/CourseDialog.h"

class CourseFarInfo;
class PublicDialog;
class QRadioButton;
class SwitchButton;

// Creates or edits an interactive course: name, date, start and end, the three switches (members
// on stage, muted, a course password) and the mode. A time the cloud finds taken (2005) asks
// whether to create anyway and then sends the same request again with violenceType 1.
class CreateFarCourseDialog final : public CourseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateFarCourseDialog)
public:
    static constexpr int kDefaultLengthSecs = 2400;
    static constexpr int kNameMaxLength = 25;
    static constexpr int kPasswordMaxLength = 4;

    CreateFarCourseDialog(QWidget *parent, QDate date);
    ~CreateFarCourseDialog() override;

    // Switches to editing the course; the dialog copies what it needs.
    void setEditMode(bool isEdit, CourseFarInfo *info, int position);

    QString editedDeliverId() const { return deliverId; }
    int currentViolenceType() const { return violenceType; }
    PublicDialog *conflictQuestion() const { return conflictPrompt; }

Q_SIGNALS:
    void signalCloseCreateFar();
    void signalCreateFarSuccess(bool isEdit);
    void signalDeleteFarCourse(QString courseId, int type, int position);

public Q_SLOTS:
    void onSwitchStateStage(QString viewId, bool state);
    void onSelectTime(QString viewId, int hour, int minute);
    void onNetworkReplyResponse(QNetworkReply *mIpReply);
    void on_btnClose_clicked();
    void on_btnCourseTimeStart_clicked();
    void on_btnCourseTimeEnd_clicked();
    void on_btnCreateCourse_clicked();
    void on_btnDeleteCourse_clicked();
    void on_btnConfirmEditCourse_clicked();

protected:
    void applyStyles() override;

private:
    void setupUi();
    void submit();
    void askAboutConflict();
    void dropConflictPrompt();

    QLabel *tvWarnCourseName = nullptr;
    QLabel *lbArrow = nullptr;
    QPushButton *btnCourseTimeEnd = nullptr;
    TimeSelectWidget *timeSelectEnd = nullptr;
    QLabel *tvWarnTime = nullptr;
    QLabel *tlTittleStage = nullptr;
    SwitchButton *switchBtnStage = nullptr;
    QLabel *tlSwitchStage = nullptr;
    QLabel *tlTittleMute = nullptr;
    SwitchButton *switchBtnMute = nullptr;
    QLabel *tlSwitchMute = nullptr;
    QLabel *tlTittlePass = nullptr;
    SwitchButton *switchBtnPass = nullptr;
    QLabel *tlSwitchPass = nullptr;
    QLineEdit *edtCoursePassword = nullptr;
    QLabel *tvWarnPassword = nullptr;
    QLabel *tlTittleType = nullptr;
    QRadioButton *rbTypeCourse = nullptr;
    QRadioButton *rbTypeMetting = nullptr;

    QString deliverId;
    int violenceType = 0;
    PublicDialog *conflictPrompt = nullptr;
};
