/*
 * Declares a clickable swatch whose colour is fixed at construction, while its index can be set
 * later and is sent along with each click.
 */
#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

class QGroupBox;
class QPushButton;

// A colour swatch with a grey rim, for the colour chooser and the welcome-words colours.
class ListItemColor final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListItemColor)
public:
    static constexpr QSize DesignSize{70, 70};

    ListItemColor(QWidget *parent, const QString &color);

    void setColorIndex(int index) { colorIndex = index; }
    int getColorIndex() const { return colorIndex; }
    QString getColor() const { return color; }
    // Follows the height alone and is cut to whole pixels: 10 at height 70, 5 at height 35.
    int cornerRadius() const { return int(10 * yRatio); }

Q_SIGNALS:
    void onItemClick(const QString &color, int colorIndex);

public Q_SLOTS:
    void on_pushButton_clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QGroupBox *groupBox = nullptr;
    QPushButton *pushButton = nullptr;
    // Runs parallel to designRects: the same index means the same widget.
    QList<QWidget *> scaledWidgets;
    QList<QRect> designRects;
    float xRatio = 1.0f;
    float yRatio = 1.0f;
    QString color;
    int colorIndex = 0;
};
