/*
 * Holds one forecast day as display strings plus a list of icon names or paths as given, all
 * supplied at construction and replaceable later through setters. Nothing is parsed, converted or
 * checked, and no signal reports a change.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// One day of the weather forecast; temperature and windDirection are filled for the first day only.
class WeatherEntity final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WeatherEntity)
public:
    // Seven strings in a row: swapping two of them still compiles and shows up only as wrong text,
    // so keep callers in exactly this order. There is no default constructor; pass an empty string
    // for a value that is not known.
    WeatherEntity(const QString &date, const QString &sky, const QString &temperature, const QString &highTemperature,
                  const QString &lowTemperature, const QString &windDirection, const QString &windPower,
                  const QStringList &icons);

    QString getDate() const { return date; }
    void setDate(const QString &v) { date = v; }
    QString getSky() const { return sky; }
    void setSky(const QString &v) { sky = v; }
    QString getTemperature() const { return temperature; }
    void setTemperature(const QString &v) { temperature = v; }
    QString getHighTemperature() const { return highTemperature; }
    void setHighTemperature(const QString &v) { highTemperature = v; }
    QString getLowTemperature() const { return lowTemperature; }
    void setLowTemperature(const QString &v) { lowTemperature = v; }
    QString getWindDirection() const { return windDirection; }
    void setWindDirection(const QString &v) { windDirection = v; }
    QString getWindPower() const { return windPower; }
    void setWindPower(const QString &v) { windPower = v; }
    QStringList getIcons() const { return icons; }
    void setIcons(const QStringList &v) { icons = v; }

private:
    QString date;
    QString sky;
    QString temperature;
    QString highTemperature;
    QString lowTemperature;
    QString windDirection;
    QString windPower;
    QStringList icons;
};
