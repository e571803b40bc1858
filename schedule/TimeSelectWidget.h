#pragma once

#include <QList>
#include <QRect>
#include <QTime>
#include <QWidget>

class NumberSelectWidget;
class QGroupBox;
class QLabel;
class QPushButton;

// The hour and minute wheels in one popup window; every change of either wheel is reported at once
// with the popup's object name, so one slot serves a start and an end picker.
class TimeSelectWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimeSelectWidget)
public:
    static constexpr QSize DesignSize{730, 220};

    explicit TimeSelectWidget(QWidget *parent = nullptr);

    // Puts both wheels on the time; no signal.
    void setTime(const QTime &time);
    QTime time() const { return QTime(hour, minute); }

Q_SIGNALS:
    void signalSelectTime(QString btnId, int hour, int minute);

public Q_SLOTS:
    void onNumberSelectChange(int nValue, QString viewId);
    void on_btnConfirm_clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    void restyle();

    QGroupBox *gbBackground = nullptr;
    QGroupBox *gbPage = nullptr;
    NumberSelectWidget *hourSelect = nullptr;
    QLabel *tlPoint = nullptr;
    NumberSelectWidget *minuteSelect = nullptr;
    QPushButton *btnConfirm = nullptr;
    QList<QWidget *> childWidgets;
    QList<QRect> childRects;
    float xScale = 1.0f;
    float yScale = 1.0f;
    int hour = 0;
    int minute = 0;
};
