/*
 * Declares the month grid widget that an owner configures, fills and then listens to. The owner
 * sets sizes, fonts and pictures, places the two lists, calls saveChildGeometries, and then fills
 * the header and a month. After that, picks and the paging calls refill the days when the month
 * changes and report through the signals. Cells are kept only in the lists, so dateCells and
 * weekCells gather them anew on each call, and their pointers last only until the next fill.
 */
#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QRect>
#include <QWidget>

class ItemDate;
class ItemWeek;
class QListWidget;

// The month grid: a header of seven weekdays and 42 day cells in six rows, Monday first, padded
// with the neighbouring months' days. Every size, colour and picture comes from the owner; the
// view keeps the month on display and the selected day.
class BaseCalendarView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BaseCalendarView)
public:
    explicit BaseCalendarView(QWidget *parent = nullptr);

    // Configuration; each takes effect for cells and headers built afterwards.
    void setDesignSize(QSize size);
    void setWeekItemSize(QSize size) { weekItemSize = size; }
    void setDateItemSize(QSize size) { dateItemSize = size; }
    void setDateButtonSize(QSize size) { dateButtonSize = size; }
    void setWeekTitleMode(int mode) { weekTitleMode = mode; }
    void setWeekViewGeometry(int x, int y, int w, int h);
    void setDateViewGeometry(int x, int y, int w, int h);
    void setWeekTextStyle(int fontPx, QString color);
    void setDateTextStyle(int fontPx, QString normalColor, QString selectedColor);
    void setOtherMonthTextColor(QString color) { otherMonthColor = std::move(color); }
    void setShowCourseCount(bool on) { showCourseCount = on; }
    void setDateImages(QString selected, QString today);
    // Stores the date without a signal; cells on display are not re-marked here.
    void setSelectedDate(QDate date) { selectedDate = date; }
    void setDateClickable(bool on);
    void setPastDatesSelectable(bool on) { pastDatesSelectable = on; }

    void saveChildGeometries();
    void fillWeekHeader();
    void fillMonth(QDate date);
    void setCourseCounts(const QHash<QDate, int> &counts);

    void showPreviousMonth();
    void showNextMonth();
    void showPreviousYear();
    void showNextYear();

    // The 42 dates of a month's grid, Monday first.
    static QList<QDate> monthGrid(QDate date);

    QDate shownMonthStart() const { return shownMonth; }
    QDate selected() const { return selectedDate; }
    QList<ItemDate *> dateCells() const;
    QList<ItemWeek *> weekCells() const;
    QListWidget *dateList() const { return listDateView; }
    QListWidget *weekList() const { return listWeekView; }

public Q_SLOTS:
    // An owner can call this too, to select a day with the same checks and signals as a click.
    void onDateSelect(QDate date);

Q_SIGNALS:
    void signalSelectDate(QDate date);
    // Sent by the paging calls, and before signalSelectDate when a pick lands outside the month on
    // display.
    void signalMonthChage(QDate date);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    void restyleLists();
    void clearDateCells();
    bool inShownMonth(QDate date) const;

    QListWidget *listWeekView = nullptr;
    QListWidget *listDateView = nullptr;
    // Empty until saveChildGeometries, so an earlier resize updates the factors but moves no
    // child.
    QList<QWidget *> childWidgets;
    QList<QRect> childRects;
    float xScale = 1.0f;
    float yScale = 1.0f;
    int designWidth = 560;
    int designHeight = 465;
    // Integer division gives 80 x 66: seven columns, and seven rows counting the header.
    QSize weekItemSize{560 / 7, 465 / 7};
    QSize dateItemSize{560 / 7, 465 / 7};
    QSize dateButtonSize{48, 48};
    int weekTitleMode = 0;
    int weekFontPx = 28;
    QString weekColor = QStringLiteral("#000000");
    int dateFontPx = 28;
    // In Qt's #AARRGGBB form, A6 is 166 of 255, so this is black at about 65 percent.
    QString dateColor = QStringLiteral("#A6000000");
    QString dateSelectedColor = QStringLiteral("#FFFFFF");
    QString otherMonthColor = QStringLiteral("#40000000");
    bool showCourseCount = false;
    QString selectedImage;
    QString todayImage;
    // The 1st of the month on display; invalid until the first fillMonth.
    QDate shownMonth;
    QDate selectedDate;
    QHash<QDate, int> courseCounts;
    bool dateClickable = true;
    bool pastDatesSelectable = true;
};
