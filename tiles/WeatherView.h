#pragma once

#include "core/HttpHelper.h"
#include "tiles/BaseItemView.h"
#include "tiles/TileLayout.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class CitySelectDialog;
class QGroupBox;
class QLabel;
class QListWidget;
class QNetworkConfigurationManager;
class QNetworkReply;
class QPushButton;
class WeatherEntity;

// The weather tile: finds the PC's place from its public address (cached for seven days), asks
// the gateway for the forecast of that place and shows today with the following days. The
// teacher may pick another place with the city picker.
class WeatherView final : public BaseItemView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WeatherView)
public:
    static constexpr QSize DesignSize{960, 510};
    static constexpr const char *kAddressPath = "/basic/weather/hero/getAddress";
    static constexpr const char *kWeatherPath = "/basic/weather/hero/weatherreport";

    WeatherView(QWidget *parent, DesktopItemInfo *info);
    ~WeatherView() override;

    QString placeProvince() const { return province; }
    QString placeCity() const { return city; }
    QString placeArea() const { return area; }
    bool isLoaded() const { return loaded; }
    // The picture under the texts, for the weather shown.
    QString backgroundPicture() const { return background; }

    // The city tree tiles made after this call read; empty restores ":/res/json/city.json".
    static void setCityTreeFile(const QString &path);

public Q_SLOTS:
    void onNetworkReplyResponse(QNetworkReply *mIpReply);
    void on_btnPlaceText_clicked();
    void on_btnPlaceIcon_clicked();
    void onConfirmCity(QString province, QString city, QString area);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    void applyStyles();
    void loadWeather();
    void showBackground();
    void requestAddress(const QString &ip);
    void requestWeather(const QString &cityCode);
    QString findCityCode(const QString &province, const QString &city, const QString &area) const;
    void useStoredAddress();
    void showCityDialog();
    void handleGatewayReply(const QByteArray &body, const QString &url);
    void showWeekWeather(const QList<WeatherEntity *> &list);

    QGroupBox *gbBackground = nullptr;
    QLabel *lbBackground = nullptr;
    QString background;
    QGroupBox *gpFather = nullptr;
    QLabel *imgWeather = nullptr;
    QLabel *tlWeatherStr = nullptr;
    QLabel *tlTemperStr = nullptr;
    QListWidget *weekWeaListView = nullptr;
    QLabel *imgIconWind = nullptr;
    QLabel *tvWindLevel = nullptr;
    QPushButton *btnPlaceText = nullptr;
    QPushButton *btnPlaceIcon = nullptr;

    TileLayout::Children scaledWidgets;
    float xScale = 1.0f;
    float yScale = 1.0f;
    HttpHelper httpHelper{this};
    QString ipPageAddress;
    QString addressQuery;
    QString weatherQuery;
    CitySelectDialog *cityDialog = nullptr;
    QJsonObject cityTree;
    QString province;
    QString city;
    QString area;
    QNetworkConfigurationManager *networkWatcher = nullptr;
    bool loaded = false;
};
