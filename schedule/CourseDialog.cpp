/*
 * Builds and runs the common part of a course form on a 3840-wide design canvas. The constructor
 * places the widgets in design units, a subclass adds its own and records them, and finishForm
 * then takes the shared ones, scales everything and subscribes to screen changes. Each rescale
 * starts again from the recorded rectangles, refreshes the styles and recomputes the area that
 * toasts and the busy overlay use. A picked date passes through onSelectCalendar, which updates
 * the stored date and the button before the subclass hook runs.
 */
#include "schedule/CourseDialog.h"

#include "core/ui/CanvasScaler.h"
#include "core/ui/LoadingDialog.h"
#include "core/ui/Toast.h"
#include "schedule/CourseApi.h"
#include "schedule/CourseStyles.h"
#include "schedule/FormParts.h"
#include "schedule/SelectCalendarPopup.h"
#include "schedule/TimeSelectWidget.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPushButton>
#include <QScreen>

namespace
{
constexpr int kDesignWidth = 3840;
constexpr int kDesignHeight = 2160;
// Vertical scaling divides by 2040 while the canvas is 2160 high, so the dialog comes out taller
// than the available area. With 1920 x 1020 available, both factors are 0.5 and the dialog is 1920
// x 1080, centred with 30 pixels beyond the top and bottom.
constexpr int kScaleHeight = 2040;

QString imageButton(const char *image)
{
    return QStringLiteral("QPushButton{border-image:url(:/res/image/%1);background:transparent;border:none;}")
        .arg(QLatin1String(image));
}
} // namespace

CourseDialog::CourseDialog(QWidget *parent, QDate d, const Form &form) : QDialog(parent), http(this), date(d)
{
    setObjectName(form.objectName);
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::NoDropShadowWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(kDesignWidth, kDesignHeight);

    // All geometry from here on is in design units; it must stay so until finishForm has recorded
    // it.
    gbBackground = new QGroupBox(this);
    gbBackground->setObjectName(QStringLiteral("gbBackground"));
    gbBackground->setGeometry(0, 0, kDesignWidth, kDesignHeight);
    gbPage = new QGroupBox(gbBackground);
    gbPage->setObjectName(QStringLiteral("gbPage"));
    gbPage->setGeometry(1320, 530, 1200, 1100);
    tlTittle = formLabel("tlTittle", QStringLiteral("创建课程"), form.title);
    btnClose = formButton("btnClose", QString(), QRect(1128, 12, 54, 54));
    tlCourseName = formLabel("tlCourseName", form.nameLabel, form.nameLabelRect);
    edtCourseName = new QLineEdit(gbPage);
    edtCourseName->setObjectName(QStringLiteral("edtCourseName"));
    edtCourseName->setGeometry(303, 150, 740, 60);
    edtCourseName->setPlaceholderText(QStringLiteral("请输入课程主题"));
    edtCourseName->setContextMenuPolicy(Qt::NoContextMenu);
    tlDate = formLabel("tlDate", form.dateLabel, form.dateLabelRect);
    btnSelectDate = formButton("btnSelectDate", QString(), QRect(303, 250, 740, 60));
    btnDateIcon = formButton("btnDateIcon", QString(), QRect(999, 268, 28, 25));
    // The popups are children of the dialog rather than of the page, unlike the other form
    // widgets.
    selectDatePopup = new SelectCalendarPopup(this);
    selectDatePopup->setObjectName(QStringLiteral("selectDatePopup"));
    selectDatePopup->setGeometry(303, 320, 560, 625);
    tlBeginTime = formLabel("tlBeginTime", form.timeLabel, form.timeLabelRect);
    btnCourseTimeStart = formButton("btnCourseTimeStart", QString(), form.startButton);
    timeSelectStart = new TimeSelectWidget(this);
    timeSelectStart->setObjectName(QStringLiteral("timeSelectStart"));
    timeSelectStart->setGeometry(form.startPicker);
    btnCreateCourse = formButton("btnCreateCourse", form.createText, QRect(500, 984, 200, 60));
    btnDeleteCourse = formButton("btnDeleteCourse", QStringLiteral("删除课程"), QRect(388, 984, 200, 60));
    btnConfirmEditCourse = formButton("btnConfirmEditCourse", QStringLiteral("确定"), QRect(612, 984, 200, 60));
    addDropDown(selectDatePopup, btnSelectDate);
    addDropDown(timeSelectStart, btnCourseTimeStart);

    // Created without a parent, so the destructor has to delete it, as it does the plain QRect
    // below. Both must exist before finishForm, whose rescale writes toastArea.
    toast = new Toast(nullptr);
    toastArea = new QRect;
    connect(btnSelectDate, &QPushButton::clicked, this, &CourseDialog::on_btnSelectDate_clicked);
    connect(btnDateIcon, &QPushButton::clicked, this, &CourseDialog::on_btnDateIcon_clicked);
    connect(selectDatePopup, &SelectCalendarPopup::signalSelectDate, this, &CourseDialog::onSelectCalendar);
    // Besides storing the date, this puts the first text on the date button.
    writeDate(date);
    selectDatePopup->setSelectedDate(date);
}

CourseDialog::~CourseDialog()
{
    // The overlay is a child of the dialog, but deleting it here is fine: a destroyed child leaves
    // its parent's list, so Qt does not delete it again. It may be null when no request is
    // running.
    delete toast;
    delete toastArea;
    delete loading;
}

QLabel *CourseDialog::formLabel(const char *name, const QString &text, const QRect &geometry)
{
    return FormParts::label(gbPage, name, text, geometry);
}

QPushButton *CourseDialog::formButton(const char *name, const QString &text, const QRect &geometry)
{
    return FormParts::button(gbPage, name, text, geometry);
}

void CourseDialog::record(QWidget *w)
{
    // The two lists run in parallel, with one index for widget and rectangle. Record a widget
    // while its geometry is still in design units; a rectangle taken after scaling would be scaled
    // a second time.
    childWidgets << w;
    childRects << w->geometry();
}

void CourseDialog::finishForm()
{
    // Call this from the subclass constructor, once its own widgets exist: the rescale below calls
    // applyStyles, which is pure virtual here and cannot run from the base constructor.
    for (QWidget *w : QList<QWidget *>{gbBackground, gbPage, tlTittle, btnClose, tlCourseName, edtCourseName, tlDate,
                                       btnSelectDate, btnDateIcon, selectDatePopup, tlBeginTime, btnCourseTimeStart,
                                       timeSelectStart, btnCreateCourse, btnDeleteCourse, btnConfirmEditCourse})
        record(w);
    onResolutionRatioChanged();
    CanvasScaler::connectScreenResized(this, [this] { onResolutionRatioChanged(); });
}

void CourseDialog::addDropDown(QWidget *popup, QWidget *button)
{
    dropDowns.append(qMakePair(QPointer<QWidget>(popup), QPointer<QWidget>(button)));
}

void CourseDialog::onResolutionRatioChanged()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen the fallback area gives both factors the value 1, so the form keeps its
    // design size.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, kDesignWidth, kScaleHeight);
    screenWidth = area.width();
    screenHeight = area.height();
    xScale = float(screenWidth) / float(kDesignWidth);
    yScale = float(screenHeight) / float(kScaleHeight);
    const int w = int(xScale * float(kDesignWidth));
    const int h = int(yScale * float(kDesignHeight));
    setFixedSize(w, h);
    move(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2);
    // Scaling from the recorded rectangles, not the current ones, keeps rounding losses from
    // adding up over several screen changes. At factors of 0.5 the create button at 500, 984 with
    // size 200 x 60 lands at 250, 492 with size 100 x 30.
    for (int i = 0; i < childWidgets.size(); ++i) {
        const QRect &r = childRects.at(i);
        childWidgets.at(i)->setGeometry(int(float(r.x()) * xScale), int(float(r.y()) * yScale),
                                        int(float(r.width()) * xScale), int(float(r.height()) * yScale));
    }
    // Styles come after the factors are set, because their pixel sizes are computed from them.
    applySharedStyles();
    applyStyles();
    *toastArea = QRect(x() + gbPage->x(), y(), gbPage->width(), height());
}

int CourseDialog::px(int n) const
{
    // Fonts, borders and radii follow the vertical factor alone and are cut to whole pixels: 35 at
    // 0.5 gives 17.
    return int(float(n) * yScale);
}

void CourseDialog::applySharedStyles()
{
    gbBackground->setStyleSheet(QStringLiteral("QGroupBox#gbBackground{background:#4D000000;border:none;}"));
    gbPage->setStyleSheet(
        QStringLiteral("QGroupBox#gbPage{background:#FFFFFF;border:none;border-radius:%1px;}").arg(px(16)));
    tlTittle->setStyleSheet(QStringLiteral("font-size:%1px;color:#333333;background:transparent;").arg(px(36)));
    for (QLabel *l : {tlCourseName, tlDate, tlBeginTime})
        l->setStyleSheet(QStringLiteral("font-size:%1px;color:#000000;background:transparent;").arg(px(34)));
    // Side padding is a horizontal measure, so it uses xScale instead of px().
    const int padding = int(24.0f * xScale);
    edtCourseName->setStyleSheet(CourseStyles::inputField("QLineEdit", px(30), px(2), px(10), padding));
    const QString field = CourseStyles::inputField("QPushButton", px(30), px(2), px(10), padding);
    btnSelectDate->setStyleSheet(field);
    btnCourseTimeStart->setStyleSheet(field);
    btnClose->setStyleSheet(imageButton("btn_close_dialog.png"));
    btnDateIcon->setStyleSheet(imageButton("date_edit_icon.png"));
    btnCreateCourse->setStyleSheet(CourseStyles::fillButton(px(28), px(10)));
    btnConfirmEditCourse->setStyleSheet(CourseStyles::fillButton(px(28), px(10)));
    btnDeleteCourse->setStyleSheet(CourseStyles::outlineButton(px(28), px(2), px(10)));
}

void CourseDialog::placePopups()
{
    // The position is worked out in global coordinates at the moment of opening, so it follows a
    // moved or rescaled dialog. The QPointers turn null when a widget is destroyed, and such a
    // pair is skipped.
    for (const auto &pair : dropDowns)
        if (pair.first && pair.second)
            pair.first->move(pair.second->mapToGlobal(QPoint(0, pair.second->height())));
}

void CourseDialog::on_btnSelectDate_clicked()
{
    placePopups();
    // Passes the confirmed date on every opening, so the popup is not left with a date set
    // earlier.
    selectDatePopup->setSelectedDate(date);
    selectDatePopup->show();
}

void CourseDialog::on_btnDateIcon_clicked()
{
    on_btnSelectDate_clicked();
}

void CourseDialog::onSelectCalendar(QDate d)
{
    selectDatePopup->hide();
    // The date is stored before the hook runs, so a subclass already reads the new day from
    // confirmedDate().
    writeDate(d);
    afterDateConfirmed();
}

void CourseDialog::writeDate(QDate d)
{
    date = d;
    btnSelectDate->setText(CourseApi::dateText(d));
}

void CourseDialog::showLoading()
{
    // The overlay is built on first use and reused until closeLoading deletes it.
    if (!loading) {
        loading = new LoadingDialog(this);
        loading->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
        loading->setWindowModality(Qt::ApplicationModal);
        // One request at a time: a press beside the overlay must not reach the buttons below it.
        loading->setCloseOnOutsidePress(false);
    }
    loading->showInRect(*toastArea);
}

void CourseDialog::closeLoading()
{
    // Resetting the pointer matters: showLoading and the destructor both test or delete it later,
    // and loadingDialog() hands it out.
    delete loading;
    loading = nullptr;
}

void CourseDialog::showToast(const QString &text)
{
    toast->showMessage(*toastArea, text, 0);
}

bool CourseDialog::isReplyTo(QNetworkReply *reply, const char *path) const
{
    // Compares the whole address, so a reply whose URL carries a query does not match its bare
    // path.
    return reply->url().toString() == http.gatewayBase() + QLatin1String(path);
}
