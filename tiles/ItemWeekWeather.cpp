/*
 * Shows one weather entity as an icon, a weekday and a low/high text, and owns that entity.
 * setWeather fills the labels, while resizeEvent scales their geometry from the 300 by 60 design
 * and sets the font size, so the two can come in either order.
 */
#include "tiles/ItemWeekWeather.h"

#include "core/WeatherEntity.h"
#include "tiles/WeatherRules.h"

#include <QGroupBox>
#include <QLabel>

ItemWeekWeather::ItemWeekWeather(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ItemWeekWeather"));
    resize(DesignSize);
    gbBackground = new QGroupBox(this);
    gbBackground->setObjectName(QStringLiteral("gbBackground"));
    gbBackground->setGeometry(0, 0, 300, 60);
    gbBackground->setStyleSheet(
        QStringLiteral("QGroupBox#gbBackground{background: #00000000; border: none; border-image: none;}"));
    tlTemper = new QLabel(gbBackground);
    tlTemper->setObjectName(QStringLiteral("tlTemper"));
    tlTemper->setGeometry(183, 13, 115, 33);
    tlDay = new QLabel(gbBackground);
    tlDay->setObjectName(QStringLiteral("tlDay"));
    tlDay->setGeometry(91, 13, 81, 33);
    for (QLabel *label : {tlTemper, tlDay}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setTextFormat(Qt::PlainText);
    }
    imgWeather = new QLabel(gbBackground);
    imgWeather->setObjectName(QStringLiteral("imgWeather"));
    imgWeather->setGeometry(33, 10, 40, 40);
    for (QWidget *w : {static_cast<QWidget *>(gbBackground), static_cast<QWidget *>(imgWeather),
                       static_cast<QWidget *>(tlDay), static_cast<QWidget *>(tlTemper)})
        scaledWidgets.record(w);
}

ItemWeekWeather::~ItemWeekWeather()
{
    // Deleting null does nothing, so a row that never got an entity needs no check.
    delete entity;
}

void ItemWeekWeather::setWeather(WeatherEntity *weather)
{
    // Passing the entity already held must not free it; the call then just refreshes the labels.
    if (weather != entity)
        delete entity;
    entity = weather;
    // With null the old entity is gone, but the labels keep their last icon and texts.
    if (!entity)
        return;
    const QString low = WeatherRules::lowText(entity->getLowTemperature());
    const QString high = WeatherRules::highText(entity->getHighTemperature());
    const QStringList icons = entity->getIcons();
    // value(1) takes the second icon and gives an empty string when the list is shorter, instead
    // of reading out of range.
    imgWeather->setStyleSheet(QStringLiteral("border-image: url(:%1);").arg(icons.value(1)));
    tlDay->setText(WeatherRules::dayText(entity->getDate()));
    tlTemper->setText(low + QLatin1Char('/') + high);
}

void ItemWeekWeather::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    scaledWidgets.apply(size(), DesignSize, xScale, yScale);
    // The text follows the height scale only, so a wider row does not enlarge it.
    const QString style = QStringLiteral("QLabel{font-size: %1px; color: #FFFFFF; background: #00000000; border: none;"
                                         " border-radius: 0px;}")
                              .arg(TileLayout::scaledPixels(24, yScale));
    tlDay->setStyleSheet(style);
    tlTemper->setStyleSheet(style);
}
