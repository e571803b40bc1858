/*
 * Fills a forecast day in one step and gives it no QObject parent, so whoever creates it must
 * delete it or call setParent().
 */
#include "core/WeatherEntity.h"

// In the initialiser list the name outside the brackets is the member, the one inside the
// parameter.
WeatherEntity::WeatherEntity(const QString &date, const QString &sky, const QString &temperature,
                             const QString &highTemperature, const QString &lowTemperature,
                             const QString &windDirection, const QString &windPower, const QStringList &icons)
    : QObject(nullptr), date(date), sky(sky), temperature(temperature), highTemperature(highTemperature),
      lowTemperature(lowTemperature), windDirection(windDirection), windPower(windPower), icons(icons)
{
}
