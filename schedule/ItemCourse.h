#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>

class CourseFarInfo;
class CourseLiveInfo;
class CourseNormalInfo;
class QGroupBox;
class QLabel;
class QPushButton;

// One row of the schedule's course lists: a card with the course's name, second line and time, a
// start and an edit button, and a delete button uncovered by dragging the card to the left. The
// row owns its course record; interactive and live rows lose their start button once the course
// has ended.
class ItemCourse final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemCourse)
public:
    static constexpr QSize DesignSize{1210, 230};
    static constexpr int kDeleteWidth = 200;
    static constexpr int kOpenThreshold = 50;
    static constexpr int kEndedStepMs = 10;

    // kind is 0 regular, 1 interactive, 2 live.
    ItemCourse(QWidget *parent, int kind, int position);
    ~ItemCourse() override;

    // Each takes the record (the row owns it from now on) and fills the labels.
    void setNormalCourse(CourseNormalInfo *info);
    void setFarCourse(CourseFarInfo *info);
    void setLiveCourse(CourseLiveInfo *info);
    void setPosition(int position) { m_position = position; }
    void setStartButtonEnabled(bool on);
    // Checks an interactive or live course's end against the current time again.
    void refreshTimeState();

    int kind() const { return m_kind; }
    int position() const { return m_position; }
    // The record's course id: the regular id, the interactive deliverId or the liveId.
    QString courseId() const;
    CourseNormalInfo *normalCourse() const { return normalCourse_; }
    CourseFarInfo *farCourse() const { return farCourse_; }
    CourseLiveInfo *liveCourse() const { return liveCourse_; }

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void signalDeleteCourse(QString courseId, int type, int position);
    void signalCourseOnFar(CourseFarInfo *mCourseFarInfo, int position);
    void signalEditCourseFar(CourseFarInfo *mCourseFarInfo, int position);
    void signalCourseOnNormal(CourseNormalInfo *mCourseNormalInfo, int position);
    void signalEditCourseNormal(CourseNormalInfo *mCourseNormalInfo, int position);
    void signalCourseOnLive(CourseLiveInfo *mCourseLiveInfo, int position);
    void signalEditCourseLive(CourseLiveInfo *mCourseLiveInfo, int position);

public Q_SLOTS:
    void on_btnClassOn_clicked();
    void on_btnEdit_clicked();
    void on_btnDelete_clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    void restyle();
    // After an ended course's end: the edit button takes the start button's place.
    void scheduleEndedLayout();
    int stripX(int globalX) const;

    QGroupBox *gbBackground = nullptr;
    QPushButton *btnDelete = nullptr;
    QGroupBox *gbInfo = nullptr;
    QLabel *tlCourseName = nullptr;
    QLabel *tlCourseNum = nullptr;
    QLabel *tlClassSubject = nullptr;
    QLabel *tlTime = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnClassOn = nullptr;

    QList<QWidget *> childWidgets;
    QList<QRect> childRects;
    float xScale = 1.0f;
    float yScale = 1.0f;
    int m_kind = 0;
    CourseFarInfo *farCourse_ = nullptr;
    bool pressed = false;
    QPoint pressOffset{0, 0};
    int m_position = 0;
    CourseNormalInfo *normalCourse_ = nullptr;
    CourseLiveInfo *liveCourse_ = nullptr;
};
