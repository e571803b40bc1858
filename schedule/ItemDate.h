/*
 * Holds the interface and state of one date in the month grid. The two constructors take the same
 * arguments apart from the badge's size, font and colour. The date, the shown month and the
 * selectable flags sit next to the colour and picture now in use, so textColor() and picture()
 * answer from stored fields without reading a style sheet back. A choice leaves the cell through
 * signalSelectDate, which carries the date.
 */
#pragma once

#include <QDate>
#include <QList>
#include <QRect>
#include <QWidget>

class QLabel;
class QPushButton;

// One day cell of the month grid: a round day button and, on the schedule, a course-count badge.
class ItemDate final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemDate)
public:
    // With the badge.
    ItemDate(QWidget *parent, QSize cellSize, QSize buttonSize, int fontPx, QString normalColor, QString selectedColor,
             QString otherMonthColor, QSize badgeSize, int badgeFontPx, QString badgeColor, QString selectedImage,
             QString todayImage, QDate date, int shownMonth, bool clickable, bool pastSelectable);
    // Without the badge.
    ItemDate(QWidget *parent, QSize cellSize, QSize buttonSize, int fontPx, QString normalColor, QString selectedColor,
             QString otherMonthColor, QString selectedImage, QString todayImage, QDate date, int shownMonth,
             bool clickable, bool pastSelectable);

    QDate date() const { return m_date; }
    void setCourseCount(int n);
    void markDate(QDate selected);

    // What the cell shows now, for the owner's checks and for tests.
    QString textColor() const { return currentColor; }
    // Empty until a picture has been stored, because currentImage has no initial value of its own.
    QString picture() const { return currentImage; }
    QPushButton *dateButton() const { return btnDate; }
    // Hands out the member itself, which starts as null, so a caller has to test it.
    QLabel *courseBadge() const { return tvCourseNum; }

Q_SIGNALS:
    void signalSelectDate(QDate date);

private Q_SLOTS:
    void on_btnDate_clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    void build();
    void restyle();
    // Compares only the month number, not the year. A null date has month 0, so it matches no
    // shownMonth from 1 to 12.
    bool inShownMonth() const { return m_date.month() == shownMonth; }

    QPushButton *btnDate = nullptr;
    QLabel *tvCourseNum = nullptr;
    QList<QWidget *> childWidgets;
    QList<QRect> childRects;
    float xScale = 1.0f;
    float yScale = 1.0f;
    int designWidth = 0;
    int designHeight = 0;
    QDate m_date;
    bool showCourseCount = false;
    QSize cellSize{0, 0};
    QSize buttonSize{0, 0};
    int fontPx = 20;
    QString currentColor = QStringLiteral("#000000");
    QString normalColor = QStringLiteral("#000000");
    QString selectedColor = QStringLiteral("#000000");
    QString otherMonthColor = QStringLiteral("#666666");
    QSize badgeSize{0, 0};
    int badgeFontPx = 20;
    QString badgeColor = QStringLiteral("#000000");
    QString currentImage;
    QString selectedImage = QStringLiteral("/res/image/schedule_date_selected.png");
    QString todayImage = QStringLiteral("/res/image/schedule_date_today.png");
    int shownMonth = 1;
    bool clickable = true;
    bool pastSelectable = true;
};
