#pragma once

#include "core/ui/CanvasScaler.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class CitySelectWidget;
class QGroupBox;
class QLabel;
class QPushButton;

// The full-screen picker of the weather tile's place: three chained wheels (province, city,
// area) on a white panel, with the choice spelled in the title.
class CitySelectDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CitySelectDialog)
public:
    static constexpr QSize DesignSize{3840, 2160};

    explicit CitySelectDialog(QWidget *parent = nullptr);

    void setCityData(const QJsonObject &root);
    // Preselects the wheels; the choice becomes the names the wheels show, so texts with a
    // suffix ("安徽省", "合肥市") keep the place they name.
    void setCurrentCity(const QString &province, const QString &city, const QString &area);

    QString titleText() const;

Q_SIGNALS:
    void signalCloseCityDialog();
    void signalConfirmCity(QString province, QString city, QString area);

public Q_SLOTS:
    void onResolutionRatioChanged();
    void onCitySelectChange(QString data, QString viewId);
    void on_btnCloseCityDialog_clicked();
    void on_btnConfirmCity_clicked();

private:
    void setupUi();
    void selectProvince(const QString &name);
    void selectCity(const QString &name);
    void updateTitle();
    void applyStyles();

    QGroupBox *gbBackground = nullptr;
    QGroupBox *gbPage = nullptr;
    QLabel *tlTittle = nullptr;
    QPushButton *btnCloseCityDialog = nullptr;
    CitySelectWidget *provinceSelectView = nullptr;
    CitySelectWidget *citySelectView = nullptr;
    CitySelectWidget *areaSelectView = nullptr;
    QPushButton *btnConfirmCity = nullptr;

    CanvasScaler scaler;
    QJsonObject cityTree;
    QString province;
    QString city;
    QString area;
    QJsonArray provinces;
    QJsonArray cities;
    QJsonArray areas;
};
