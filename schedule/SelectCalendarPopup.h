#pragma once

#include <QDate>
#include <QList>
#include <QRect>
#include <QWidget>

class BaseCalendarView;
class QGroupBox;
class QLabel;
class QPushButton;

// The date popup of the course dialogs: a month grid in a card with month and year steps, "back to
// today" and a confirm button. It remembers the day last clicked and reports it only on confirm.
class SelectCalendarPopup final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectCalendarPopup)
public:
    static constexpr QSize DesignSize{580, 645};

    explicit SelectCalendarPopup(QWidget *parent = nullptr);

    // The day last clicked, set or returned to; not only a confirmed one.
    QDate selectedDate() const { return m_selectedDate; }
    // Keeps the date even when the grid refuses it (a past day while those are refused).
    void setSelectedDate(QDate date);
    void setPastDatesSelectable(bool on);
    BaseCalendarView *calendar() const { return calendarWidget; }
    QString title() const;

Q_SIGNALS:
    void signalSelectDate(QDate date);

public Q_SLOTS:
    void onCLickCalendar(QDate date);
    void onMonthChanged(QDate date);
    void on_btnLastMonth_clicked();
    void on_btnLastYear_clicked();
    void on_btnNextMonth_clicked();
    void on_btnNextYear_clicked();
    void on_btnConfirmDate_clicked();
    void on_btnBackToday_clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    void setupCalendar();
    void restyle();

    QGroupBox *gbBackground = nullptr;
    QGroupBox *gbPage = nullptr;
    QLabel *tvDate = nullptr;
    QPushButton *btnLastYear = nullptr;
    QPushButton *btnLastMonth = nullptr;
    QPushButton *btnNextMonth = nullptr;
    QPushButton *btnNextYear = nullptr;
    QLabel *lineTop = nullptr;
    BaseCalendarView *calendarWidget = nullptr;
    QLabel *lineBottom = nullptr;
    QPushButton *btnBackToday = nullptr;
    QPushButton *btnConfirmDate = nullptr;
    QList<QWidget *> childWidgets;
    QList<QRect> childRects;
    float xScale = 1.0f;
    float yScale = 1.0f;
    QDate m_selectedDate;
};
