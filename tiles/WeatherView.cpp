/*
 * Fills a weather tile through one chain of requests: public IP (cached or fetched), then the
 * address for that IP, then the forecast for that address's city code. Each request keeps its URL
 * or query in a member, and the one reply slot compares the reply's URL with these to tell which
 * step was answered. An unusable IP page or a refused address carries on from the place kept in
 * the settings, and a place picked in the dialog joins the chain at the forecast step. Positions
 * and font sizes are written in design pixels and scaled again on each resize.
 */
#include "tiles/WeatherView.h"

#include "core/CloudSettings.h"
#include "core/JsonGuard.h"
#include "core/PublicUtils.h"
#include "core/WeatherEntity.h"
#include "core/ui/FittedPicture.h"
#include "tiles/CitySelectDialog.h"
#include "tiles/ItemWeekWeather.h"
#include "tiles/WeatherRules.h"

#include <QDateTime>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QNetworkConfigurationManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QUrl>

namespace
{

const QString kGroup = QString::fromLatin1(SettingsKeys::kGroupWeatherAddress);

// Returns an empty string when readIniValue puts nothing into value; callers take empty as "not
// stored".
QString readWeatherValue(const char *key)
{
    QString value;
    PublicUtils::readIniValue(kGroup, QLatin1String(key), value);
    return value;
}

void writeWeatherValue(const char *key, const QString &value)
{
    PublicUtils::writeIniValue(kGroup, QLatin1String(key), value);
}

// One path shared by all tiles. As a function-local static it is built on first use, so it exists
// however early setCityTreeFile is called. The reference lets that setter assign to it.
QString &cityTreeFile()
{
    static QString path;
    return path;
}

// Adds the ":" that resource paths from WeatherRules lack: "/res/a.png" becomes "border-image:
// url(:/res/a.png);". A path that already starts with ":" must not be passed.
QString borderImage(const QString &path)
{
    return QStringLiteral("border-image: url(:%1);").arg(path);
}

} // namespace

WeatherView::WeatherView(QWidget *parent, DesktopItemInfo *info) : BaseItemView(parent, info)
{
    setObjectName(QStringLiteral("WeatherView"));
    // The place of last resort: useStoredAddress replaces only those parts for which the settings
    // hold a value.
    province = city = area = QStringLiteral("北京");
    setupUi();

    // The tree is read once per tile. If the file does not open or parse, cityTree stays empty,
    // findCityCode yields an empty code, and a forecast can then be asked for only with a code
    // already stored.
    QFile file(cityTreeFile().isEmpty() ? QStringLiteral(":/res/json/city.json") : cityTreeFile());
    if (file.open(QIODevice::ReadOnly)) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error == QJsonParseError::NoError)
            cityTree = doc.object();
    }

    // Connected before loadWeather below sends the first request, because every reply reaches the
    // tile through this slot.
    connect(&httpHelper, &HttpHelper::signalNetworkReply, this, &WeatherView::onNetworkReplyResponse);
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    networkWatcher = new QNetworkConfigurationManager(this);
    // Retries the whole chain when the PC comes online, but only until a forecast has been shown;
    // after that, loaded keeps a reconnect from asking again.
    connect(networkWatcher, &QNetworkConfigurationManager::onlineStateChanged, this, [this](bool online) {
        if (online && !loaded)
            loadWeather();
    });
    QT_WARNING_POP

    for (QWidget *w : {static_cast<QWidget *>(gbBackground), static_cast<QWidget *>(gpFather),
                       static_cast<QWidget *>(imgWeather), static_cast<QWidget *>(tlWeatherStr),
                       static_cast<QWidget *>(tlTemperStr), static_cast<QWidget *>(weekWeaListView),
                       static_cast<QWidget *>(imgIconWind), static_cast<QWidget *>(tvWindLevel),
                       static_cast<QWidget *>(btnPlaceText), static_cast<QWidget *>(btnPlaceIcon)})
        scaledWidgets.record(w);
    // Binds on_btnPlaceText_clicked and on_btnPlaceIcon_clicked by the buttons' object names, so
    // it must follow setupUi. Renaming a button or its slot alone breaks the click without a
    // compile error.
    QMetaObject::connectSlotsByName(this);
    applyStyles();
    loadWeather();
}

void WeatherView::setCityTreeFile(const QString &path)
{
    cityTreeFile() = path;
}

// The dialog is created without a parent, so Qt does not delete it along with the tile. The
// pointer is null once a dialog has been closed or confirmed, which makes the delete a no-op then.
WeatherView::~WeatherView()
{
    delete cityDialog;
    cityDialog = nullptr;
}

// Builds the widgets at their 960 by 510 design geometry. The constructor records them for scaling
// afterwards, so a new child needs its geometry here and an entry in that list. lbBackground is
// left out of it because showBackground sizes it.
void WeatherView::setupUi()
{
    resize(DesignSize);
    gbBackground = new QGroupBox(this);
    gbBackground->setObjectName(QStringLiteral("gbBackground"));
    gbBackground->setGeometry(7, 7, 946, 496);
    // The picture under the tile's texts, read at the size the tile is shown at.
    lbBackground = new QLabel(gbBackground);
    lbBackground->setObjectName(QStringLiteral("lbBackground"));
    lbBackground->setScaledContents(true);
    lbBackground->setStyleSheet(QStringLiteral("QLabel#lbBackground{background: transparent; border: none;}"));
    gpFather = new QGroupBox(gbBackground);
    gpFather->setObjectName(QStringLiteral("gpFather"));
    gpFather->setGeometry(23, 23, 900, 450);
    gpFather->setStyleSheet(
        QStringLiteral("QGroupBox#gpFather{background: #00000000; border: none; border-image: none;}"));

    imgWeather = new QLabel(gpFather);
    imgWeather->setObjectName(QStringLiteral("imgWeather"));
    imgWeather->setGeometry(38, 41, 50, 50);
    tlWeatherStr = new QLabel(gpFather);
    tlWeatherStr->setObjectName(QStringLiteral("tlWeatherStr"));
    tlWeatherStr->setGeometry(106, 39, 271, 56);
    tlTemperStr = new QLabel(gpFather);
    tlTemperStr->setObjectName(QStringLiteral("tlTemperStr"));
    tlTemperStr->setGeometry(33, 65, 391, 252);
    for (QLabel *label : {tlWeatherStr, tlTemperStr})
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // At design size the 930 by 125 list takes cells of 300 by 60 three across (900) and two down
    // (120), so six days fit. With both scroll bars off, further rows would be cut off.
    weekWeaListView = new QListWidget(gpFather);
    weekWeaListView->setObjectName(QStringLiteral("weekWeaListView"));
    weekWeaListView->setGeometry(0, 306, 930, 125);
    weekWeaListView->setFocusPolicy(Qt::NoFocus);
    weekWeaListView->setViewMode(QListView::IconMode);
    weekWeaListView->setFlow(QListView::LeftToRight);
    weekWeaListView->setWrapping(true);
    weekWeaListView->setResizeMode(QListView::Adjust);
    weekWeaListView->setMovement(QListView::Static);
    weekWeaListView->setSpacing(0);
    weekWeaListView->setSelectionMode(QAbstractItemView::NoSelection);
    weekWeaListView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    weekWeaListView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Presses go through to the tile, so the teacher can pick it up by its day list too.
    weekWeaListView->setAttribute(Qt::WA_TransparentForMouseEvents);
    weekWeaListView->viewport()->setAutoFillBackground(false);

    imgIconWind = new QLabel(gpFather);
    imgIconWind->setObjectName(QStringLiteral("imgIconWind"));
    imgIconWind->setGeometry(828, 106, 28, 24);
    tvWindLevel = new QLabel(gpFather);
    tvWindLevel->setObjectName(QStringLiteral("tvWindLevel"));
    tvWindLevel->setGeometry(552, 94, 251, 45);
    tvWindLevel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    btnPlaceText = new QPushButton(gpFather);
    btnPlaceText->setObjectName(QStringLiteral("btnPlaceText"));
    btnPlaceText->setGeometry(542, 40, 261, 45);
    btnPlaceText->setFocusPolicy(Qt::NoFocus);
    btnPlaceIcon = new QPushButton(gpFather);
    btnPlaceIcon->setObjectName(QStringLiteral("btnPlaceIcon"));
    btnPlaceIcon->setGeometry(829, 47, 25, 30);
    btnPlaceIcon->setFocusPolicy(Qt::NoFocus);
    // Texts from the gateway are shown as they are, never read as markup.
    for (QLabel *label : {tlWeatherStr, tlTemperStr, tvWindLevel})
        label->setTextFormat(Qt::PlainText);

    gbBackground->setStyleSheet(QStringLiteral("QGroupBox#gbBackground{border: none;}"));
    // Start pictures, shown until a forecast arrives. The background path carries its ":" here, as
    // showBackground uses it unchanged, while borderImage adds one to the others.
    background = QStringLiteral(":/res/image/weather/bg_sun.png");
    imgWeather->setStyleSheet(borderImage(QStringLiteral("/res/image/weather/weather_sun.png")));
    imgIconWind->setStyleSheet(borderImage(QStringLiteral("/res/image/weather/icon_wind.png")));
    btnPlaceIcon->setStyleSheet(QStringLiteral("QPushButton{%1 background: transparent; border: none;}")
                                    .arg(borderImage(QStringLiteral("/res/image/weather/icon_place.png"))));
}

// Rebuilds whatever depends on the scale factors but is not plain widget geometry: font sizes,
// list cells and the background picture. Fonts follow yScale; a cell takes its width from xScale
// and its height from yScale.
void WeatherView::applyStyles()
{
    const auto px = [](int n, float factor) { return TileLayout::scaledPixels(n, factor); };
    const QString plain = QStringLiteral("QLabel{font-size: %1px; color: #FFFFFF; background: #00000000; border: none;"
                                         " border-radius: 0px;}");
    tvWindLevel->setStyleSheet(plain.arg(px(32, yScale)));
    tlWeatherStr->setStyleSheet(plain.arg(px(40, yScale)));
    tlTemperStr->setStyleSheet(plain.arg(px(180, yScale)));
    btnPlaceText->setStyleSheet(QStringLiteral("QPushButton{text-align: right; font-size: %1px; color: #FFFFFF;"
                                               " background: transparent; border: none;}")
                                    .arg(px(32, yScale)));
    const QSize cell(px(300, xScale), px(60, yScale));
    weekWeaListView->setStyleSheet(
        QStringLiteral("QListWidget{background: transparent; border: none; outline: none;}"
                       "QListWidget::item{width: %1px; height: %2px; background: transparent;}"
                       "QListWidget::item:focus{background: #00FFFFFF;}")
            .arg(cell.width())
            .arg(cell.height()));
    // Rows already in the list keep their old size hint and widget size, so each is brought to the
    // new cell size before the list is laid out again.
    for (int i = 0; i < weekWeaListView->count(); ++i) {
        QListWidgetItem *item = weekWeaListView->item(i);
        item->setSizeHint(cell);
        if (QWidget *row = weekWeaListView->itemWidget(item))
            row->resize(cell);
    }
    weekWeaListView->doItemsLayout();
    showBackground();
}

// Has to run after either the picture or the size of gbBackground changes. The device pixel ratio
// is passed along so that the picture can be fitted to the screen's real pixels.
void WeatherView::showBackground()
{
    lbBackground->setGeometry(gbBackground->rect());
    lbBackground->setPixmap(FittedPicture::stretched(background, gbBackground->size(), devicePixelRatioF()));
}

void WeatherView::resizeEvent(QResizeEvent *event)
{
    BaseItemView::resizeEvent(event);
    // Scales the recorded children first: applyStyles then works with the current factors, and
    // showBackground inside it measures gbBackground at its new size.
    scaledWidgets.apply(size(), DesignSize, xScale, yScale);
    applyStyles();
}

// Starts the chain. With an IP stored six days ago the page is skipped and the address is asked
// for at once; with a stale or missing one, the IP page comes first.
void WeatherView::loadWeather()
{
    const QString onlineIp = readWeatherValue(SettingsKeys::kOnlineIp);
    const QString getIpTime = readWeatherValue(SettingsKeys::kGetIpTime);
    if (WeatherRules::isIpCacheFresh(onlineIp, getIpTime, QDateTime::currentDateTime())) {
        requestAddress(onlineIp);
        return;
    }
    // The current year is filled into the page's address. The finished string is kept so that
    // onNetworkReplyResponse can recognise the answer.
    ipPageAddress = CloudSettings::ipPageUrl().arg(QDate::currentDate().year());
    httpHelper.getUrl(ipPageAddress);
}

void WeatherView::requestAddress(const QString &ip)
{
    addressQuery = QStringLiteral("?ip=") + ip;
    httpHelper.getApi(QLatin1String(kAddressPath), addressQuery);
}

// Remembers the query even when the code is empty. A late forecast for the previous place then no
// longer matches weatherQuery and cannot be shown under the new place name.
void WeatherView::requestWeather(const QString &cityCode)
{
    weatherQuery = QStringLiteral("?cityCode=") + cityCode;
    // Without a code (an unreadable city tree) there is nothing the gateway could answer.
    if (cityCode.isEmpty())
        return;
    httpHelper.getApi(QLatin1String(kWeatherPath), weatherQuery);
}

QString WeatherView::findCityCode(const QString &p, const QString &c, const QString &a) const
{
    return WeatherRules::findCityCode(cityTree, p, c, a);
}

// Receives the replies of the IP page and of the gateway alike and tells them apart by URL. It
// releases each reply itself, on every path, with deleteLater at the end.
void WeatherView::onNetworkReplyResponse(QNetworkReply *mIpReply)
{
    const QUrl url = mIpReply->url();
    const bool failed = mIpReply->error() != QNetworkReply::NoError;
    // Clearing the address makes a second answer from the page fall through to handleGatewayReply,
    // where its URL matches neither query and nothing happens.
    if (!ipPageAddress.isEmpty() && url == QUrl(ipPageAddress)) {
        // The first answer decides; a repeat of the same request (the PC came online meanwhile) is ignored.
        ipPageAddress.clear();
        if (failed) {
            useStoredAddress();
        } else {
            // From "[a=1&ip=N &b=2]" parseIpPage takes "N " and trimming leaves "N". Without the
            // trim, a stray blank would be part of the text that is checked, stored and sent.
            const QString ip = WeatherRules::parseIpPage(QString::fromUtf8(mIpReply->readAll())).trimmed();
            if (PublicUtils::isIpAddress(ip)) {
                // IP and time are written together, since isIpCacheFresh judges the pair; the time
                // uses the shared format because one that does not parse counts as stale.
                writeWeatherValue(SettingsKeys::kOnlineIp, ip);
                writeWeatherValue(SettingsKeys::kGetIpTime,
                                  QDateTime::currentDateTime().toString(QLatin1String(WeatherRules::kIpTimeFormat)));
                requestAddress(ip);
            } else {
                useStoredAddress();
            }
        }
    } else if (!failed) {
        handleGatewayReply(mIpReply->readAll(), url.toString());
    }
    mIpReply->deleteLater();
}

void WeatherView::handleGatewayReply(const QByteArray &body, const QString &url)
{
    // A body that is no readable envelope counts as a refusal: the address falls back to the
    // stored place, a forecast is not shown.
    const QJsonObject reply = JsonGuard::parse(body).object();
    // A missing or non-numeric code reads as 0, and so as a refusal.
    const int code = reply.value(QLatin1String("code")).toInt();
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    const QUrl replyUrl(url);
    const QString base = httpHelper.gatewayBase();

    // The full URL including the query has to match, so an answer to an earlier IP is not taken
    // for the current one.
    if (!addressQuery.isEmpty() && replyUrl == QUrl(base + QLatin1String(kAddressPath) + addressQuery)) {
        if (code != 200) {
            useStoredAddress();
            return;
        }
        province = data.value(QLatin1String("province")).toString();
        city = data.value(QLatin1String("city")).toString();
        area = data.value(QLatin1String("district")).toString();
        // Place and code are stored as a set, because useStoredAddress later prefers the stored
        // code to one looked up from the names.
        writeWeatherValue(SettingsKeys::kAddressProvince, province);
        writeWeatherValue(SettingsKeys::kAddressCity, city);
        writeWeatherValue(SettingsKeys::kAddressArea, area);
        const QString cityCode = findCityCode(province, city, area);
        writeWeatherValue(SettingsKeys::kAddressCode, cityCode);
        btnPlaceText->setText(area);
        requestWeather(cityCode);
        return;
    }
    // Drops anything but a successful answer to the latest forecast query, leaving the tile as it
    // was.
    if (weatherQuery.isEmpty() || replyUrl != QUrl(base + QLatin1String(kWeatherPath) + weatherQuery) || code != 200)
        return;

    loaded = true;
    const QJsonObject today = data.value(QLatin1String("1d")).toArray().at(0).toObject();
    const QString sky = today.value(QLatin1String("sky")).toString();
    const QStringList images = WeatherRules::matchWeatherImages(sky);
    tlWeatherStr->setText(sky);
    tlTemperStr->setText(today.value(QLatin1String("temperature")).toString());
    tvWindLevel->setText(today.value(QLatin1String("windDirection")).toString() + QLatin1Char(' ') +
                         today.value(QLatin1String("windPower")).toString());
    background = QLatin1Char(':') + images.at(0);
    showBackground();
    imgWeather->setStyleSheet(borderImage(images.at(1)));

    QList<WeatherEntity *> list;
    const QJsonArray days = data.value(QLatin1String("7d")).toArray();
    // Starts at 1, leaving out the first entry, as today is filled from "1d" above. Seven entries
    // give six rows; one or none gives an empty list, which hides the day list.
    for (int i = 1; i < days.size(); ++i) {
        const QJsonObject day = days.at(i).toObject();
        const QString daySky = day.value(QLatin1String("sky")).toString();
        list.append(new WeatherEntity(day.value(QLatin1String("date")).toString(), daySky, QString(),
                                      WeatherRules::highText(day.value(QLatin1String("highTemperature")).toString()),
                                      WeatherRules::lowText(day.value(QLatin1String("lowTemperature")).toString()),
                                      QString(), day.value(QLatin1String("windPower")).toString(),
                                      WeatherRules::matchWeatherImages(daySky)));
    }
    showWeekWeather(list);
}

// Each stored part replaces its member only if it is not empty. The code is looked up in the tree
// only when none is stored, so a stored one works even without a readable tree.
void WeatherView::useStoredAddress()
{
    const QString storedProvince = readWeatherValue(SettingsKeys::kAddressProvince);
    const QString storedCity = readWeatherValue(SettingsKeys::kAddressCity);
    const QString storedArea = readWeatherValue(SettingsKeys::kAddressArea);
    if (!storedProvince.isEmpty())
        province = storedProvince;
    if (!storedCity.isEmpty())
        city = storedCity;
    if (!storedArea.isEmpty())
        area = storedArea;
    QString cityCode = readWeatherValue(SettingsKeys::kAddressCode);
    if (cityCode.isEmpty())
        cityCode = findCityCode(province, city, area);
    btnPlaceText->setText(area);
    requestWeather(cityCode);
}

void WeatherView::showWeekWeather(const QList<WeatherEntity *> &list)
{
    if (list.isEmpty()) {
        weekWeaListView->hide();
        return;
    }
    weekWeaListView->clear();
    // The same 300 by 60 design cell as in applyStyles; change both together, or new rows differ
    // in size until the next resize.
    const QSize cell(TileLayout::scaledPixels(300, xScale), TileLayout::scaledPixels(60, yScale));
    for (WeatherEntity *entity : list) {
        // Constructing the item with the list as parent already appends it, so no addItem is
        // needed.
        auto *item = new QListWidgetItem(weekWeaListView);
        item->setFlags(Qt::ItemIsEnabled);
        item->setSizeHint(cell);
        auto *row = new ItemWeekWeather(weekWeaListView);
        row->setWeather(entity);
        row->resize(cell);
        weekWeaListView->setItemWidget(item, row);
    }
    weekWeaListView->setCurrentRow(0);
    weekWeaListView->show();
}

void WeatherView::on_btnPlaceText_clicked()
{
    showCityDialog();
}

void WeatherView::on_btnPlaceIcon_clicked()
{
    showCityDialog();
}

// Keeps at most one dialog; a click while it exists only shows it again. A new one is made after
// each close, and so starts from the current place.
void WeatherView::showCityDialog()
{
    if (!cityDialog) {
        cityDialog = new CitySelectDialog(nullptr);
        cityDialog->setCityData(cityTree);
        cityDialog->setCurrentCity(province, city, area);
        CitySelectDialog *dialog = cityDialog;
        // The lambda holds its own dialog pointer, because by the time a close arrives cityDialog
        // may be null or point to a newer dialog, which must stay untouched.
        connect(dialog, &CitySelectDialog::signalCloseCityDialog, this, [this, dialog] {
            if (cityDialog == dialog)
                cityDialog = nullptr;
            dialog->deleteLater();
        });
        connect(dialog, &CitySelectDialog::signalConfirmCity, this, &WeatherView::onConfirmCity);
    }
    cityDialog->show();
}

// Takes the picked place over, stores it with its code and asks for its forecast, without a new
// address lookup.
void WeatherView::onConfirmCity(QString p, QString c, QString a)
{
    province = p;
    city = c;
    area = a;
    const QString cityCode = findCityCode(province, city, area);
    writeWeatherValue(SettingsKeys::kAddressProvince, province);
    writeWeatherValue(SettingsKeys::kAddressCity, city);
    writeWeatherValue(SettingsKeys::kAddressArea, area);
    writeWeatherValue(SettingsKeys::kAddressCode, cityCode);
    requestWeather(cityCode);
    btnPlaceText->setText(area);
    if (cityDialog) {
        // Deleted later rather than at once, since this slot runs while the dialog is still
        // emitting its signal.
        cityDialog->deleteLater();
        cityDialog = nullptr;
    }
}
