#pragma once

#include "core/HttpHelper.h"
#include "tiles/BaseItemView.h"
#include "tiles/TileLayout.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

class BaseCalendarView;
class CourseFarInfo;
class CourseLiveInfo;
class CourseNormalInfo;
class CreateFarCourseDialog;
class CreateNormalCourseDialog;
class ItemCourse;
class PublicDialog;
class QGroupBox;
class QLabel;
class QListWidget;
class QNetworkReply;
class QPushButton;
class QTabWidget;
class QTimer;
class Toast;

// The schedule tile: a month calendar with a course-count badge per day beside three tabs of
// the selected day's regular, interactive and live courses. Courses are made and edited in the
// course dialogs (live ones in the cloud's portal), deleted from their rows, and started here:
// courseware opens with its default program, fetched ahead and opened by itself shortly before
// the start; an interactive course starts the remote-classroom program; a live one its page.
class ScheduleView final : public BaseItemView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScheduleView)
public:
    static constexpr QSize DesignSize{2400, 1530};

    ScheduleView(QWidget *parent, DesktopItemInfo *info);
    ~ScheduleView() override;

    // The course kind of the current tab: 0 regular, 1 interactive, 2 live.
    int currentKind() const;
    QDate listedDate() const { return selectedDate; }
    QList<ItemCourse *> rows(int kind) const;
    BaseCalendarView *calendar() const { return calendarWidget; }
    Toast *toastWidget() const { return toast; }
    CreateNormalCourseDialog *normalCourseDialog() const;
    CreateFarCourseDialog *farCourseDialog() const;
    PublicDialog *deleteQuestion() const;
    // The armed auto-open timers: course id to the interval they were started with.
    QHash<QString, int> autoOpenIntervals() const;

    void deleteCourseRequest(QString courseId, int type, int position);
    void requestRegularDay(QDate day);
    void requestInteractiveDay(QDate day);
    void requestLiveDay(QDate day);

public Q_SLOTS:
    void on_btnCreateCourse_clicked();
    void onCloseCreateNormalDialog();
    void onCloseCreateFarDialog();
    void onCLickCalendar(QDate date);
    void onMonthChanged(QDate date);
    void onNetworkReplyResponse(QNetworkReply *mIpReply);
    void on_twCourse_currentChanged(int index);
    void onCreatFarSuccess(bool isEdit);
    void onDeleteCourse(QString courseId, int type, int position);
    void onEditCourseFar(CourseFarInfo *mCourseFarInfo, int position);
    void onEditCourseNormal(CourseNormalInfo *mCourseNormalInfo, int position);
    void onEditCourseLive(CourseLiveInfo *mCourseLiveInfo, int position);
    void onCreatNormalSuccess();
    void onEditNormalSuccess();
    void onDeleteNormalCourseSuccess(int Position);
    void on_btnBackToday_clicked();
    void on_btnLastMonth_clicked();
    void on_btnNextMonth_clicked();
    void onCourseOnFar(CourseFarInfo *mCourseFarInfo, int position);
    void onCourseOnNormal(CourseNormalInfo *mCourseNormalInfo, int position);
    void onCourseOnLive(CourseLiveInfo *mCourseLiveInfo, int position);
    void onDownloadFinish(QString url, QString fullPath);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    void setupCalendar();
    void applyStyles();
    QListWidget *listOf(int kind) const;
    QLabel *emptyLabelOf(int kind) const;
    void showToast(const QString &text);
    QString token() const;
    // Sends a call of the tile and tags its reply with the kind and the day or month it is for.
    QNetworkReply *post(const char *path, const QJsonObject &body);
    void requestMonthCounts();
    void requestDay(int kind, QDate day);
    void clearRows(int kind);
    void addRow(int kind, ItemCourse *row);
    void showRows(int kind);
    void fillRegular(const QJsonArray &courses);
    void fillInteractive(const QJsonObject &data);
    void fillLive(const QJsonObject &data);
    // Courseware of a listed regular course: fetched ahead, and a timer for today's courses.
    void prepareCourseware(CourseNormalInfo *course);
    void clearAutoOpenTimers();
    void openTimedCourseware(const QString &courseId, const QString &localPath);
    void openCourseware(const QString &path, bool teacherAsked);
    // Removes the row of a deleted course, found by its id: rows may have been listed anew since.
    void removeRow(int kind, const QString &courseId);
    void removeRowAt(int kind, int position);
    ItemCourse *rowOf(int kind, const QObject *record) const;
    void openFarDialog(QDate date);
    void openNormalDialog(QDate date);
    void dropFarDialog();
    void dropNormalDialog();
    QString serviceRoot() const;

    QGroupBox *gbBackground = nullptr;
    QGroupBox *gpFather = nullptr;
    QPushButton *btnCreateCourse = nullptr;
    QLabel *tlDateTittle = nullptr;
    QLabel *tlLine = nullptr;
    QTabWidget *twCourse = nullptr;
    QWidget *tabNormal = nullptr;
    QWidget *tabFar = nullptr;
    QWidget *tabLive = nullptr;
    QListWidget *listNormalView = nullptr;
    QListWidget *listFarView = nullptr;
    QListWidget *listLiveView = nullptr;
    QLabel *tlNoCrouseNormal = nullptr;
    QLabel *tlNoCrouseFar = nullptr;
    QLabel *tlNoCrouseLive = nullptr;
    BaseCalendarView *calendarWidget = nullptr;
    QLabel *tvDate = nullptr;
    QPushButton *btnLastMonth = nullptr;
    QPushButton *btnNextMonth = nullptr;
    QPushButton *btnBackToday = nullptr;

    TileLayout::Children childWidgets;
    float xScale = 1.0f;
    float yScale = 1.0f;
    HttpHelper restClient{this};
    Toast *toast = nullptr;
    QRect *toastArea = nullptr;
    QPointer<CreateNormalCourseDialog> normalDialog;
    QPointer<CreateFarCourseDialog> farDialog;
    QDate selectedDate;
    int pendingPosition = -1;
    QPointer<PublicDialog> deleteDialog;
    QString pendingCoursewarePath;
    QHash<QString, QTimer *> autoOpenTimers;
};
