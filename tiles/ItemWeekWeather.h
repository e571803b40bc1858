#pragma once

#include "tiles/TileLayout.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class WeatherEntity;

// One day of the weather tile's list: the day's icon, its weekday and "low/high".
class ItemWeekWeather final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemWeekWeather)
public:
    static constexpr QSize DesignSize{300, 60};

    explicit ItemWeekWeather(QWidget *parent = nullptr);
    ~ItemWeekWeather() override;

    // Takes the entity over.
    void setWeather(WeatherEntity *entity);
    WeatherEntity *weather() const { return entity; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QGroupBox *gbBackground = nullptr;
    QLabel *imgWeather = nullptr;
    QLabel *tlDay = nullptr;
    QLabel *tlTemper = nullptr;
    TileLayout::Children scaledWidgets;
    float xScale = 1.0f;
    float yScale = 1.0f;
    WeatherEntity *entity = nullptr;
};
