#pragma once

#include "core/RecommendAppInfo.h"
#include "tiles/TileLayout.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

class QGroupBox;
class QLabel;

// One application of the recommended-apps tile: its picture with its name below. A press
// shrinks it a little; the release after it, wherever the pointer is, is the click.
class RecommendItemView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecommendItemView)
public:
    static constexpr QSize DesignSize{140, 187};

    explicit RecommendItemView(QWidget *parent = nullptr);

    // The entry shown (not owned).
    void setAppInfo(RecommendAppInfo *info);
    RecommendAppInfo *appInfo() const { return m_info; }
    QLabel *nameLabel() const { return lbName; }
    QLabel *iconLabel() const { return icon; }
    // The entry's picture, shown fitted into the icon label.
    QString iconPath() const;

Q_SIGNALS:
    void onItemClick(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Swallowed: a drag of the tile never starts on an application.
    void mouseMoveEvent(QMouseEvent *) override {}
    void resizeEvent(QResizeEvent *event) override;

private:
    void showInfo();

    QGroupBox *groupBox = nullptr;
    QLabel *icon = nullptr;
    QLabel *lbName = nullptr;
    TileLayout::Children scaledWidgets;
    float xScale = 1.0f;
    float yScale = 1.0f;
    QRect pressedGeometry;
    bool pressed = false;
    QPointer<RecommendAppInfo> m_info;
};
