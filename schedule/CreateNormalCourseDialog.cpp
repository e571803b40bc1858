/*
 * Extends the shared course form with a class list, a courseware file and the time at which that
 * file opens, and creates or edits a regular course. The constructor fills in defaults and
 * requests the classes, whose reply may arrive before or after setEditMode, so both places tick
 * the course's classes. Submitting takes up to two steps: a newly picked file is uploaded first,
 * and the id it returns goes into the course request. One reply handler serves the class list, add
 * and modify requests and tells them apart by path.
 */
#include "schedule/CreateNormalCourseDialog.h"

#include "cloud/UploadTask.h"
#include "core/ApiReply.h"
#include "core/CourseNormalInfo.h"
#include "core/PublicUtils.h"
#include "core/SystemUtils.h"
#include "core/UserInfo.h"
#include "schedule/CalendarUtils.h"
#include "schedule/CourseApi.h"
#include "schedule/CourseStyles.h"
#include "schedule/ItemCLassRoom.h"
#include "schedule/PopupSelectOpenFileTime.h"
#include "schedule/SelectCalendarPopup.h"
#include "schedule/TimeSelectWidget.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkReply>
#include <QPushButton>
#include <QScroller>

namespace
{
// A class list longer than any teacher's is cut here rather than filling the dialog without end.
constexpr int kMaxClasses = 1000;
// Design width, scaled in showFileName. With the gap of 21 and the delete icon of 22 it makes 740,
// the width of the select button whose place the name takes.
constexpr int kFileNameMaxWidth = 697;

// There is no end time here, so the start button and its picker take the full 740 of the field
// column.
CourseDialog::Form normalForm()
{
    CourseDialog::Form f;
    f.objectName = QStringLiteral("CreateNormalCourseDialog");
    f.title = QRect(40, 40, 211, 51);
    f.nameLabel = QStringLiteral("课程名称");
    f.nameLabelRect = QRect(100, 156, 171, 51);
    f.dateLabel = QStringLiteral("日期");
    f.dateLabelRect = QRect(100, 256, 151, 51);
    f.timeLabel = QStringLiteral("时间");
    f.timeLabelRect = QRect(100, 356, 171, 51);
    f.startButton = QRect(303, 350, 740, 60);
    f.startPicker = QRect(303, 420, 740, 186);
    f.createText = QStringLiteral("确定");
    return f;
}

QString arrowStyle(bool open)
{
    return QStringLiteral("QPushButton{border-image:url(:/res/image/%1);background:transparent;border:none;}")
        .arg(open ? QStringLiteral("arrow_up.png") : QStringLiteral("arrow_down.png"));
}
} // namespace

CreateNormalCourseDialog::CreateNormalCourseDialog(QWidget *parent, QDate date)
    : CourseDialog(parent, date, normalForm())
{
    setupUi();
    btnConfirmEditCourse->hide();
    btnDeleteCourse->hide();
    tvFileName->hide();
    btnDeleteFile->hide();
    btnSelectFile->show();
    localFilePath.clear();
    fileId.clear();
    // Reuses the click slot to start with the open-time list and its catcher hidden and the arrow
    // pointing down.
    on_btnHidePopup_clicked();

    listViewClassroom->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listViewClassroom->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The item view keeps no selection of its own; each cell holds its tick and reports it through
    // onSelectClassroom.
    listViewClassroom->setSelectionMode(QAbstractItemView::NoSelection);
    // Icon mode with Adjust lays the cells out in rows and wraps them again when the list changes
    // its width; Static keeps them from being dragged about.
    listViewClassroom->setViewMode(QListView::IconMode);
    listViewClassroom->setMovement(QListView::Static);
    listViewClassroom->setResizeMode(QListView::Adjust);
    listViewClassroom->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With both scroll bars switched off, holding the left button and dragging scrolls the list.
    QScroller::grabGesture(listViewClassroom, QScroller::LeftMouseButtonGesture);

    connect(timeSelectStart, &TimeSelectWidget::signalSelectTime, this, &CreateNormalCourseDialog::onSelectTime);
    const QTime now = CalendarUtils::now().time();
    timeSelectStart->setTime(now);
    onSelectTime(timeSelectStart->objectName(), now.hour(), now.minute());
    // Connected before the default item is chosen below, so that a signal from that choice would
    // already reach the slot.
    connect(popupOpenFileTime, &PopupSelectOpenFileTime::signalSelectOpenFileTime, this,
            &CreateNormalCourseDialog::onSelectOpenFileTime);
    // The star for the class row stays hidden: submit does not require a class.
    tlClass_2->hide();

    // Every widget created in setupUi is listed here, ahead of finishForm; a widget added there
    // belongs in this list too.
    for (QWidget *w : QList<QWidget *>{btnHidePopup, popupOpenFileTime, tlCourseName_2, tlDate_2, tlBeginTime_2,
                                       tlClass_2, tlClass, listViewClassroom, tlAboutFile, btnSelectFile, tvFileName,
                                       btnDeleteFile, openFIleTime, tlOpenFileTime, btnSelectOpenTime,
                                       btnSelectOpenTimeArrow})
        record(w);
    popupOpenFileTime->onSelectOpenFileTimeItem(kDefaultOpenTimeIndex);
    finishForm();

    connect(&http, &HttpHelper::signalNetworkReply, this, &CreateNormalCourseDialog::onNetworkReplyResponse);
    // The answer comes after the constructor has returned, so the class list is still empty when a
    // caller goes straight on to setEditMode.
    http.postApi(QLatin1String(CourseApi::kClassListPath), QJsonObject(),
                 PublicUtils::getInstance()->getUserInfo()->getToken());

    // Month, day, hour and minute follow the prefix: on 5 March at 14:07 the name ends in
    // 03051407. setEditMode replaces it with the course's own name.
    edtCourseName->setText(QStringLiteral("常规课程") + CalendarUtils::now().toString(QStringLiteral("MMddhhmm")));
    updateSubmitButtons();
}

CreateNormalCourseDialog::~CreateNormalCourseDialog()
{
    // Created without a parent, so it has to be deleted here; it is still null if no file was ever
    // uploaded.
    delete uploadTask;
}

void CreateNormalCourseDialog::setupUi()
{
    btnHidePopup = new QPushButton(gbBackground);
    btnHidePopup->setObjectName(QStringLiteral("btnHidePopup"));
    // A transparent button over the whole background: a click beside the open-time list lands on
    // it and closes the list.
    btnHidePopup->setGeometry(0, 0, 3840, 2160);
    btnHidePopup->setFocusPolicy(Qt::NoFocus);
    popupOpenFileTime = new PopupSelectOpenFileTime(gbBackground);
    popupOpenFileTime->setObjectName(QStringLiteral("popupOpenFileTime"));
    popupOpenFileTime->setGeometry(2062, 1340, 311, 234);

    // The addresses of the members are listed, so the loop below can create each label and store
    // it in its member.
    const QList<QPair<QLabel **, const char *>> stars{{&tlCourseName_2, "tlCourseName_2"},
                                                      {&tlDate_2, "tlDate_2"},
                                                      {&tlBeginTime_2, "tlBeginTime_2"},
                                                      {&tlClass_2, "tlClass_2"}};
    // The rows lie 100 apart, which puts the stars at y 160, 260, 360 and 460, beside the row
    // labels at 156 to 456.
    for (int i = 0; i < stars.size(); ++i) {
        *stars.at(i).first = formLabel(stars.at(i).second, QStringLiteral("*"), QRect(78, 160 + 100 * i, 28, 43));
        (*stars.at(i).first)->setAlignment(Qt::AlignCenter);
    }
    tlClass = formLabel("tlClass", QStringLiteral("班级"), QRect(100, 456, 141, 51));
    listViewClassroom = new QListWidget(gbPage);
    listViewClassroom->setObjectName(QStringLiteral("listViewClassroom"));
    listViewClassroom->setGeometry(303, 450, 740, 160);
    listViewClassroom->setFocusPolicy(Qt::NoFocus);
    tlAboutFile = formLabel("tlAboutFile", QStringLiteral("关联课件"), QRect(100, 664, 171, 51));
    btnSelectFile = formButton("btnSelectFile", QStringLiteral("选择课件"), QRect(303, 650, 740, 60));
    tvFileName = formLabel("tvFileName", QString(), QRect(303, 660, 61, 50));
    // A file name may contain characters that look like markup; plain text shows them as they are.
    tvFileName->setTextFormat(Qt::PlainText);
    btnDeleteFile = formButton("btnDeleteFile", QString(), QRect(444, 670, 22, 22));
    openFIleTime = formLabel("openFIleTime", QStringLiteral("课件自动打开时间"), QRect(100, 756, 321, 61));
    tlOpenFileTime = formLabel("tlOpenFileTime", QString(), QRect(422, 750, 280, 60));
    btnSelectOpenTime = formButton("btnSelectOpenTime", QString(), QRect(752, 750, 291, 60));
    btnSelectOpenTimeArrow = formButton("btnSelectOpenTimeArrow", QString(), QRect(995, 772, 28, 15));
    // The open-time list and its catcher lie above the page.
    btnHidePopup->raise();
    // Raised after the catcher and so above it; in the other order the catcher would take the
    // clicks meant for the list.
    popupOpenFileTime->raise();

    connect(btnClose, &QPushButton::clicked, this, &CreateNormalCourseDialog::on_btnClose_clicked);
    connect(btnCourseTimeStart, &QPushButton::clicked, this, &CreateNormalCourseDialog::on_btnCourseTimeStart_clicked);
    connect(btnSelectFile, &QPushButton::clicked, this, &CreateNormalCourseDialog::on_btnSelectFile_clicked);
    connect(btnCreateCourse, &QPushButton::clicked, this, &CreateNormalCourseDialog::on_btnCreateCourse_clicked);
    connect(btnSelectOpenTime, &QPushButton::clicked, this, &CreateNormalCourseDialog::on_btnSelectOpenTime_clicked);
    connect(btnSelectOpenTimeArrow, &QPushButton::clicked, this,
            &CreateNormalCourseDialog::on_btnSelectOpenTimeArrow_clicked);
    connect(btnHidePopup, &QPushButton::clicked, this, &CreateNormalCourseDialog::on_btnHidePopup_clicked);
    connect(btnDeleteFile, &QPushButton::clicked, this, &CreateNormalCourseDialog::on_btnDeleteFile_clicked);
    connect(btnConfirmEditCourse, &QPushButton::clicked, this,
            &CreateNormalCourseDialog::on_btnConfirmEditCourse_clicked);
    connect(btnDeleteCourse, &QPushButton::clicked, this, &CreateNormalCourseDialog::on_btnDeleteCourse_clicked);
    connect(edtCourseName, &QLineEdit::textChanged, this, &CreateNormalCourseDialog::on_edtCourseName_textChanged);
}

// Computed sizes are written into the strings as plain numbers, so a changed scale shows up after
// this has run again. The class cells are resized here as well, since their size depends on the
// scale.
void CreateNormalCourseDialog::applyStyles()
{
    const QString label = QStringLiteral("font-size:%1px;color:#000000;background:transparent;").arg(px(34));
    for (QLabel *l : {tlClass, tlAboutFile, openFIleTime})
        l->setStyleSheet(label);
    for (QLabel *l : {tlCourseName_2, tlDate_2, tlBeginTime_2, tlClass_2})
        l->setStyleSheet(QStringLiteral("font-size:%1px;color:#D91517;background:transparent;").arg(px(34)));
    tvFileName->setStyleSheet(QStringLiteral("font-size:%1px;color:#333333;background:transparent;").arg(px(30)));
    const int padding = int(24.0f * xScale);
    btnSelectFile->setStyleSheet(CourseStyles::inputField("QPushButton", px(30), px(2), px(10), padding));
    btnSelectOpenTime->setStyleSheet(CourseStyles::inputField("QPushButton", px(30), px(2), px(10), padding));
    tlOpenFileTime->setStyleSheet(CourseStyles::inputField("QLabel", px(30), px(2), px(10), padding));
    btnHidePopup->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;}"));
    btnDeleteFile->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/res/image/btn_delete_file.png);"
                                                "background:transparent;border:none;}"));
    // Asks the list itself whether it is showing, so restyling while it is open keeps the upward
    // arrow.
    btnSelectOpenTimeArrow->setStyleSheet(arrowStyle(popupOpenFileTime->isVisible()));
    // The cells' width follows the vertical factor and their height the horizontal one.
    const QSize cell(int(float(ItemCLassRoom::DesignSize.width()) * yScale),
                     int(float(ItemCLassRoom::DesignSize.height()) * xScale));
    listViewClassroom->setStyleSheet(QStringLiteral("QListWidget{background:#FFFFFF;border:%1px solid #CCCCCC;"
                                                    "border-radius:%2px;padding:%3px;outline:none;}"
                                                    "QListWidget::item{width:%4px;height:%5px;}"
                                                    "QListWidget::item:hover,QListWidget::item:selected"
                                                    "{background:transparent;}")
                                         .arg(qMax(1, int(2.0f * xScale)))
                                         .arg(px(10))
                                         .arg(int(10.0f * xScale))
                                         .arg(cell.width())
                                         .arg(cell.height()));
    // Resizes the rows already present. fillClasses computes the same size for new rows, so the
    // two formulas have to stay alike.
    for (int row = 0; row < listViewClassroom->count(); ++row)
        listViewClassroom->item(row)->setSizeHint(cell);
}

// Collects the cell widgets in row order; a row without an ItemCLassRoom is skipped, so the result
// holds no null pointers.
QList<ItemCLassRoom *> CreateNormalCourseDialog::classCells() const
{
    QList<ItemCLassRoom *> out;
    for (int row = 0; row < listViewClassroom->count(); ++row)
        if (auto *c = qobject_cast<ItemCLassRoom *>(listViewClassroom->itemWidget(listViewClassroom->item(row))))
            out << c;
    return out;
}

// Rebuilds the list from the server's classes while keeping ticks. Old rows go first, then each
// class gets a row and a cell, and at the end selected ids that have no row any more are dropped.
void CreateNormalCourseDialog::fillClasses(const QJsonArray &classes)
{
    // Runs from the last row so that removals do not shift the rows still to come. The widget is
    // looked up through its item and therefore goes first; takeItem hands the item to the caller,
    // who must delete it.
    for (int row = listViewClassroom->count() - 1; row >= 0; --row) {
        QListWidgetItem *item = listViewClassroom->item(row);
        delete listViewClassroom->itemWidget(item);
        delete listViewClassroom->takeItem(row);
    }
    listViewClassroom->clear();
    // A copy, because ticking a cell below can reach onSelectClassroom and change selectedClassIds
    // while the loop is running.
    const QStringList before = selectedClassIds;
    QStringList shown;
    const QSize cell(int(float(ItemCLassRoom::DesignSize.width()) * yScale),
                     int(float(ItemCLassRoom::DesignSize.height()) * xScale));
    for (int i = 0; i < classes.size() && i < kMaxClasses; ++i) {
        const QJsonObject o = classes.at(i).toObject();
        const QString id = o.value(QStringLiteral("classId")).toString();
        auto *item = new QListWidgetItem(listViewClassroom);
        item->setFlags(Qt::ItemIsEnabled);
        item->setSizeHint(cell);
        auto *cellWidget = new ItemCLassRoom(listViewClassroom, id, o.value(QStringLiteral("className")).toString());
        // Connected before setSelected, so that a tick made below is entered in selectedClassIds.
        connect(cellWidget, &ItemCLassRoom::signalSelectClassroom, this, &CreateNormalCourseDialog::onSelectClassroom);
        listViewClassroom->setItemWidget(item, cellWidget);
        shown << id;
        // A class ticked before the list came again stays ticked, so what is sent is what shows.
        if (editClassIds.contains(id) || before.contains(id))
            cellWidget->setSelected(true);
    }
    // Goes backwards because removeAt shifts later entries. With a, b and c selected and a and c
    // shown, b is removed and will not be sent.
    for (int i = selectedClassIds.size() - 1; i >= 0; --i)
        if (!shown.contains(selectedClassIds.at(i)))
            selectedClassIds.removeAt(i);
}

void CreateNormalCourseDialog::onSelectClassroom(QString classroomId, QString, bool isSelected)
{
    // A cell reports its state also when it did not change: the list holds each class once.
    if (isSelected) {
        if (!selectedClassIds.contains(classroomId))
            selectedClassIds.append(classroomId);
    } else {
        selectedClassIds.removeAll(classroomId);
    }
    updateSubmitButtons();
}

void CreateNormalCourseDialog::on_edtCourseName_textChanged(QString)
{
    updateSubmitButtons();
}

// Called after each change of the name and at the end of both the constructor and setEditMode. It
// sets both buttons, so it need not know which of them is visible.
void CreateNormalCourseDialog::updateSubmitButtons()
{
    // The same name rule in both modes: an empty name is never sent.
    const bool named = !edtCourseName->text().isEmpty();
    btnCreateCourse->setEnabled(named);
    btnConfirmEditCourse->setEnabled(named);
}

void CreateNormalCourseDialog::onSelectTime(QString viewId, int hour, int minute)
{
    // Ids other than the start picker's are ignored, an empty one included.
    if (viewId.isEmpty() || viewId != timeSelectStart->objectName())
        return;
    const QString text = CourseApi::clockText(hour, minute);
    btnCourseTimeStart->setText(text);
    // The opening time is worked out from the start, so a new start has to refresh it.
    updateOpenTimeLabel(text);
}

// The opening time depends on the day too, and a newly confirmed date changes it while the start
// text stays the same.
void CreateNormalCourseDialog::afterDateConfirmed()
{
    updateOpenTimeLabel(btnCourseTimeStart->text());
}

void CreateNormalCourseDialog::onSelectOpenFileTime(QString data, int index)
{
    // Stored first, because updateOpenTimeLabel below computes from openTimeIndex and not from the
    // text passed in.
    openTimeIndex = index;
    on_btnHidePopup_clicked();
    btnSelectOpenTime->setText(data);
    updateOpenTimeLabel(btnCourseTimeStart->text());
}

// Derives the label from the confirmed date, the start text and the chosen index. Whoever changes
// one of the three has to call it, or the label shows an outdated time.
void CreateNormalCourseDialog::updateOpenTimeLabel(const QString &startText)
{
    tlOpenFileTime->setText(CourseApi::openTimeText(date, startText, openTimeIndex));
}

void CreateNormalCourseDialog::on_btnCourseTimeStart_clicked()
{
    placePopups();
    timeSelectStart->show();
}

// The list and its catcher are shown together; without the catcher a click elsewhere would not
// close the list.
void CreateNormalCourseDialog::on_btnSelectOpenTime_clicked()
{
    popupOpenFileTime->show();
    btnHidePopup->show();
    btnSelectOpenTimeArrow->setStyleSheet(arrowStyle(true));
}

// The arrow is a button of its own lying over the right end of btnSelectOpenTime (x 995 to 1023
// within 752 to 1043), so it receives the clicks there and passes them on.
void CreateNormalCourseDialog::on_btnSelectOpenTimeArrow_clicked()
{
    on_btnSelectOpenTime_clicked();
}

void CreateNormalCourseDialog::on_btnHidePopup_clicked()
{
    popupOpenFileTime->hide();
    btnHidePopup->hide();
    btnSelectOpenTimeArrow->setStyleSheet(arrowStyle(false));
}

void CreateNormalCourseDialog::on_btnSelectFile_clicked()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("选择文件"), QDir::homePath(),
                                                      QString::fromUtf8(kCoursewareFileFilter));
    // An empty path means the file dialog was cancelled; the earlier choice stays.
    if (path.isEmpty())
        return;
    localFilePath = path;
    // The old id belongs to another file. Clearing it is what makes submit upload the new one.
    fileId.clear();
    showFileName(QFileInfo(path).fileName());
}

// Puts the name in the place of the select button, with the delete icon right behind it. It serves
// both a picked local file and the file of a course being edited.
void CreateNormalCourseDialog::showFileName(const QString &name)
{
    const int pixelSize = px(30);
    QFont font = tvFileName->font();
    font.setPixelSize(pixelSize);
    // The label gets the same font that is measured below, so the computed width fits the drawn
    // text.
    tvFileName->setFont(font);
    const int maxWidth = int(float(kFileNameMaxWidth) * xScale);
    const int natural = QFontMetrics(font).horizontalAdvance(name);
    // At a factor of 0.5 the limit is 348: a name 200 wide gets a label of 200, while one 500 wide
    // gets 348 and is elided.
    tvFileName->resize(qMin(natural, maxWidth), tvFileName->height());
    if (natural > maxWidth)
        SystemUtils::setElidedText(name, tvFileName, pixelSize);
    else
        tvFileName->setText(name);
    // Placed from the label's new width, so it has to follow the resize.
    btnDeleteFile->move(tvFileName->x() + tvFileName->width() + int(21.0f * xScale), btnDeleteFile->y());
    tvFileName->show();
    btnDeleteFile->show();
    btnSelectFile->hide();
}

// Clears both the path and the id, so the next submit uploads nothing and sends the course with an
// empty file id. This also detaches the file of a course being edited.
void CreateNormalCourseDialog::on_btnDeleteFile_clicked()
{
    localFilePath.clear();
    fileId.clear();
    tvFileName->hide();
    btnDeleteFile->hide();
    btnSelectFile->show();
}

void CreateNormalCourseDialog::on_btnCreateCourse_clicked()
{
    submit();
}

void CreateNormalCourseDialog::on_btnConfirmEditCourse_clicked()
{
    submit();
}

// Starts the chain that ends in onNetworkReplyResponse. A picked file without an id goes through
// the upload, whose success slot calls submitCourse; otherwise the course is sent at once.
void CreateNormalCourseDialog::submit()
{
    if (edtCourseName->text().isEmpty())
        return;
    showLoading();
    // An id next to a path means the file has been uploaded already: when the course request fails
    // afterwards, a second try sends the course without uploading again.
    if (localFilePath.isEmpty() || !fileId.isEmpty()) {
        submitCourse();
        return;
    }
    // Created at the first upload and reused later. The connections are made once along with it,
    // as repeating them would run the slots several times per upload.
    if (!uploadTask) {
        uploadTask = new UploadTask(nullptr);
        connect(uploadTask, &UploadTask::signalUploadSuccess, this, &CreateNormalCourseDialog::onUploadFileSuccess);
        connect(uploadTask, &UploadTask::signalUploadError, this, &CreateNormalCourseDialog::onUploadFileError);
    }
    uploadTask->setFilePath(localFilePath);
    // An upload that does not start is treated as a failed one, which also takes the loading state
    // down.
    if (!uploadTask->startUpload())
        onUploadFileError();
}

void CreateNormalCourseDialog::onUploadFileSuccess(QJsonObject resultObj)
{
    // Takes the id from the first entry of the data array. A missing array, entry or field comes
    // out as an empty string at the end of the chain, so no step needs a check of its own.
    const QString id =
        resultObj.value(QStringLiteral("data")).toArray().at(0).toObject().value(QStringLiteral("id")).toString();
    // A reply without the file's id would make a course that silently lost its courseware.
    if (id.isEmpty()) {
        onUploadFileError();
        return;
    }
    // Kept in the member for submitCourse, and so that a later submit can skip the upload.
    fileId = id;
    submitCourse();
}

// The path stays and the id is still empty, so pressing the button again retries the upload.
void CreateNormalCourseDialog::onUploadFileError()
{
    closeLoading();
    showToast(QStringLiteral("文件上传失败"));
}

// Reached directly from submit or after a finished upload; by then fileId is the new id, the
// edited course's own id, or empty when there is no file.
void CreateNormalCourseDialog::submitCourse()
{
    courseName = edtCourseName->text();
    CourseApi::RegularCourseForm form;
    form.courseName = courseName;
    // The confirmed day on the button, not a day clicked in the popup and never confirmed.
    form.start = CourseApi::startOf(date, btnCourseTimeStart->text());
    form.openTimeIndex = openTimeIndex;
    form.fileId = fileId;
    form.classIds = selectedClassIds;
    // The id and the path below both follow isEdit, so a modify request carries the course's id
    // and an add request an empty one.
    form.id = isEdit ? courseId : QString();
    const char *path = isEdit ? CourseApi::kRegularModifyPath : CourseApi::kRegularAddPath;
    http.postApi(QLatin1String(path), CourseApi::regularCourseBody(form),
                 PublicUtils::getInstance()->getUserInfo()->getToken());
}

void CreateNormalCourseDialog::onNetworkReplyResponse(QNetworkReply *mIpReply)
{
    // Requested first so that each return below is covered; the reply stays readable until control
    // is back in the event loop.
    mIpReply->deleteLater();
    if (mIpReply->error() != QNetworkReply::NoError) {
        showToast(QStringLiteral("网络异常，请检查网络设置"));
        closeLoading();
        return;
    }
    const ApiReply reply = ApiReply::parse(mIpReply->readAll());
    if (!reply.isObject()) {
        closeLoading();
        return;
    }
    // The loading state is left alone in this branch, because it belongs to a submit that may be
    // under way.
    if (isReplyTo(mIpReply, CourseApi::kClassListPath)) {
        if (reply.isSuccess())
            fillClasses(reply.data().toArray());
        else
            showToast(reply.msg());
    } else if (isReplyTo(mIpReply, CourseApi::kRegularAddPath)) {
        closeLoading();
        if (reply.isSuccess()) {
            // The dialog hides on success alone; after a refusal it stays open with the user's
            // entries intact.
            hide();
            emit createNormalSuccess();
        } else {
            showToast(reply.msg());
        }
    } else if (isReplyTo(mIpReply, CourseApi::kRegularModifyPath)) {
        closeLoading();
        if (reply.isSuccess()) {
            hide();
            emit signalEditNormalSuccess();
        } else {
            showToast(reply.msg());
        }
    }
}

// Fills the form from the course. A null info returns before anything has changed, so the dialog
// then stays in its create state.
void CreateNormalCourseDialog::setEditMode(bool edit, CourseNormalInfo *info, int pos)
{
    if (!info)
        return;
    position = pos;
    isEdit = edit;
    btnConfirmEditCourse->show();
    btnDeleteCourse->show();
    btnCreateCourse->hide();
    courseId = info->getId();
    editClassIds = info->getClassIds();
    // The id is set without a local path, so submit sends it as it is unless the user picks
    // another file.
    fileId = info->getFileId();
    if (!fileId.isEmpty())
        showFileName(info->getFileName());
    // Turns the stored opening time into an index of the list. The label is worked out again
    // further down, once the course's date and start are known.
    popupOpenFileTime->onSelectOpenFileTimeItem(CourseApi::openTimeIndex(info->getAutoOnTime()));
    edtCourseName->setText(info->getCourseName());
    const QDateTime start = info->getStartTime();
    if (start.isValid()) {
        // The course's own day becomes the confirmed date, since that is what a submit sends.
        writeDate(start.date());
        selectDatePopup->setSelectedDate(start.date());
        timeSelectStart->setTime(start.time());
        // Writes the button text that submitCourse reads and refreshes the opening time for the
        // new date and start.
        onSelectTime(timeSelectStart->objectName(), start.time().hour(), start.time().minute());
    }
    // Ticks the cells already present. If the class list has not arrived yet there are none, and
    // fillClasses does it later from editClassIds.
    for (ItemCLassRoom *cell : classCells())
        if (editClassIds.contains(cell->getClassroomId()))
            cell->setSelected(true);
    updateSubmitButtons();
}

void CreateNormalCourseDialog::on_btnDeleteCourse_clicked()
{
    // Nothing is posted or hidden here; the receiver of the signal acts on it. The type is 0 where
    // the interactive course dialog passes 1.
    emit signalDeleteNormalCourse(courseId, 0, position);
}

void CreateNormalCourseDialog::on_btnClose_clicked()
{
    hide();
    emit signalCloseCreateNormal();
}
