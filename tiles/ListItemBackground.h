#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;

// One tile of the settings window's background page: a wallpaper, the colour entry (second
// last) or the own-picture entry (last). A left press anywhere on it reports its position.
class ListItemBackground final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListItemBackground)
public:
    static constexpr QSize DesignSize{384, 216};

    explicit ListItemBackground(QWidget *parent = nullptr);

    void setPosition(int position) { this->position = position; }
    int getPosition() const { return position; }
    void setBackgroundItem(const QString &itemId, int itemCount);

Q_SIGNALS:
    void onItemClickSignal(int position);

public Q_SLOTS:
    void on_btnChange_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QGroupBox *groupBox = nullptr;
    QGroupBox *gbGroup = nullptr;
    QLabel *lbName = nullptr;
    QPushButton *btnChange = nullptr;
    QLabel *lbColor = nullptr;
    QLabel *icon = nullptr;
    QList<QWidget *> scaledWidgets;
    QList<QRect> designRects;
    int position = -1;
    float xRatio = 1.0f;
    float yRatio = 1.0f;
    int itemCount = 0;
};
