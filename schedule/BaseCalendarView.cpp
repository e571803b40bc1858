/*
 * Draws a month as two icon-mode lists, one for the weekday header and one for the days, whose
 * items carry the cell widgets. fillMonth throws away the day cells and builds new ones; a cell's
 * signal leads to onDateSelect, which either re-marks the cells on display or refills the grid for
 * another month. A resize recomputes the two scale factors and pushes new item sizes into both
 * lists. The fill methods use the same factors, so cells built after a resize match those that
 * were resized.
 */
#include "schedule/BaseCalendarView.h"

#include "schedule/CalendarScaling.h"
#include "schedule/CalendarUtils.h"
#include "schedule/ItemDate.h"
#include "schedule/ItemWeek.h"

#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>

namespace
{
// Six weeks of seven days. A 31-day month that starts on a Sunday needs 6 + 31 = 37 cells, more
// than five rows hold.
constexpr int kCells = 42;
const QSize kBadgeSize(72, 27);
constexpr int kBadgeFontPx = 18;
const char *const kBadgeColor = "#FFFFFF";

// A list whose cells fill its width exactly: the icon layout wraps a row as soon as its last cell
// reaches the viewport's last pixel, so the viewport reaches one pixel past the list.
class CellList final : public QListWidget
{
public:
    explicit CellList(QWidget *parent) : QListWidget(parent) { setViewportMargins(0, 0, -1, -1); }
};

// Nothing here fixes seven columns: a row breaks where the next cell no longer fits, so the cell
// width and the list width have to agree.
void prepareList(QListWidget *list)
{
    list->setViewMode(QListView::IconMode);
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(true);
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setSpacing(0);
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Cell sizes are truncated while the list's own width is rounded up, so seven cells still fit a
// row: at a factor of 1.01 an 80 px cell stays 80 and a 560 px list becomes 566.
QSize scaledItem(const QSize &size, float xs, float ys)
{
    return QSize(CalendarScaling::pixels(size.width(), xs), CalendarScaling::pixels(size.height(), ys));
}
} // namespace

BaseCalendarView::BaseCalendarView(QWidget *parent) : QWidget(parent)
{
    // Has to come first: it creates the lists and sets the window size that becomes the design
    // canvas below.
    setupUi();
    designWidth = width();
    designHeight = height();
    weekItemSize = QSize(designWidth / 7, designHeight / 7);
    dateItemSize = weekItemSize;
    prepareList(listWeekView);
    prepareList(listDateView);
    listWeekView->setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void BaseCalendarView::setupUi()
{
    setObjectName(QStringLiteral("BaseCalendarView"));
    setWindowTitle(QStringLiteral("Form"));
    resize(560, 465);
    listWeekView = new CellList(this);
    listWeekView->setObjectName(QStringLiteral("listWeekView"));
    listWeekView->setGeometry(0, 0, 560, 46);
    listWeekView->setStyleSheet(QStringLiteral("background:#086A74;"));
    listDateView = new CellList(this);
    listDateView->setObjectName(QStringLiteral("listDateView"));
    listDateView->setGeometry(0, 46, 560, 419);
    listDateView->setStyleSheet(QStringLiteral("background:#3F0874;"));
}

// The canvas is stored before the resize because resizeEvent divides by it; at exactly this size
// both factors are 1.
void BaseCalendarView::setDesignSize(QSize size)
{
    designWidth = size.width();
    designHeight = size.height();
    resize(size);
}

void BaseCalendarView::setWeekViewGeometry(int x, int y, int w, int h)
{
    listWeekView->setGeometry(x, y, w, h);
}

void BaseCalendarView::setDateViewGeometry(int x, int y, int w, int h)
{
    listDateView->setGeometry(x, y, w, h);
}

void BaseCalendarView::setWeekTextStyle(int fontPx, QString color)
{
    weekFontPx = fontPx;
    weekColor = std::move(color);
}

void BaseCalendarView::setDateTextStyle(int fontPx, QString normalColor, QString selectedColor)
{
    dateFontPx = fontPx;
    dateColor = std::move(normalColor);
    dateSelectedColor = std::move(selectedColor);
}

void BaseCalendarView::setDateImages(QString selected, QString today)
{
    selectedImage = std::move(selected);
    todayImage = std::move(today);
}

// Switching off reaches the cells on display at once, through the list and through each button.
// Switching on only opens the list to the mouse again; new cells get the flag from fillMonth.
void BaseCalendarView::setDateClickable(bool on)
{
    dateClickable = on;
    listDateView->setAttribute(Qt::WA_TransparentForMouseEvents, !on);
    if (!on)
        for (ItemDate *cell : dateCells())
            cell->dateButton()->setEnabled(false);
}

// Records the rectangles that later resizes multiply, with widget and rectangle paired by index.
// Call it while the lists sit at their design geometry; rectangles taken after scaling would be
// scaled a second time.
void BaseCalendarView::saveChildGeometries()
{
    childWidgets = {listDateView, listWeekView};
    childRects = {listDateView->geometry(), listWeekView->geometry()};
}

void BaseCalendarView::fillWeekHeader()
{
    // Mode 0 gives 周一, mode 1 gives 星期一, and other values leave the bare 一.
    QString prefix;
    if (weekTitleMode == 0)
        prefix = QStringLiteral("周");
    else if (weekTitleMode == 1)
        prefix = QStringLiteral("星期");
    static const char *const names[] = {"一", "二", "三", "四", "五", "六", "日"};
    // Runs backwards so that taking a row does not shift those still to visit. The cell goes
    // before its item because the item is the key that finds it.
    for (int row = listWeekView->count() - 1; row >= 0; --row) {
        QListWidgetItem *item = listWeekView->item(row);
        delete listWeekView->itemWidget(item);
        delete listWeekView->takeItem(row);
    }
    listWeekView->clear();
    const QSize hint = scaledItem(weekItemSize, xScale, yScale);
    for (const char *name : names) {
        // Given the list as parent, the item is appended at once, which setItemWidget relies on.
        auto *item = new QListWidgetItem(listWeekView);
        item->setFlags(Qt::ItemIsEnabled);
        item->setSizeHint(hint);
        auto *cell = new ItemWeek(listWeekView, weekItemSize, weekFontPx, weekColor);
        cell->setText(prefix + QString::fromUtf8(name));
        listWeekView->setItemWidget(item, cell);
    }
    listWeekView->setCurrentRow(0);
}

QList<QDate> BaseCalendarView::monthGrid(QDate date)
{
    QList<QDate> dates;
    if (!date.isValid())
        return dates;
    const QDate first(date.year(), date.month(), 1);
    // dayOfWeek is 1 for Monday, so a month whose 1st is a Wednesday (3) steps back 1 - 3 = -2
    // days to its Monday, and one that starts on a Monday steps back 0.
    const QDate start = first.addDays(1 - first.dayOfWeek());
    for (int i = 0; i < kCells; ++i)
        dates << start.addDays(i);
    return dates;
}

void BaseCalendarView::clearDateCells()
{
    for (int row = listDateView->count() - 1; row >= 0; --row) {
        QListWidgetItem *item = listDateView->item(row);
        QWidget *cell = listDateView->itemWidget(item);
        listDateView->removeItemWidget(item);
        delete cell;
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete listDateView->takeItem(row);
    }
    listDateView->clear();
}

// Rebuilds the grid for the month that contains date; an invalid date leaves the current one
// standing. It emits no signal and does not apply the stored course counts, so they have to be set
// again after a fill.
void BaseCalendarView::fillMonth(QDate date)
{
    if (!date.isValid())
        return;
    shownMonth = QDate(date.year(), date.month(), 1);
    clearDateCells();
    const QSize hint = scaledItem(dateItemSize, xScale, yScale);
    for (const QDate &d : monthGrid(date)) {
        auto *item = new QListWidgetItem;
        item->setFlags(Qt::ItemIsEnabled);
        item->setSizeHint(hint);
        ItemDate *cell = showCourseCount
                             ? new ItemDate(listDateView, dateItemSize, dateButtonSize, dateFontPx, dateColor,
                                            dateSelectedColor, otherMonthColor, kBadgeSize, kBadgeFontPx,
                                            QString::fromLatin1(kBadgeColor), selectedImage, todayImage, d,
                                            shownMonth.month(), dateClickable, pastDatesSelectable)
                             : new ItemDate(listDateView, dateItemSize, dateButtonSize, dateFontPx, dateColor,
                                            dateSelectedColor, otherMonthColor, selectedImage, todayImage, d,
                                            shownMonth.month(), dateClickable, pastDatesSelectable);
        // Each new cell is told the selected day, so a selection survives paging away and back.
        cell->markDate(selectedDate);
        connect(cell, &ItemDate::signalSelectDate, this, &BaseCalendarView::onDateSelect);
        listDateView->addItem(item);
        listDateView->setItemWidget(item, cell);
    }
    listDateView->setCurrentRow(0);
}

void BaseCalendarView::setCourseCounts(const QHash<QDate, int> &counts)
{
    courseCounts = counts;
    const QList<ItemDate *> cells = dateCells();
    for (int i = cells.size() - 1; i >= 0; --i) {
        ItemDate *cell = cells.at(i);
        // Reset first, so a day absent from the new table does not keep its earlier count.
        cell->setCourseCount(0);
        const auto it = courseCounts.constFind(cell->date());
        if (it != courseCounts.constEnd())
            cell->setCourseCount(it.value());
    }
}

// False until the first fillMonth, so a day selected before that takes the path that fills its
// month.
bool BaseCalendarView::inShownMonth(QDate date) const
{
    return shownMonth.isValid() && date.year() == shownMonth.year() && date.month() == shownMonth.month();
}

void BaseCalendarView::onDateSelect(QDate date)
{
    if (!date.isValid())
        return;
    if (!pastDatesSelectable && date < CalendarUtils::today())
        return;
    // A repeated pick is ignored only while its month is showing; after paging away, the same date
    // brings its month back.
    if (date == selectedDate && inShownMonth(date))
        return;
    // Stored before fillMonth runs, because fillMonth marks the new cells from it.
    selectedDate = date;
    if (inShownMonth(date)) {
        const QList<ItemDate *> cells = dateCells();
        for (int i = cells.size() - 1; i >= 0; --i)
            cells.at(i)->markDate(selectedDate);
    } else {
        fillMonth(date);
        emit signalMonthChage(date);
    }
    emit signalSelectDate(date);
}

// shownMonth is the 1st, so stepping never has to clamp a day such as 31 to a shorter month.
// Paging leaves the selection alone.
void BaseCalendarView::showPreviousMonth()
{
    const QDate d = shownMonth.addMonths(-1);
    fillMonth(d);
    emit signalMonthChage(d);
}

void BaseCalendarView::showNextMonth()
{
    const QDate d = shownMonth.addMonths(1);
    fillMonth(d);
    emit signalMonthChage(d);
}

void BaseCalendarView::showPreviousYear()
{
    const QDate d = shownMonth.addYears(-1);
    fillMonth(d);
    emit signalMonthChage(d);
}

void BaseCalendarView::showNextYear()
{
    const QDate d = shownMonth.addYears(1);
    fillMonth(d);
    emit signalMonthChage(d);
}

// Cells come in row order, which is date order. Items without an ItemDate are skipped, and the
// list is empty before the first fill.
QList<ItemDate *> BaseCalendarView::dateCells() const
{
    QList<ItemDate *> cells;
    for (int row = 0; row < listDateView->count(); ++row)
        if (auto *cell = qobject_cast<ItemDate *>(listDateView->itemWidget(listDateView->item(row))))
            cells << cell;
    return cells;
}

QList<ItemWeek *> BaseCalendarView::weekCells() const
{
    QList<ItemWeek *> cells;
    for (int row = 0; row < listWeekView->count(); ++row)
        if (auto *cell = qobject_cast<ItemWeek *>(listWeekView->itemWidget(listWeekView->item(row))))
            cells << cell;
    return cells;
}

void BaseCalendarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Writes xScale and yScale through its reference parameters, so it must run before
    // restyleLists reads them.
    CalendarScaling::apply(event->size(), QSize(designWidth, designHeight), childWidgets, childRects, xScale, yScale);
    restyleLists();
}

// Replaces the style sheets from setupUi, so the backgrounds set there last only until the first
// resize.
void BaseCalendarView::restyleLists()
{
    const QString sheet = QStringLiteral("QListWidget{border:none;outline:none;background:transparent;}"
                                         "QListWidget::item{width:%1px;height:%2px;outline:none;}"
                                         "QListWidget::item:focus{background:#00FFFFFF;}"
                                         "QListWidget::item:hover{background:transparent;}");
    const QSize week = scaledItem(weekItemSize, xScale, yScale);
    const QSize day = scaledItem(dateItemSize, xScale, yScale);
    listWeekView->setStyleSheet(sheet.arg(week.width()).arg(week.height()));
    listDateView->setStyleSheet(sheet.arg(day.width()).arg(day.height()));
    // The item widgets follow their items' size hints.
    for (int row = 0; row < listWeekView->count(); ++row)
        listWeekView->item(row)->setSizeHint(week);
    for (int row = 0; row < listDateView->count(); ++row)
        listDateView->item(row)->setSizeHint(day);
    // Lays the items out now, so the cells take their new places within the same resize.
    listWeekView->doItemsLayout();
    listDateView->doItemsLayout();
}
