#pragma once

#include "core/HttpHelper.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QRect>

class LoadingDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QNetworkReply;
class QPushButton;
class SelectCalendarPopup;
class TimeSelectWidget;
class Toast;

// What the two course dialogs share: the dimmed full-screen backdrop with its white page, the
// title and close button, the name field, the date button with its popup, the start-time button
// with its picker and the create, delete and confirm buttons; the rescale to the screen, the
// toasts over the page column, the busy overlay and the placing of the drop-down pickers.
class CourseDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CourseDialog)
public:
    // The texts and rectangles in which the two forms differ.
    struct Form
    {
        QString objectName;
        QRect title;
        QString nameLabel;
        QRect nameLabelRect;
        QString dateLabel;
        QRect dateLabelRect;
        QString timeLabel;
        QRect timeLabelRect;
        QRect startButton;
        QRect startPicker;
        QString createText;
    };

    ~CourseDialog() override;

    // The confirmed course date, shown on the date button.
    QDate confirmedDate() const { return date; }
    bool isEditMode() const { return isEdit; }
    int editPosition() const { return position; }
    Toast *toastWidget() const { return toast; }
    LoadingDialog *loadingDialog() const { return loading; }
    QRect toastRect() const { return *toastArea; }

public Q_SLOTS:
    void onResolutionRatioChanged();
    void onSelectCalendar(QDate date);
    void on_btnSelectDate_clicked();
    void on_btnDateIcon_clicked();

protected:
    CourseDialog(QWidget *parent, QDate date, const Form &form);

    void mousePressEvent(QMouseEvent *) override {}
    void mouseReleaseEvent(QMouseEvent *) override {}
    void mouseMoveEvent(QMouseEvent *) override {}

    // The dialog's own styles after every rescale; the shared ones are set before.
    virtual void applyStyles() = 0;
    // Runs after a date was confirmed and written on the button.
    virtual void afterDateConfirmed() {}

    void record(QWidget *w);
    // Records every widget of the form, rescales and follows the screen; the last step of building.
    void finishForm();
    // A drop-down popup shown right below its button.
    void addDropDown(QWidget *popup, QWidget *button);
    void placePopups();
    void showLoading();
    void closeLoading();
    void showToast(const QString &text);
    bool isReplyTo(QNetworkReply *reply, const char *path) const;
    void writeDate(QDate d);
    int px(int n) const;
    QLabel *formLabel(const char *name, const QString &text, const QRect &geometry);
    QPushButton *formButton(const char *name, const QString &text, const QRect &geometry);

    QGroupBox *gbBackground = nullptr;
    QGroupBox *gbPage = nullptr;
    QLabel *tlTittle = nullptr;
    QPushButton *btnClose = nullptr;
    QLabel *tlCourseName = nullptr;
    QLineEdit *edtCourseName = nullptr;
    QLabel *tlDate = nullptr;
    QPushButton *btnSelectDate = nullptr;
    QPushButton *btnDateIcon = nullptr;
    SelectCalendarPopup *selectDatePopup = nullptr;
    QLabel *tlBeginTime = nullptr;
    QPushButton *btnCourseTimeStart = nullptr;
    TimeSelectWidget *timeSelectStart = nullptr;
    QPushButton *btnCreateCourse = nullptr;
    QPushButton *btnDeleteCourse = nullptr;
    QPushButton *btnConfirmEditCourse = nullptr;

    QList<QWidget *> childWidgets;
    QList<QRect> childRects;
    int screenWidth = 0;
    int screenHeight = 0;
    float xScale = 1.0f;
    float yScale = 1.0f;
    HttpHelper http;
    Toast *toast = nullptr;
    QRect *toastArea = nullptr;
    QDate date;
    LoadingDialog *loading = nullptr;
    bool isEdit = false;
    int position = 0;

private:
    void applySharedStyles();

    QList<QPair<QPointer<QWidget>, QPointer<QWidget>>> dropDowns;
};
