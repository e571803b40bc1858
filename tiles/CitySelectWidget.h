#pragma once

#include <QColor>
#include <QJsonArray>
#include <QString>
#include <QWidget>

class QPainter;

// One wheel of the city picker: the entry under the centre line with a neighbour above and
// below, turned by dragging or by the mouse wheel. The entry steps inside the input handlers,
// so what is painted and what is reported always agree; a change of entry is reported once.
class CitySelectWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CitySelectWidget)
public:
    explicit CitySelectWidget(QWidget *parent = nullptr);

    void setData(const QJsonArray &entries);
    void setCurrentIndex(int index);
    // The first entry whose name occurs in text; no match leaves the wheel where it is.
    void setCurrentName(const QString &text);
    // Role 1 background, 2 lines, 3 centre text, 4 other text.
    void setColor(const QColor &colour, int role);
    void setScale(float horizontal, float vertical);
    QString currentName() const;

    int currentIndex() const { return current; }
    int entryCount() const { return count; }
    int dragOffset() const { return offset; }
    int rowHeight() const { return height() / visibleRows; }

Q_SIGNALS:
    void signalCityValueChange(QString data, QString viewId);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void drawRow(QPainter *painter, int index, int shift, int pixelSize);
    // Turns whole rows of offset into steps of current; reports when the entry changed.
    void settle(int before);

    int current = 0;
    int offset = 0;
    QJsonArray entries;
    int count = 0;
    int first = 0;
    int pressY = 0;
    int visibleRows = 3;
    int step = 1;
    QColor backgroundColour;
    QColor centreTextColour;
    QColor otherTextColour;
    QColor lineColour;
    float xScale = 1.0f;
    float yScale = 1.0f;
};
