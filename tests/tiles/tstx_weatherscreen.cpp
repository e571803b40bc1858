/*
 * Runs the weather tile and its city picker against a local CloudFixture instead of a real
 * service. The setup slot starts the fixture, writes settings that lead to it and waits until the
 * tile has loaded; both tests then use that one tile. The picker is opened and closed by clicks,
 * as a user would do it. Pictures are saved when LUMORA_SHOT_DIR names a folder, which must
 * already exist.
 */
#include "core/AppSettings.h"
#include "core/DesktopItemInfo.h"
#include "support/CloudFixture.h"
#include "tiles/CitySelectDialog.h"
#include "tiles/CitySelectWidget.h"
#include "tiles/WeatherView.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// On a real 1920 x 1080 display: the tile at half its design size with the stand-in's demo
// forecast, and the picker over the whole screen.
class TestWeatherScreen : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the tile goes first, while the settings folder
    // and the cloud it talks to still exist.
    CloudFixture m_cloud;
    QTemporaryDir m_tmp;
    std::unique_ptr<WeatherView> m_tile;

    // Returns null when no picker exists, so the same search serves to fetch the dialog and to
    // wait for its end.
    static CitySelectDialog *openPicker()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<CitySelectDialog *>(w))
                return d;
        return nullptr;
    }

    static void save(QWidget *w, const QString &name)
    {
        const QString dir = qEnvironmentVariable("LUMORA_SHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(w->grab().save(QDir(dir).filePath(name)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));
        QVERIFY2(m_cloud.start({QStringLiteral("--demo")}), qPrintable(m_cloud.error()));
        const QString ini = m_tmp.filePath(QStringLiteral("Lumora2.ini"));
        m_cloud.writeSettings(ini);
        AppSettings::setSettingsFilePath(ini);
        // The demo answers 127.0.0.1, the address this test asks from, with 肥西.
        auto *info = new DesktopItemInfo;
        m_tile = std::make_unique<WeatherView>(nullptr, info);
        info->setParent(m_tile.get()); // a tile never owns its item: it goes with the tile here
        // The design size is 960 x 510, so both scales are 0.5 and the numbers checked later are
        // halved ones.
        m_tile->setGeometry(100, 100, 480, 255);
        m_tile->show();
        // The forecast arrives through the event loop, so the tests may start only after this
        // wait.
        QTRY_VERIFY_WITH_TIMEOUT(m_tile->isLoaded(), 10000);
    }

    void tileAtHalfSize()
    {
        auto *temperature = m_tile->findChild<QLabel *>("tlTemperStr");
        QCOMPARE(temperature->geometry(), QRect(16, 32, 196, 126));
        QVERIFY(temperature->styleSheet().contains("font-size: 90px"));
        auto *list = m_tile->findChild<QListWidget *>("weekWeaListView");
        QCOMPARE(list->count(), 6);
        QCOMPARE(list->visualItemRect(list->item(1)).size(), QSize(150, 30));
        QCOMPARE(m_tile->findChild<QPushButton *>("btnPlaceText")->text(), QString("肥西县"));
        save(m_tile.get(), "weather-tile.png");
    }

    void pickerFillsTheScreen()
    {
        QTest::mouseClick(m_tile->findChild<QPushButton *>("btnPlaceIcon"), Qt::LeftButton);
        CitySelectDialog *picker = openPicker();
        QVERIFY(picker);
        QVERIFY(QTest::qWaitForWindowExposed(picker));
        QCOMPARE(picker->geometry(), QRect(0, 0, 1920, 1080));
        QCOMPARE(picker->titleText(), QString("安徽-合肥-肥西"));
        auto *areas = picker->findChild<CitySelectWidget *>("areaSelectView");
        QCOMPARE(areas->geometry(), QRect(342, 69, 162, 142));
        save(picker, "weather-picker.png");
        // The widget grab above renders the picker alone; this one takes the real screen and so
        // shows what covers what.
        const QString dir = qEnvironmentVariable("LUMORA_SHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(
                QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(dir).filePath("weather-picker-screen.png")));
        QTest::mouseClick(picker->findChild<QPushButton *>("btnCloseCityDialog"), Qt::LeftButton);
        // Hidden windows are still listed as top-level widgets, so this passes only once the
        // picker has been destroyed, not merely closed.
        QTRY_VERIFY(!openPicker());
    }
};

QTEST_MAIN(TestWeatherScreen)
#include "tstx_weatherscreen.moc"
