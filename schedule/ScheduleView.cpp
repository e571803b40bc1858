/*
 * Shows a month calendar beside three course lists and lets courses be created, edited, deleted
 * and started. A kind, 0 regular, 1 interactive or 2 live, is also the tab index and selects the
 * list, the empty label and the request paths. Requests carry their kind and date as properties on
 * the reply, and onNetworkReplyResponse() sorts the answers by URL path and drops those that no
 * longer fit the view. Regular courses may also queue a courseware download and a timer that opens
 * the file. The shared state is selectedDate, the dialog pointers, pendingPosition,
 * pendingCoursewarePath and autoOpenTimers.
 */
#include "schedule/ScheduleView.h"

#include "cloud/DownloaderHelper.h"
#include "core/ApiReply.h"
#include "core/CloudSettings.h"
#include "core/CourseFarInfo.h"
#include "core/CourseLiveInfo.h"
#include "core/CourseNormalInfo.h"
#include "core/FileUtils.h"
#include "core/ProcessUtils.h"
#include "core/PublicUtils.h"
#include "core/UserInfo.h"
#include "core/ui/PublicDialog.h"
#include "core/ui/Toast.h"
#include "schedule/BaseCalendarView.h"
#include "schedule/CalendarUtils.h"
#include "schedule/CourseApi.h"
#include "schedule/CourseReplies.h"
#include "schedule/CourseStyles.h"
#include "schedule/CreateFarCourseDialog.h"
#include "schedule/CreateNormalCourseDialog.h"
#include "schedule/FormParts.h"
#include "schedule/ItemCourse.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QNetworkReply>
#include <QPushButton>
#include <QResizeEvent>
#include <QScroller>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace
{
// Tags on a reply: which kind and which day or month it was asked for, and which course a
// delete was for.
const char *const kKindTag = "courseKind";
const char *const kDateTag = "courseDate";
const char *const kIdTag = "courseId";
// The hour has no AM/PM marker, so it is read on the 24-hour clock: 14:30:00 is in the afternoon.
const char *const kTimeFormat = "yyyy-MM-dd hh:mm:ss";

using FormParts::button;
using FormParts::label;

// Scroll bars are hidden and dragging with the left button scrolls instead. Scrolling per pixel
// lets the list follow the pointer rather than jump by whole rows.
QListWidget *courseList(QWidget *page, const char *name)
{
    auto *list = new QListWidget(page);
    list->setObjectName(QLatin1String(name));
    list->setGeometry(0, 0, 1210, 1251);
    list->setFrameShape(QFrame::NoFrame);
    list->setFocusPolicy(Qt::NoFocus);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QScroller::grabGesture(list, QScroller::LeftMouseButtonGesture);
    return list;
}

// The month is padded to two digits, so month 3 is written as 03 and the title keeps its width.
QString monthTitle(QDate date)
{
    return QStringLiteral("%1年%2月").arg(date.year()).arg(date.month(), 2, 10, QLatin1Char('0'));
}
} // namespace

ScheduleView::ScheduleView(QWidget *parent, DesktopItemInfo *info) : BaseItemView(parent, info)
{
    setupUi();
    setupCalendar();
    // Connected only after setupCalendar(), so nothing the calendar emits while it is being filled
    // reaches these slots.
    connect(calendarWidget, &BaseCalendarView::signalMonthChage, this, &ScheduleView::onMonthChanged);
    connect(calendarWidget, &BaseCalendarView::signalSelectDate, this, &ScheduleView::onCLickCalendar);
    toast = new Toast(this);
    toastArea = new QRect;
    for (QLabel *empty : {tlNoCrouseNormal, tlNoCrouseFar, tlNoCrouseLive})
        empty->hide();
    // removeTab() does not delete the page, so listLiveView and its label stay valid for the code
    // that walks all three kinds. Removing the last tab leaves indexes 0 and 1 unchanged.
    if (!PublicUtils::getInstance()->getUserInfo()->hasLiveCourseMenu())
        twCourse->removeTab(2);
    // Recorded while the widgets still have the geometry given in setupUi(), because resizeEvent()
    // scales from the design size.
    for (QWidget *w : QList<QWidget *>{gbBackground, gpFather, btnCreateCourse, tlDateTittle, tlLine, twCourse,
                                       listNormalView, listFarView, listLiveView, tlNoCrouseNormal, tlNoCrouseFar,
                                       tlNoCrouseLive, calendarWidget, tvDate, btnLastMonth, btnNextMonth,
                                       btnBackToday})
        childWidgets.record(w);
    // Connected before the first requests below, whose answers all arrive through this one slot.
    connect(&restClient, &HttpHelper::signalNetworkReply, this, &ScheduleView::onNetworkReplyResponse);
    const QDate today = CalendarUtils::today();
    // The calendar was filled before its signals were connected, so the first day list, title and
    // counts are started by hand.
    onCLickCalendar(today);
    selectedDate = today;
    onMonthChanged(today);
    // The downloader is shared, so this also hears of files that other tasks fetched;
    // onDownloadFinish() picks out the awaited one. Passing this as context ends the connection
    // with the view.
    connect(DownloaderHelper::getInstance(), &DownloaderHelper::signalTaskFinish, this,
            [this](QString url, QString fullPath, QString, bool) { onDownloadFinish(url, fullPath); });
    applyStyles();
}

ScheduleView::~ScheduleView()
{
    // The dialogs are created without a parent, so Qt does not delete them along with this view.
    // Deleting a null pointer is harmless, so dialogs that are not open need no test.
    delete toastArea;
    delete normalDialog.data();
    delete farDialog.data();
    delete deleteDialog.data();
    clearAutoOpenTimers();
}

void ScheduleView::setupUi()
{
    setObjectName(QStringLiteral("ScheduleView"));
    setWindowTitle(QStringLiteral("Form"));
    resize(DesignSize);
    gbBackground = new QGroupBox(this);
    gbBackground->setObjectName(QStringLiteral("gbBackground"));
    gbBackground->setGeometry(31, 29, 2338, 1472);
    gpFather = new QGroupBox(gbBackground);
    gpFather->setObjectName(QStringLiteral("gpFather"));
    gpFather->setGeometry(0, 0, 2338, 1472);
    btnCreateCourse = button(gpFather, "btnCreateCourse", QStringLiteral("创建课程"), QRect(2088, 40, 200, 80));
    tlDateTittle = label(gpFather, "tlDateTittle", QStringLiteral("日程"), QRect(46, 50, 181, 101));
    tlLine = label(gpFather, "tlLine", QString(), QRect(1011, 129, 4, 1203));
    twCourse = new QTabWidget(gpFather);
    twCourse->setObjectName(QStringLiteral("twCourse"));
    twCourse->setGeometry(1078, 0, 1210, 1427);
    twCourse->setFocusPolicy(Qt::NoFocus);
    tabNormal = new QWidget;
    tabNormal->setObjectName(QStringLiteral("tabNormal"));
    tabFar = new QWidget;
    tabFar->setObjectName(QStringLiteral("tabFar"));
    tabLive = new QWidget;
    tabLive->setObjectName(QStringLiteral("tabLive"));
    twCourse->addTab(tabNormal, QStringLiteral("常规课程"));
    twCourse->addTab(tabFar, QStringLiteral("互动课程"));
    twCourse->addTab(tabLive, QStringLiteral("直播课程"));
    listNormalView = courseList(tabNormal, "listNormalView");
    listFarView = courseList(tabFar, "listFarView");
    listLiveView = courseList(tabLive, "listLiveView");
    const QString none = QStringLiteral("还没有课程信息");
    tlNoCrouseNormal = label(tabNormal, "tlNoCrouseNormal", none, QRect(470, 537, 361, 71));
    tlNoCrouseFar = label(tabFar, "tlNoCrouseFar", none, QRect(470, 537, 361, 71));
    tlNoCrouseLive = label(tabLive, "tlNoCrouseLive", none, QRect(470, 537, 361, 71));
    calendarWidget = new BaseCalendarView(gpFather);
    calendarWidget->setObjectName(QStringLiteral("calendarWidget"));
    calendarWidget->setGeometry(0, 280, 1011, 900);
    tvDate = label(gpFather, "tvDate", QStringLiteral("2022-10"), QRect(0, 186, 1011, 78));
    tvDate->setAlignment(Qt::AlignCenter);
    btnLastMonth = button(gpFather, "btnLastMonth", QString(), QRect(247, 200, 54, 54));
    btnNextMonth = button(gpFather, "btnNextMonth", QString(), QRect(710, 200, 54, 54));
    btnBackToday = button(gpFather, "btnBackToday", QStringLiteral("今天"), QRect(406, 1253, 200, 80));
    twCourse->setCurrentIndex(0);
    // The button lies inside the tab widget's rectangle, right of its tabs: it must be the one on top.
    btnCreateCourse->raise();

    connect(btnCreateCourse, &QPushButton::clicked, this, &ScheduleView::on_btnCreateCourse_clicked);
    connect(btnBackToday, &QPushButton::clicked, this, &ScheduleView::on_btnBackToday_clicked);
    connect(btnLastMonth, &QPushButton::clicked, this, &ScheduleView::on_btnLastMonth_clicked);
    connect(btnNextMonth, &QPushButton::clicked, this, &ScheduleView::on_btnNextMonth_clicked);
    // Connected after the tabs are added. Adding the first tab changes the current index, and the
    // slot uses calendarWidget, which does not exist at that point.
    connect(twCourse, &QTabWidget::currentChanged, this, &ScheduleView::on_twCourse_currentChanged);
}

void ScheduleView::setupCalendar()
{
    BaseCalendarView *c = calendarWidget;
    // Uses the 1011 by 900 set in setupUi(), so this has to run after it and before any scaling.
    c->setDesignSize(c->size());
    c->setWeekItemSize(QSize(136, 101));
    c->setDateItemSize(QSize(136, 133));
    c->setDateButtonSize(QSize(106, 106));
    c->setWeekTitleMode(1);
    c->setWeekViewGeometry(30, 0, 952, 101);
    // Seven cells of 136 fill the width of 952 exactly, and six rows of 133 take 798 of the 800.
    // The top of 101 is the height of the week header, so a change to one size needs the others
    // adjusted.
    c->setDateViewGeometry(30, 101, 952, 800);
    c->setWeekTextStyle(32, QStringLiteral("#FFFFFF"));
    c->setDateTextStyle(32, QStringLiteral("#FFFFFF"), QStringLiteral("#FFFFFF"));
    // Qt reads eight digits as alpha first, so 80 gives white at about half opacity.
    c->setOtherMonthTextColor(QStringLiteral("#80FFFFFF"));
    c->setShowCourseCount(true);
    c->setDateImages(QStringLiteral("/res/image/schedule_date_selected.png"),
                     QStringLiteral("/res/image/schedule_date_today.png"));
    c->saveChildGeometries();
    c->fillWeekHeader();
    c->setSelectedDate(CalendarUtils::today());
    c->fillMonth(CalendarUtils::today());
}

void ScheduleView::resizeEvent(QResizeEvent *event)
{
    BaseItemView::resizeEvent(event);
    // The scale factors are handed over here before applyStyles() computes fonts, radii and row
    // sizes from them.
    childWidgets.apply(event->size(), DesignSize, xScale, yScale);
    applyStyles();
}

void ScheduleView::applyStyles()
{
    // Both helpers read the current factors, so each call rebuilds all the sheets from design
    // sizes and repeated resizes do not add up rounding. Most sizes here use the vertical factor;
    // only tab width and right margin use the horizontal one.
    const auto py = [this](int n) { return TileLayout::scaledPixels(n, yScale); };
    const auto px = [this](int n) { return TileLayout::scaledPixels(n, xScale); };
    gbBackground->setStyleSheet(
        QStringLiteral("QGroupBox#gbBackground{background:#66000000;border:none;border-radius:%1px;}").arg(py(30)));
    gpFather->setStyleSheet(QStringLiteral("QGroupBox#gpFather{background:transparent;border:none;}"));
    btnCreateCourse->setStyleSheet(CourseStyles::fillButton(py(28), py(10)));
    btnBackToday->setStyleSheet(CourseStyles::fillButton(py(32), py(10)));
    tlDateTittle->setStyleSheet(QStringLiteral("font-size:%1px;color:#F07E7E;background:transparent;").arg(py(72)));
    tlLine->setStyleSheet(QStringLiteral("background:#4DFFFFFF;"));
    tvDate->setStyleSheet(QStringLiteral("font-size:%1px;color:#FFFFFF;background:transparent;").arg(py(56)));
    for (QLabel *empty : {tlNoCrouseNormal, tlNoCrouseFar, tlNoCrouseLive})
        empty->setStyleSheet(QStringLiteral("font-size:%1px;color:#FFFFFF;background:transparent;").arg(py(40)));
    btnLastMonth->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/res/image/date_arrow_left.png);"
                                               "background:transparent;border:none;}"));
    btnNextMonth->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/res/image/date_arrow_right.png);"
                                               "background:transparent;border:none;}"));
    twCourse->setStyleSheet(
        QStringLiteral("QTabWidget{font-family:\"Agency FB\";background:transparent;}"
                       "QTabWidget::pane{border:none;background:transparent;}"
                       "QTabWidget::tab-bar{left:0px;}"
                       "QTabBar::tab{width:%1px;height:%2px;margin-top:%3px;margin-bottom:%4px;margin-right:%5px;"
                       "font-size:%6px;color:#FFFFFF;background:transparent;border:%7px solid #DE6F6F;"
                       "border-radius:%8px;}"
                       "QTabBar::tab:selected,QTabBar::tab:hover{background:#DE6F6F;}")
            .arg(px(200))
            .arg(py(80))
            .arg(py(40))
            .arg(py(51))
            .arg(px(30))
            .arg(py(32))
            .arg(qMax(1, py(2)))
            .arg(py(12)));
    // The same calculation as in addRow(), so rows added before and after a resize get equal
    // heights.
    const QSize row(TileLayout::scaledChildRect(QRect(QPoint(), ItemCourse::DesignSize), xScale, yScale).size());
    for (int kind = 0; kind < 3; ++kind) {
        QListWidget *list = listOf(kind);
        list->setStyleSheet(QStringLiteral("QListWidget{background:transparent;border:none;outline:none;}"
                                           "QListWidget::item{background:transparent;}"
                                           "QListWidget::item:hover,QListWidget::item:selected{background:transparent;}"));
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSizeHint(row);
    }
}

int ScheduleView::currentKind() const
{
    // Without the live tab the first two keep their indexes, so an index is the kind.
    return twCourse->currentIndex();
}

QListWidget *ScheduleView::listOf(int kind) const
{
    return kind == 0 ? listNormalView : kind == 1 ? listFarView : listLiveView;
}

QLabel *ScheduleView::emptyLabelOf(int kind) const
{
    return kind == 0 ? tlNoCrouseNormal : kind == 1 ? tlNoCrouseFar : tlNoCrouseLive;
}

// The result follows list order, so an index into it serves as the row position as long as each
// item has its ItemCourse. Items without one are skipped.
QList<ItemCourse *> ScheduleView::rows(int kind) const
{
    QList<ItemCourse *> out;
    QListWidget *list = listOf(kind);
    for (int i = 0; i < list->count(); ++i)
        if (auto *row = qobject_cast<ItemCourse *>(list->itemWidget(list->item(i))))
            out << row;
    return out;
}

// Null while no such dialog is open.
CreateNormalCourseDialog *ScheduleView::normalCourseDialog() const
{
    return normalDialog;
}

CreateFarCourseDialog *ScheduleView::farCourseDialog() const
{
    return farDialog;
}

PublicDialog *ScheduleView::deleteQuestion() const
{
    return deleteDialog;
}

// Gives the full interval each timer was started with, by course id, not the time still left.
QHash<QString, int> ScheduleView::autoOpenIntervals() const
{
    QHash<QString, int> out;
    for (auto it = autoOpenTimers.constBegin(); it != autoOpenTimers.constEnd(); ++it)
        out.insert(it.key(), it.value()->interval());
    return out;
}

QString ScheduleView::token() const
{
    // Read anew for each request instead of being kept, so a token that changes is used from the
    // next call on.
    return PublicUtils::getInstance()->getUserInfo()->getToken();
}

QString ScheduleView::serviceRoot() const
{
    return CloudSettings::serviceRoot(restClient.gatewayBase());
}

void ScheduleView::showToast(const QString &text)
{
    // Over the course column, wherever the tile stands on the screen now.
    const QPoint tile = mapToGlobal(QPoint(0, 0));
    *toastArea = QRect(twCourse->mapToGlobal(QPoint(0, 0)).x(), tile.y(), twCourse->width(), height());
    toast->showMessage(*toastArea, text, 0);
}

QNetworkReply *ScheduleView::post(const char *path, const QJsonObject &body)
{
    // The reply is returned so that the caller can tag it; its result is handled later in
    // onNetworkReplyResponse().
    return restClient.postApi(QLatin1String(path), body, token());
}

// --- calendar and tabs --------------------------------------------------------------------------

void ScheduleView::onCLickCalendar(QDate date)
{
    // A click on the day already listed sends nothing. Code that needs the same day again, as
    // after creating a course, therefore calls requestDay() directly.
    if (date == selectedDate)
        return;
    selectedDate = date;
    requestDay(currentKind(), date);
}

void ScheduleView::onMonthChanged(QDate date)
{
    // Only the title and the badges follow the month; the list stays on selectedDate, which may
    // lie in another month.
    tvDate->setText(monthTitle(date));
    requestMonthCounts();
}

void ScheduleView::on_twCourse_currentChanged(int index)
{
    // Clears the badges of the kind just left, so they do not stand under the new tab while its
    // counts are on the way.
    calendarWidget->setCourseCounts({});
    requestMonthCounts();
    requestDay(index, selectedDate);
}

void ScheduleView::on_btnBackToday_clicked()
{
    calendarWidget->onDateSelect(CalendarUtils::today());
}

void ScheduleView::on_btnLastMonth_clicked()
{
    calendarWidget->showPreviousMonth();
}

void ScheduleView::on_btnNextMonth_clicked()
{
    calendarWidget->showNextMonth();
}

void ScheduleView::requestMonthCounts()
{
    // The month on display: its badges are the ones to show, whichever day is listed.
    const int kind = currentKind();
    const QDate month = calendarWidget->shownMonthStart();
    if (!month.isValid())
        return;
    QNetworkReply *reply = post(CourseApi::monthCountPath(kind), CourseApi::monthCountBody(kind, month));
    // The tags record what was asked. By the time the answer comes, the tab or the month may have
    // changed, and the answer itself is not relied on to tell.
    reply->setProperty(kKindTag, kind);
    reply->setProperty(kDateTag, month);
}

void ScheduleView::requestDay(int kind, QDate day)
{
    // currentIndex() is -1 in an empty tab widget, and a null date has no list to ask for; neither
    // leads to a request.
    if (!day.isValid() || kind < 0 || kind > 2)
        return;
    QNetworkReply *reply = post(CourseApi::dayListPath(kind), CourseApi::dayListBody(kind, day));
    reply->setProperty(kKindTag, kind);
    reply->setProperty(kDateTag, day);
}

void ScheduleView::requestRegularDay(QDate day)
{
    requestDay(0, day);
}

void ScheduleView::requestInteractiveDay(QDate day)
{
    requestDay(1, day);
}

void ScheduleView::requestLiveDay(QDate day)
{
    requestDay(2, day);
}

// --- replies ------------------------------------------------------------------------------------

void ScheduleView::onNetworkReplyResponse(QNetworkReply *mIpReply)
{
    // Scheduled first, so each return below is covered. The reply stays usable until control is
    // back in the event loop.
    mIpReply->deleteLater();
    // A transport failure gives the same message for each kind of request and leaves lists,
    // dialogs and badges as they are.
    if (mIpReply->error() != QNetworkReply::NoError) {
        showToast(QStringLiteral("网络异常，请检查网络状态"));
        return;
    }
    const ApiReply reply = ApiReply::parse(mIpReply->readAll());
    if (!reply.isObject())
        return;
    const QString path = mIpReply->url().path();
    const QString base = QUrl(restClient.gatewayBase()).path();
    // The gateway may have a path of its own: with /gw, the constant /day/list matches
    // /gw/day/list. QUrl::path() leaves out a query string, so a query on a request does not
    // change its branch.
    const auto is = [&](const char *p) { return path == base + QLatin1String(p); };
    // A reply without tags yields kind 0 and a null date. The details request is sent untagged,
    // and its branch reads neither.
    const int kind = mIpReply->property(kKindTag).toInt();
    const QDate asked = mIpReply->property(kDateTag).toDate();

    if (is(CourseApi::kRegularCountPath) || is(CourseApi::kFarCountPath) || is(CourseApi::kLiveCountPath)) {
        // Only for the tab and the month they were asked for: a slow reply must not paint another's badges.
        if (reply.isSuccess() && kind == currentKind() && asked == calendarWidget->shownMonthStart())
            calendarWidget->setCourseCounts(CourseReplies::monthCounts(kind, reply.data().toArray()));
    } else if (is(CourseApi::kRegularDayPath) || is(CourseApi::kFarDayPath) || is(CourseApi::kLiveDayPath)) {
        // Only the live list reports a refusal. For the other two kinds the rows already shown
        // simply stay.
        if (!reply.isSuccess()) {
            if (kind == 2)
                showToast(reply.msg());
        } else if (asked == selectedDate) {
            // Only the day is checked, not the tab, because each kind fills its own list even
            // while hidden. If the 3rd and then the 4th are clicked, a late answer for the 3rd is
            // dropped.
            if (kind == 0)
                fillRegular(reply.data().toArray());
            else if (kind == 1)
                fillInteractive(reply.dataObject());
            else
                fillLive(reply.dataObject());
        }
    } else if (is(CourseApi::kFarDetailsPath)) {
        if (!reply.isSuccess()) {
            showToast(reply.msg());
            return;
        }
        CourseFarInfo *record = CourseReplies::farDetails(reply.dataObject());
        // Does nothing if an interactive dialog is already open; edit mode is then applied to that
        // one.
        openFarDialog(selectedDate);
        farDialog->setEditMode(true, record, pendingPosition);
        farDialog->show();
        // The record belongs to this branch and is freed once the dialog has been given it.
        delete record;
    } else if (is(CourseApi::kRegularRemovePath) || is(CourseApi::kFarDeletePath) || is(CourseApi::kLiveDeletePath)) {
        if (!reply.isSuccess()) {
            showToast(reply.msg());
            return;
        }
        // The course is gone on the server, so a dialog that may still be editing it is closed
        // before its row is removed.
        if (kind == 0)
            dropNormalDialog();
        else if (kind == 1)
            dropFarDialog();
        // The row is found by id, not by the position at the time of the request, because the list
        // may have been refilled since.
        removeRow(kind, mIpReply->property(kIdTag).toString());
    }
}

// --- rows ---------------------------------------------------------------------------------------

void ScheduleView::clearRows(int kind)
{
    QListWidget *list = listOf(kind);
    // Runs from the end so that the indexes still to visit do not shift. The row widget is fetched
    // while its item is still in the list, since itemWidget() finds it through the item's place
    // there.
    for (int i = list->count() - 1; i >= 0; --i) {
        QListWidgetItem *item = list->item(i);
        delete list->itemWidget(item);
        delete list->takeItem(i);
    }
    list->clear();
}

void ScheduleView::addRow(int kind, ItemCourse *row)
{
    QListWidget *list = listOf(kind);
    // Giving the list as parent appends the item at once, which setItemWidget() needs. Rows thus
    // appear in the order of the calls.
    auto *item = new QListWidgetItem(list);
    item->setFlags(Qt::ItemIsEnabled);
    item->setSizeHint(TileLayout::scaledChildRect(QRect(QPoint(), ItemCourse::DesignSize), xScale, yScale).size());
    list->setItemWidget(item, row);
    connect(row, &ItemCourse::signalDeleteCourse, this, &ScheduleView::onDeleteCourse);
}

void ScheduleView::showRows(int kind)
{
    // List and empty label share the same area of the page, so exactly one of them is made
    // visible.
    const bool any = listOf(kind)->count() > 0;
    listOf(kind)->setVisible(any);
    emptyLabelOf(kind)->setVisible(!any);
}

void ScheduleView::fillRegular(const QJsonArray &courses)
{
    clearRows(0);
    // The timers belong to the day being listed; those of the previous answer go before
    // prepareCourseware() sets new ones.
    clearAutoOpenTimers();
    // The course folder is made only once a course brings courseware to keep in it.
    const bool anyCourseware = std::any_of(courses.begin(), courses.end(), [](const QJsonValue &v) {
        // A missing key and an empty object both give an empty result here, so neither counts as
        // courseware.
        return !v.toObject().value(QStringLiteral("uploadFile")).toObject().isEmpty();
    });
    const QString courseDir = anyCourseware ? FileUtils::getCourseDir() : QString();
    // Entries beyond the daily limit are ignored: they get no row, no download and no timer.
    for (int i = 0; i < courses.size() && i < CourseReplies::kMaxCoursesPerDay; ++i) {
        CourseNormalInfo *course =
            CourseReplies::regularCourse(courses.at(i).toObject(), restClient.gatewayBase(), courseDir);
        prepareCourseware(course);
        auto *row = new ItemCourse(listNormalView, 0, i);
        row->setNormalCourse(course);
        // Without a local path there is nothing for onCourseOnNormal() to open, so the button is
        // switched off.
        if (course->getLocalFilePath().isEmpty())
            row->setStartButtonEnabled(false);
        addRow(0, row);
        connect(row, &ItemCourse::signalEditCourseNormal, this, &ScheduleView::onEditCourseNormal);
        connect(row, &ItemCourse::signalCourseOnNormal, this, &ScheduleView::onCourseOnNormal);
    }
    showRows(0);
}

void ScheduleView::fillInteractive(const QJsonObject &data)
{
    clearRows(1);
    const QList<CourseFarInfo *> sections = CourseReplies::farSections(data);
    for (int i = 0; i < sections.size(); ++i) {
        // The kind passed here must match the list, because a row's delete signal carries a type
        // that picks the delete request.
        auto *row = new ItemCourse(listFarView, 1, i);
        row->setFarCourse(sections.at(i));
        addRow(1, row);
        connect(row, &ItemCourse::signalEditCourseFar, this, &ScheduleView::onEditCourseFar);
        connect(row, &ItemCourse::signalCourseOnFar, this, &ScheduleView::onCourseOnFar);
    }
    listFarView->setCurrentRow(0);
    showRows(1);
}

void ScheduleView::fillLive(const QJsonObject &data)
{
    clearRows(2);
    const QList<CourseLiveInfo *> courses = CourseReplies::liveCourses(data);
    for (int i = 0; i < courses.size(); ++i) {
        auto *row = new ItemCourse(listLiveView, 2, i);
        row->setLiveCourse(courses.at(i));
        addRow(2, row);
        connect(row, &ItemCourse::signalEditCourseLive, this, &ScheduleView::onEditCourseLive);
        connect(row, &ItemCourse::signalCourseOnLive, this, &ScheduleView::onCourseOnLive);
    }
    showRows(2);
}

ItemCourse *ScheduleView::rowOf(int kind, const QObject *record) const
{
    // Compares addresses only and does not read the record. The result is null when no row of that
    // kind holds it, so callers test it.
    for (ItemCourse *row : rows(kind))
        if (row->normalCourse() == record || row->farCourse() == record || row->liveCourse() == record)
            return row;
    return nullptr;
}

void ScheduleView::removeRow(int kind, const QString &courseId)
{
    // An empty id matches no row, so such a call only refreshes the counts.
    const QList<ItemCourse *> listed = rows(kind);
    for (int i = 0; i < listed.size(); ++i)
        if (!courseId.isEmpty() && listed.at(i)->courseId() == courseId) {
            removeRowAt(kind, i);
            return;
        }
    // The course is no longer listed (another day came meanwhile): only the badges change.
    requestMonthCounts();
}

void ScheduleView::removeRowAt(int kind, int position)
{
    QListWidget *list = listOf(kind);
    // A position may come from a dialog opened earlier, when the list was longer, so it is checked
    // against the present list.
    if (position < 0 || position >= list->count())
        return;
    QListWidgetItem *item = list->takeItem(position);
    delete list->itemWidget(item);
    delete item;
    // Rows carry their own position in their signals. With rows 0, 1 and 2, removing 1 makes the
    // old row 2 the new row 1, and it must report 1 from then on.
    const QList<ItemCourse *> left = rows(kind);
    for (int i = 0; i < left.size(); ++i)
        left.at(i)->setPosition(i);
    if (left.isEmpty()) {
        list->hide();
        emptyLabelOf(kind)->show();
    }
    requestMonthCounts();
}

void ScheduleView::onDeleteNormalCourseSuccess(int Position)
{
    removeRowAt(0, Position);
}

// --- creating, editing, deleting ----------------------------------------------------------------

void ScheduleView::openNormalDialog(QDate date)
{
    // At most one regular dialog exists. A second call keeps the open one and its date, and avoids
    // connecting the signals twice.
    if (normalDialog)
        return;
    // Has no parent, so dropNormalDialog() or the destructor has to delete it.
    normalDialog = new CreateNormalCourseDialog(nullptr, date);
    connect(normalDialog, &CreateNormalCourseDialog::signalCloseCreateNormal, this,
            &ScheduleView::onCloseCreateNormalDialog);
    connect(normalDialog, &CreateNormalCourseDialog::createNormalSuccess, this, &ScheduleView::onCreatNormalSuccess);
    connect(normalDialog, &CreateNormalCourseDialog::signalEditNormalSuccess, this, &ScheduleView::onEditNormalSuccess);
    connect(normalDialog, &CreateNormalCourseDialog::signalDeleteNormalCourse, this, &ScheduleView::onDeleteCourse);
    connect(normalDialog, &CreateNormalCourseDialog::signalDeleteNormalSuccess, this,
            &ScheduleView::onDeleteNormalCourseSuccess);
}

void ScheduleView::openFarDialog(QDate date)
{
    if (farDialog)
        return;
    farDialog = new CreateFarCourseDialog(nullptr, date);
    connect(farDialog, &CreateFarCourseDialog::signalCloseCreateFar, this, &ScheduleView::onCloseCreateFarDialog);
    connect(farDialog, &CreateFarCourseDialog::signalCreateFarSuccess, this, &ScheduleView::onCreatFarSuccess);
    connect(farDialog, &CreateFarCourseDialog::signalDeleteFarCourse, this, &ScheduleView::onDeleteCourse);
}

// Deleted one event-loop turn later: the dialog's own signal may still be running.
void ScheduleView::dropNormalDialog()
{
    if (normalDialog)
        normalDialog->deleteLater();
    // Cleared at once, not when the deletion happens, so a new dialog can be opened in the same
    // event-loop turn.
    normalDialog = nullptr;
}

void ScheduleView::dropFarDialog()
{
    if (farDialog)
        farDialog->deleteLater();
    farDialog = nullptr;
}

void ScheduleView::on_btnCreateCourse_clicked()
{
    switch (currentKind()) {
    case 0:
        // A new course starts from today, not from the selected day. If a dialog is already open,
        // the open call changes nothing and the dialog is just shown again.
        openNormalDialog(CalendarUtils::today());
        normalDialog->show();
        break;
    case 1:
        openFarDialog(CalendarUtils::today());
        farDialog->show();
        break;
    case 2:
        // Live courses have no dialog here; they are created on a web page in the system browser.
        QDesktopServices::openUrl(QUrl(CourseApi::liveCreatePage(serviceRoot(), token())));
        break;
    default:
        break;
    }
}

void ScheduleView::onEditCourseNormal(CourseNormalInfo *mCourseNormalInfo, int position)
{
    // Unlike the create button, an edit is ignored while a dialog is open, so input already in it
    // is not replaced by another course.
    if (normalDialog)
        return;
    openNormalDialog(selectedDate);
    normalDialog->setEditMode(true, mCourseNormalInfo, position);
    normalDialog->show();
}

void ScheduleView::onEditCourseFar(CourseFarInfo *mCourseFarInfo, int position)
{
    if (!mCourseFarInfo)
        return;
    // Editing an interactive course takes two steps: the details are requested here, and the
    // dialog opens when they arrive. The position has to wait in a member because the reply does
    // not carry it.
    pendingPosition = position;
    post(CourseApi::kFarDetailsPath, QJsonObject{{"deliverId", mCourseFarInfo->getDeliverId()}});
}

void ScheduleView::onEditCourseLive(CourseLiveInfo *mCourseLiveInfo, int)
{
    if (mCourseLiveInfo)
        QDesktopServices::openUrl(QUrl(CourseApi::liveEditPage(serviceRoot(), mCourseLiveInfo->getLiveId(), token())));
}

void ScheduleView::onCreatFarSuccess(bool isEdit)
{
    showToast(isEdit ? QStringLiteral("编辑成功") : QStringLiteral("创建成功"));
    dropFarDialog();
    requestMonthCounts();
    // Asked for directly, since selectedDate is unchanged and onCLickCalendar() would ignore it.
    // The new course appears only if it falls on the day listed.
    requestDay(1, selectedDate);
}

void ScheduleView::onCreatNormalSuccess()
{
    showToast(QStringLiteral("创建成功"));
    dropNormalDialog();
    requestMonthCounts();
    requestDay(0, selectedDate);
}

void ScheduleView::onEditNormalSuccess()
{
    showToast(QStringLiteral("编辑成功"));
    dropNormalDialog();
    requestMonthCounts();
    requestDay(0, selectedDate);
}

void ScheduleView::onCloseCreateFarDialog()
{
    dropFarDialog();
}

void ScheduleView::onCloseCreateNormalDialog()
{
    dropNormalDialog();
}

void ScheduleView::onDeleteCourse(QString courseId, int type, int position)
{
    // While one question is open, further delete requests are ignored, so the answer can only
    // refer to the course first asked about.
    if (deleteDialog)
        return;
    deleteDialog = new PublicDialog(nullptr);
    deleteDialog->setWindowModality(Qt::ApplicationModal);
    connect(deleteDialog, &PublicDialog::signalDialogCancel, this, [this] {
        // The dialog is still emitting when this runs, so it is deleted later. Clearing the
        // pointer lets the next question open.
        deleteDialog->deleteLater();
        deleteDialog = nullptr;
    });
    // Id, type and position are captured as copies, so the request does not depend on the row or
    // dialog that asked still being there.
    connect(deleteDialog, &PublicDialog::signalDialogConfirm, this, [this, courseId, type, position] {
        deleteCourseRequest(courseId, type, position);
        deleteDialog->deleteLater();
        deleteDialog = nullptr;
    });
    deleteDialog->showOnScreen(QStringLiteral("确定删除课程？"));
}

void ScheduleView::deleteCourseRequest(QString courseId, int type, int position)
{
    pendingPosition = position;
    // Stays null for a type other than 0, 1 or 2; nothing is sent then, and there is nothing to
    // tag.
    QNetworkReply *reply = nullptr;
    if (type == 0)
        reply = post(CourseApi::kRegularRemovePath, QJsonObject{{"regularCourseIdList", QJsonArray{courseId}}});
    else if (type == 1)
        reply = restClient.postApi(QLatin1String(CourseApi::kFarDeletePath) + CourseApi::deleteQuery(1, courseId),
                                   QJsonObject(), token());
    else if (type == 2)
        reply = restClient.deleteApi(QLatin1String(CourseApi::kLiveDeletePath) + CourseApi::deleteQuery(2, courseId),
                                     token());
    if (!reply)
        return;
    // Read back in onNetworkReplyResponse(): the kind picks the dialog to close and the list, the
    // id picks the row.
    reply->setProperty(kKindTag, type);
    reply->setProperty(kIdTag, courseId);
}

// --- starting courses and courseware ------------------------------------------------------------

void ScheduleView::onCourseOnFar(CourseFarInfo *mCourseFarInfo, int)
{
    if (!mCourseFarInfo)
        return;
    const QDateTime end = QDateTime::fromString(mCourseFarInfo->getPeriodEtime(), QLatin1String(kTimeFormat));
    // The end is exclusive: a course ending at 10:00:00 can be started at 09:59:59 but not at
    // 10:00:00.
    if (CalendarUtils::now() < end) {
        // The remote-classroom program signs the teacher in from the user name and password it is given.
        if (!ProcessUtils::launchSiblingApp(this, 1))
            showToast(QStringLiteral("该应用未安装"));
        return;
    }
    showToast(QStringLiteral("课程已结束"));
    // The row was drawn when the course could still be started, so it is told to update. It may
    // have been replaced since, hence the test.
    if (ItemCourse *row = rowOf(1, mCourseFarInfo))
        row->refreshTimeState();
}

void ScheduleView::onCourseOnLive(CourseLiveInfo *mCourseLiveInfo, int)
{
    if (!mCourseLiveInfo)
        return;
    // The same rule as for interactive courses: from the end time on, the page is not opened and
    // the row is refreshed.
    if (CalendarUtils::now() < mCourseLiveInfo->getEndTime()) {
        QDesktopServices::openUrl(
            QUrl(CourseApi::liveDetailPage(serviceRoot(), mCourseLiveInfo->getLiveId(), token())));
        return;
    }
    showToast(QStringLiteral("课程已结束"));
    if (ItemCourse *row = rowOf(2, mCourseLiveInfo))
        row->refreshTimeState();
}

void ScheduleView::onCourseOnNormal(CourseNormalInfo *mCourseNormalInfo, int)
{
    if (!mCourseNormalInfo || mCourseNormalInfo->getLocalFilePath().isEmpty())
        return;
    const QString path = mCourseNormalInfo->getLocalFilePath();
    // Goes through openCourseware() only to show its message for unsupported kinds. Checking this
    // first means such a file is never downloaded on a click.
    if (!CourseReplies::isOpenableCourseware(path)) {
        openCourseware(path, true);
        return;
    }
    if (QFileInfo(path).isFile()) {
        openCourseware(path, true);
        return;
    }
    const QString folder = QFileInfo(path).path();
    QDir().mkpath(folder);
    // Set before the task is added, so its finish can be recognised however soon it comes. Only
    // one path is remembered: clicking a second course means the first file is not opened when it
    // arrives.
    pendingCoursewarePath = path;
    // Refused when the file is queued already: it opens when that download ends, at this same path.
    DownloaderHelper::getInstance()->addNormalTask(this, mCourseNormalInfo->getFileUrl(),
                                                   mCourseNormalInfo->getFileSize(),
                                                   mCourseNormalInfo->getFileName(), folder, QString());
}

void ScheduleView::onDownloadFinish(QString, QString fullPath)
{
    // Most finished downloads were only fetched ahead of time; a file is opened here only if a
    // click is waiting for exactly this path.
    if (pendingCoursewarePath.isEmpty() || pendingCoursewarePath != fullPath)
        return;
    // Cleared before opening, so a later finish for the same path does not open the file again.
    pendingCoursewarePath.clear();
    openCourseware(fullPath, false);
}

void ScheduleView::prepareCourseware(CourseNormalInfo *course)
{
    const QString path = course->getLocalFilePath();
    // Courseware of a kind that is never opened is not fetched either.
    if (path.isEmpty() || !CourseReplies::isOpenableCourseware(path))
        return;
    const QString folder = QFileInfo(path).path();
    QDir().mkpath(folder);
    // Fetched ahead as soon as the day is listed, even if no timer is set below. A file already on
    // disk is not fetched again.
    if (!QFileInfo(path).isFile())
        DownloaderHelper::getInstance()->addNormalTask(nullptr, course->getFileUrl(), course->getFileSize(),
                                                       course->getFileName(), folder, QString());
    const qint64 delay =
        CourseReplies::autoOpenDelayMs(course->getStartTime(), course->getAutoOpenTime(), CalendarUtils::now());
    // A negative delay means no automatic opening. A delay of 0 still sets a timer, which fires on
    // the next turn of the event loop.
    if (delay < 0)
        return;
    const QString id = course->getId();
    // If an id occurs twice in one answer, the later entry replaces the earlier timer instead of
    // leaving it running outside the hash.
    delete autoOpenTimers.take(id);
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    autoOpenTimers.insert(id, timer);
    // Works on copies of id and path, so the timer does not need the course record to live until
    // it fires.
    connect(timer, &QTimer::timeout, this, [this, id, path] { openTimedCourseware(id, path); });
    // QTimer takes its interval as an int of milliseconds, which ends at about 24.8 days; the
    // limit keeps the cast from overflowing.
    timer->start(int(qMin<qint64>(delay, std::numeric_limits<int>::max())));
}

void ScheduleView::clearAutoOpenTimers()
{
    // Deletes the timers as well as the entries, so none of them can fire for a list that has been
    // replaced.
    qDeleteAll(autoOpenTimers);
    autoOpenTimers.clear();
}

void ScheduleView::openTimedCourseware(const QString &courseId, const QString &localPath)
{
    // Called from the timer's own timeout, so the timer must not be deleted on the spot. Taking it
    // out of the hash first keeps clearAutoOpenTimers() from deleting it a second time.
    if (QTimer *timer = autoOpenTimers.take(courseId))
        timer->deleteLater();
    // If the download has not finished by then, nothing opens and no message appears; the teacher
    // can still start it from the row.
    if (QFileInfo(localPath).isFile())
        openCourseware(localPath, false);
}

void ScheduleView::openCourseware(const QString &path, bool teacherAsked)
{
    // The last check before a file goes to the system, shared by clicks, finished downloads and
    // timers. Only a click gets a message, so automatic openings stay quiet.
    if (!CourseReplies::isOpenableCourseware(path)) {
        if (teacherAsked)
            showToast(QStringLiteral("不支持打开此类课件"));
        return;
    }
    FileUtils::openLocalFile(path);
}
