/*
 * Declares a text cell whose design size, font size and colour are fixed at construction. Only the
 * text can be changed later, and the scale factors start at 1.0 until a resize.
 */
#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

class QLabel;

// One weekday cell of the month grid's header.
class ItemWeek final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemWeek)
public:
    ItemWeek(QWidget *parent, QSize size, int fontPx, QString color);

    void setText(const QString &text);
    QString text() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();

    QLabel *tvWeek = nullptr;
    QList<QWidget *> childWidgets;
    QList<QRect> childRects;
    float xScale = 1.0f;
    float yScale = 1.0f;
    int designWidth = 0;
    int designHeight = 0;
    int fontPx = 0;
    QString color;
};
