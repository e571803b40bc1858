/*
 * Lets the user pick a province, a city and an area on three chained wheels. setCityData stores
 * the tree and fills the first wheel; a choice on one wheel then fills the next one from the
 * nested "zone" arrays. The members province, city and area hold the current choice, which the
 * title spells and the confirm signal carries. Filling or presetting a wheel emits nothing, so the
 * code here reads the lower wheels back after each change. Load the tree before presetting a
 * place.
 */
#include "tiles/CitySelectDialog.h"

#include "tiles/CitySelectWidget.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace
{

// Looks for the entry's name inside the text, not the other way round, so an entry "安徽" is found
// for the text "安徽省". The first match wins, and -1 means none.
int indexContainedIn(const QJsonArray &entries, const QString &text)
{
    for (int i = 0; i < entries.size(); ++i) {
        const QString name = entries.at(i).toObject().value(QLatin1String("name")).toString();
        // Every string contains the empty string, so an entry without a name would otherwise match
        // any text.
        if (!name.isEmpty() && text.contains(name))
            return i;
    }
    return -1;
}

} // namespace

CitySelectDialog::CitySelectDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CitySelectDialog"));
    setupUi();
    for (CitySelectWidget *column : {provinceSelectView, citySelectView, areaSelectView}) {
        column->setColor(QColor(QStringLiteral("#333333")), 3);
        column->setColor(QColor(QStringLiteral("#CCCCCC")), 2);
        column->setColor(QColor(QStringLiteral("#666666")), 4);
        column->setColor(QColor(QStringLiteral("#FFFFFF")), 1);
        connect(column, &CitySelectWidget::signalCityValueChange, this, &CitySelectDialog::onCitySelectChange);
    }
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::NoDropShadowWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_TranslucentBackground);
    scaler.setChildren({gbBackground, gbPage, tlTittle, btnCloseCityDialog, provinceSelectView, citySelectView,
                        areaSelectView, btnConfirmCity});
    // Called once by hand so that the geometry and the styles are set before any screen change is
    // reported.
    onResolutionRatioChanged();
    CanvasScaler::connectScreenResized(this, [this] { onResolutionRatioChanged(); });
    // Connects the on_<object name>_<signal> slots to children of that name. It must run after
    // setupUi, and renaming btnCloseCityDialog or btnConfirmCity cuts its slot off without a
    // compile error.
    QMetaObject::connectSlotsByName(this);
}

void CitySelectDialog::setupUi()
{
    resize(DesignSize);
    gbBackground = new QGroupBox(this);
    gbBackground->setObjectName(QStringLiteral("gbBackground"));
    gbBackground->setGeometry(0, 0, 3840, 2160);
    gbPage = new QGroupBox(gbBackground);
    gbPage->setObjectName(QStringLiteral("gbPage"));
    // Centred across the canvas: (3840 - 1050) / 2 = 1395. The confirm button is centred in the
    // panel the same way: (1050 - 260) / 2 = 395.
    gbPage->setGeometry(1395, 833, 1050, 565);
    tlTittle = new QLabel(gbPage);
    tlTittle->setObjectName(QStringLiteral("tlTittle"));
    tlTittle->setGeometry(47, 51, 891, 61);
    tlTittle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tlTittle->setTextFormat(Qt::PlainText);
    btnCloseCityDialog = new QPushButton(gbPage);
    btnCloseCityDialog->setObjectName(QStringLiteral("btnCloseCityDialog"));
    btnCloseCityDialog->setGeometry(976, 16, 54, 54);
    btnCloseCityDialog->setFocusPolicy(Qt::NoFocus);
    provinceSelectView = new CitySelectWidget(gbPage);
    provinceSelectView->setObjectName(QStringLiteral("provinceSelectView"));
    provinceSelectView->setGeometry(39, 139, 325, 285);
    citySelectView = new CitySelectWidget(gbPage);
    citySelectView->setObjectName(QStringLiteral("citySelectView"));
    citySelectView->setGeometry(361, 139, 325, 285);
    areaSelectView = new CitySelectWidget(gbPage);
    areaSelectView->setObjectName(QStringLiteral("areaSelectView"));
    areaSelectView->setGeometry(685, 139, 325, 285);
    btnConfirmCity = new QPushButton(gbPage);
    btnConfirmCity->setObjectName(QStringLiteral("btnConfirmCity"));
    btnConfirmCity->setGeometry(395, 460, 260, 70);
    btnConfirmCity->setText(QStringLiteral("确定"));
    btnConfirmCity->setFocusPolicy(Qt::NoFocus);
}

void CitySelectDialog::onResolutionRatioChanged()
{
    // Comes first, because the wheels and applyStyles read their ratios from the scaler.
    scaler.rescale(this, DesignSize, DesignCanvas::TallDesignHeight);
    for (CitySelectWidget *column : {provinceSelectView, citySelectView, areaSelectView})
        column->setScale(scaler.xRatio(), scaler.yRatio());
    applyStyles();
}

void CitySelectDialog::applyStyles()
{
    // Black with alpha 0x4D, 77 of 255, dims what lies behind to about 30 percent. The selector
    // names the object so that the nested group box does not inherit the rule.
    gbBackground->setStyleSheet(QStringLiteral("QGroupBox#gbBackground{background: #4D000000; border: none;}"));
    gbPage->setStyleSheet(
        QStringLiteral("QGroupBox#gbPage{background: #FFFFFF; border: none; border-radius: %1px;}").arg(scaler.sy(16)));
    tlTittle->setStyleSheet(
        QStringLiteral("QLabel{font-size: %1px; color: #DE6F6F; background: #00000000; border: none;"
                       " border-radius: 0px;}")
            .arg(scaler.sy(36)));
    btnCloseCityDialog->setStyleSheet(
        QStringLiteral("QPushButton{border-image: url(:/res/image/btn_close_dialog.png); background: transparent;"
                       " border: none;}"));
    const int f = scaler.sy(36);
    const int b = scaler.sy(2);
    const int r = scaler.sy(8);
    // arg() replaces every occurrence of the lowest number left, so the calls must keep the order
    // size, border, radius. The pressed and hover rules weigh the same and the later one wins, so
    // a pressed look that differs from hover would have to stand after it.
    btnConfirmCity->setStyleSheet(
        QStringLiteral("QPushButton{color: #DE6F6F; background: #FFFFFF; border: %2px solid #DE6F6F; font-size: %1px;"
                       " border-radius: %3px;}"
                       "QPushButton:pressed{color: #FFFFFF; background: #BA5757; border: %2px solid #BA5757;}"
                       "QPushButton:hover{color: #FFFFFF; background: #BA5757; border: %2px solid #BA5757;}"
                       "QPushButton:disabled{color: #CCCCCC; background: #FFFFFF; border: %2px solid #DE6F6F;}")
            .arg(f)
            .arg(b)
            .arg(r));
}

// Only the province wheel is filled; the texts, the title and the two lower wheels stay as they
// were until setCurrentCity or a turn of a wheel.
void CitySelectDialog::setCityData(const QJsonObject &root)
{
    cityTree = root;
    provinces = root.value(QLatin1String("zone")).toArray();
    provinceSelectView->setData(provinces);
}

// Refills the city wheel, which then stands on its first entry, but leaves the area wheel alone;
// callers go on with selectCity. An unknown name changes nothing.
void CitySelectDialog::selectProvince(const QString &name)
{
    const int i = indexContainedIn(provinces, name);
    if (i < 0)
        return;
    cities = provinces.at(i).toObject().value(QLatin1String("zone")).toArray();
    citySelectView->setData(cities);
}

// Searches the cities loaded by selectProvince, so the province has to be chosen first.
void CitySelectDialog::selectCity(const QString &name)
{
    const int i = indexContainedIn(cities, name);
    if (i < 0)
        return;
    areas = cities.at(i).toObject().value(QLatin1String("zone")).toArray();
    areaSelectView->setData(areas);
}

void CitySelectDialog::updateTitle()
{
    tlTittle->setText(province + QLatin1Char('-') + city + QLatin1Char('-') + area);
}

QString CitySelectDialog::titleText() const
{
    return tlTittle->text();
}

// Works from the top down, since each wheel can only be preset once the level above has filled it.
// If the city text matches no entry of the newly loaded province, the wheel stays on its first
// city and that becomes the choice.
void CitySelectDialog::setCurrentCity(const QString &provinceText, const QString &cityText, const QString &areaText)
{
    province = provinceText;
    city = cityText;
    area = areaText;
    // An empty tree leaves the texts as given; otherwise the choice is what the wheels show.
    provinceSelectView->setCurrentName(province);
    if (!provinceSelectView->currentName().isEmpty()) {
        province = provinceSelectView->currentName();
        selectProvince(province);
    }
    citySelectView->setCurrentName(city);
    if (!citySelectView->currentName().isEmpty()) {
        city = citySelectView->currentName();
        selectCity(city);
    }
    areaSelectView->setCurrentName(area);
    if (!areaSelectView->currentName().isEmpty())
        area = areaSelectView->currentName();
    updateTitle();
}

// The viewId is the object name of the wheel that turned. A new province resets both lower levels
// to their first entries, a new city only the area; the names are read back by hand because
// setData does not signal.
void CitySelectDialog::onCitySelectChange(QString data, QString viewId)
{
    if (viewId == provinceSelectView->objectName() && data != province) {
        province = data;
        selectProvince(data);
        city = citySelectView->currentName();
        selectCity(city);
        area = areaSelectView->currentName();
    } else if (viewId == citySelectView->objectName() && data != city) {
        city = data;
        selectCity(data);
        area = areaSelectView->currentName();
    } else if (viewId == areaSelectView->objectName()) {
        area = data;
    }
    updateTitle();
}

void CitySelectDialog::on_btnCloseCityDialog_clicked()
{
    hide();
    Q_EMIT signalCloseCityDialog();
}

void CitySelectDialog::on_btnConfirmCity_clicked()
{
    // Unlike closing, confirming does not hide the dialog; that is left to the receiver.
    Q_EMIT signalConfirmCity(province, city, area);
}
