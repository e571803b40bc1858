/*
 * Declares the form behind one regular course, used both to create it and, after setEditMode, to
 * edit it. What the user picks is held in plain members (class ids, open-time index, file path,
 * file id) that the const getters expose, while the outcome leaves through signals. Cells, popup,
 * upload and network replies report back through the public slots. The two protected overrides are
 * the points where CourseDialog's shared behaviour is extended.
 */
#pragma once

#include "schedule/CourseDialog.h"

#include <QJsonObject>
#include <QStringList>

class CourseNormalInfo;
class ItemCLassRoom;
class PopupSelectOpenFileTime;
class QListWidget;
class UploadTask;

// Creates or edits a regular course: name, date, start, the teacher's classes, one courseware
// file and how long before the start it opens. A newly chosen file is uploaded first; the course
// then goes to the cloud with the file's id.
class CreateNormalCourseDialog final : public CourseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateNormalCourseDialog)
public:
    // openTimeIndex itself starts at 0, so this default counts only once it has been assigned.
    static constexpr int kDefaultOpenTimeIndex = 2;
    // Qt's name filter form: the text in front is shown to the user, and the patterns in
    // parentheses are separated by spaces.
    static constexpr const char *kCoursewareFileFilter =
        "文件(*.png *.jpg *.mp4 *.mov *.m4v *.mp3 *.wav *.aac *.txt *.doc *.docx *.xlsx *.ppt *.pptx *.pdf)";

    CreateNormalCourseDialog(QWidget *parent, QDate date);
    ~CreateNormalCourseDialog() override;

    // Switches to editing the course; nothing happens for a null course. The caller keeps it.
    void setEditMode(bool isEdit, CourseNormalInfo *info, int position);

    QStringList selectedClasses() const { return selectedClassIds; }
    QList<ItemCLassRoom *> classCells() const;
    QString chosenFile() const { return localFilePath; }
    QString attachedFileId() const { return fileId; }
    int openTimeChoice() const { return openTimeIndex; }

Q_SIGNALS:
    void signalCloseCreateNormal();
    void createNormalSuccess();
    void signalEditNormalSuccess();
    // Carries the same three arguments as ItemCourse::signalDeleteCourse, where type 0 stands for
    // a regular course.
    void signalDeleteNormalCourse(QString courseId, int type, int position);
    void signalDeleteNormalSuccess(int position);

public Q_SLOTS:
    void onSelectTime(QString viewId, int hour, int minute);
    void onNetworkReplyResponse(QNetworkReply *mIpReply);
    void on_btnClose_clicked();
    void on_btnCourseTimeStart_clicked();
    void on_btnSelectFile_clicked();
    void on_btnCreateCourse_clicked();
    // Takes the arguments of ItemCLassRoom::signalSelectClassroom. That signal also fires when
    // setSelected changes nothing, so the same id can arrive twice in a row with isSelected true.
    void onSelectClassroom(QString classroomId, QString classroomName, bool isSelected);
    void onSelectOpenFileTime(QString data, int index);
    void on_btnSelectOpenTime_clicked();
    void on_btnSelectOpenTimeArrow_clicked();
    void on_btnHidePopup_clicked();
    void on_btnDeleteFile_clicked();
    void onUploadFileSuccess(QJsonObject resultObj);
    void onUploadFileError();
    void on_btnConfirmEditCourse_clicked();
    void on_btnDeleteCourse_clicked();
    void on_edtCourseName_textChanged(QString text);

protected:
    void applyStyles() override;
    void afterDateConfirmed() override;

private:
    void setupUi();
    void submit();
    void submitCourse();
    void showFileName(const QString &name);
    void updateOpenTimeLabel(const QString &startText);
    void updateSubmitButtons();
    void fillClasses(const QJsonArray &classes);

    // The widget pointers start null and must not be used before they are assigned.
    QPushButton *btnHidePopup = nullptr;
    PopupSelectOpenFileTime *popupOpenFileTime = nullptr;
    QLabel *tlCourseName_2 = nullptr;
    QLabel *tlDate_2 = nullptr;
    QLabel *tlBeginTime_2 = nullptr;
    QLabel *tlClass_2 = nullptr;
    QLabel *tlClass = nullptr;
    QListWidget *listViewClassroom = nullptr;
    QLabel *tlAboutFile = nullptr;
    QPushButton *btnSelectFile = nullptr;
    QLabel *tvFileName = nullptr;
    QPushButton *btnDeleteFile = nullptr;
    QLabel *openFIleTime = nullptr;
    QLabel *tlOpenFileTime = nullptr;
    QPushButton *btnSelectOpenTime = nullptr;
    QPushButton *btnSelectOpenTimeArrow = nullptr;

    QStringList selectedClassIds;
    int openTimeIndex = 0;
    // The path names the file on this machine, while fileId is what the course sent to the cloud
    // refers to.
    QString localFilePath;
    QString fileId;
    UploadTask *uploadTask = nullptr;
    QStringList editClassIds;
    QString courseId;
    QString courseName;
};
