/*
 * Drives the city dialog from outside with drags, wheel turns and button clicks, and reads the
 * outcome from its title, its three columns and its signals. Each test calls open(), which builds
 * a new dialog, fills it, preselects a place and looks up the province, city and area columns by
 * object name. Most tests use a small tree whose order and counts they rely on, while the
 * preselection test uses the city list in the resources. A turn in one column must refill the
 * columns below it, and the title must follow.
 */
#include "tiles/CitySelectDialog.h"
#include "tiles/CitySelectWidget.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

namespace
{

// A place without children gets no "zone" key at all, so the lowest level consists of plain names.
QJsonObject node(const QString &name, const QJsonArray &zone = {})
{
    QJsonObject o{{"name", name}};
    if (!zone.isEmpty())
        o.insert("zone", zone);
    return o;
}

// Builds the lowest level of the tree. The literals are read as UTF-8 because the names are
// Chinese.
QJsonArray names(std::initializer_list<const char *> list)
{
    QJsonArray out;
    for (const char *n : list)
        out.append(node(QString::fromUtf8(n)));
    return out;
}

// Five provinces; 北京 and 上海 have one city each.
QJsonObject fixtureTree()
{
    // The levels are province, city and area. The tests count on the order of the provinces, with
    // indexes 0 to 4: 北京, 安徽, 江苏, 上海, 浙江.
    return {{"name", "china"},
            {"zone",
             QJsonArray{
                 node("北京", {node("北京", names({"北京"}))}),
                 node("安徽", {node("合肥", names({"合肥", "肥西", "长丰"})), node("芜湖", names({"芜湖", "繁昌"}))}),
                 node("江苏", {node("南京", names({"南京", "江宁"})), node("苏州", names({"苏州", "昆山"}))}),
                 node("上海", {node("上海", names({"上海", "闵行"}))}),
                 node("浙江", {node("杭州", names({"杭州", "萧山"}))})}}};
}

void send(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Presses in the middle, moves in two equal steps and releases. A drag of two rows therefore
// crosses one row in each move: with rows of 40 pixels, dy = -80 goes to -40 and then to -80.
void drag(QWidget *w, int dy)
{
    const QPoint start = w->rect().center();
    send(w, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    send(w, QEvent::MouseMove, start + QPoint(0, dy / 2), Qt::NoButton, Qt::LeftButton);
    send(w, QEvent::MouseMove, start + QPoint(0, dy), Qt::NoButton, Qt::LeftButton);
    send(w, QEvent::MouseButtonRelease, start + QPoint(0, dy), Qt::LeftButton, Qt::NoButton);
}

// Qt counts 120 units of angle to one notch. A negative delta turns towards later entries, a
// positive one towards earlier ones.
void wheel(QWidget *w, int delta)
{
    const QPoint c = w->rect().center();
    QWheelEvent event(c, w->mapToGlobal(c), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(w, &event);
}

} // namespace

// The city picker: preselection, the chained wheels under drags and wheel turns, the buttons.
class TestCitySelect : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CitySelectDialog> dialog;
    // The dialog owns the three columns. These pointers are valid from one open() until cleanup()
    // resets the dialog.
    CitySelectWidget *provinces = nullptr;
    CitySelectWidget *cities = nullptr;
    CitySelectWidget *areas = nullptr;

    void open(const QJsonObject &tree, const QString &p, const QString &c, const QString &a)
    {
        dialog = std::make_unique<CitySelectDialog>();
        // The tree goes in before the names that are to be found in it.
        dialog->setCityData(tree);
        dialog->setCurrentCity(p, c, a);
        dialog->show();
        provinces = dialog->findChild<CitySelectWidget *>("provinceSelectView");
        cities = dialog->findChild<CitySelectWidget *>("citySelectView");
        areas = dialog->findChild<CitySelectWidget *>("areaSelectView");
        QVERIFY(provinces && cities && areas);
        // Rows of at least 10 pixels keep the partial drags apart: 40 % is then 4, half is 5 and
        // 60 % is 6.
        QVERIFY(provinces->rowHeight() >= 10);
    }

    static QJsonObject cityJson()
    {
        QFile file(":/res/json/city.json");
        file.open(QIODevice::ReadOnly);
        // An unreadable file ends as an empty object. The rows with suffixed names would notice,
        // since the dialog then shows the given texts unchanged.
        return QJsonDocument::fromJson(file.readAll()).object();
    }

private Q_SLOTS:
    void cleanup() { dialog.reset(); }

    void preselection_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("tree names") << QStringList{"安徽", "合肥", "肥西"} << "安徽-合肥-肥西"
                                    << QStringList{"安徽", "合肥", "肥西"};
        // The suffixes 省 and 市 are matched to the bare names in the tree. 蜀山区 is not among the
        // areas, so the area falls back to the first entry, 合肥, and the city is kept.
        QTest::newRow("suffixed texts keep the city")
            << QStringList{"安徽省", "合肥市", "蜀山区"} << "安徽-合肥-合肥" << QStringList{"安徽", "合肥", "合肥"};
        QTest::newRow("suffixed area") << QStringList{"安徽省", "合肥市", "肥西县"} << "安徽-合肥-肥西"
                                       << QStringList{"安徽", "合肥", "肥西"};
        // With no match at any level, each column starts at its first entry.
        QTest::newRow("unknown place: first entries")
            << QStringList{"火星", "某市", "某区"} << "北京-北京-北京" << QStringList{"北京", "北京", "北京"};
    }

    void preselection()
    {
        QFETCH(QStringList, given);
        QFETCH(QString, title);
        QFETCH(QStringList, shown);
        open(cityJson(), given.at(0), given.at(1), given.at(2));
        QCOMPARE(dialog->titleText(), title);
        QCOMPARE(QStringList({provinces->currentName(), cities->currentName(), areas->currentName()}), shown);

        QSignalSpy confirmed(dialog.get(), &CitySelectDialog::signalConfirmCity);
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnConfirmCity"), Qt::LeftButton);
        QCOMPARE(confirmed.count(), 1);
        // The signal must carry the names shown in the columns, not the texts that were passed in.
        QCOMPARE(QStringList({confirmed.at(0).at(0).toString(), confirmed.at(0).at(1).toString(),
                              confirmed.at(0).at(2).toString()}),
                 shown);
        QVERIFY(dialog->isVisible()); // the tile deletes it
    }

    // With no tree there is nothing to match, so the given texts pass unchanged to the title and
    // to the confirm signal, suffixes included.
    void emptyTreeSendsGivenTexts()
    {
        open(QJsonObject(), "安徽省", "合肥市", "蜀山区");
        QCOMPARE(dialog->titleText(), QString("安徽省-合肥市-蜀山区"));
        QSignalSpy reports(provinces, &CitySelectWidget::signalCityValueChange);
        // A whole row and a full notch would each move a filled column, but an empty one must stay
        // still and report nothing.
        drag(provinces, -provinces->rowHeight());
        wheel(provinces, -120);
        QCOMPARE(reports.count(), 0);
        QSignalSpy confirmed(dialog.get(), &CitySelectDialog::signalConfirmCity);
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnConfirmCity"), Qt::LeftButton);
        QCOMPARE(confirmed.at(0).at(2).toString(), QString("蜀山区"));
    }

    void dragSnaps_data()
    {
        QTest::addColumn<int>("percent"); // of a row; positive pulls the wheel down
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        // Each row starts at index 2, which has two neighbours on either side. Pulling down leads
        // to the entry before, pulling up to the one after.
        QTest::newRow("40 % down snaps back") << 40 << 2 << "江苏-南京-南京";
        QTest::newRow("40 % up snaps back") << -40 << 2 << "江苏-南京-南京";
        QTest::newRow("60 % down steps back") << 60 << 1 << "安徽-合肥-合肥";
        QTest::newRow("60 % up steps on") << -60 << 3 << "上海-上海-上海";
        QTest::newRow("a whole row up") << -100 << 3 << "上海-上海-上海";
        QTest::newRow("two rows up, one at a time") << -200 << 4 << "浙江-杭州-杭州";
    }

    void dragSnaps()
    {
        QFETCH(int, percent);
        QFETCH(int, index);
        QFETCH(QString, title);
        open(fixtureTree(), "江苏", "南京", "南京");
        QCOMPARE(provinces->currentIndex(), 2);
        const int r = provinces->rowHeight();
        // 40 % rounds down and 60 % up, so neither lands on the half-row border.
        const int share = qAbs(percent) == 40 ? r * 40 / 100 : (r * qAbs(percent) + 99) / 100;
        // With rows of 47 pixels, 40 % gives 18 and 60 % gives 29, on either side of the half at
        // 23.5. For 100 and 200 % the rounding adds nothing: 47 and 94.
        drag(provinces, percent > 0 ? share : -share);
        QCOMPARE(provinces->currentIndex(), index);
        // Releasing the button must leave the column resting exactly on a row, whichever way it
        // snapped.
        QCOMPARE(provinces->dragOffset(), 0);
        QCOMPARE(dialog->titleText(), title);
    }

    void ends()
    {
        open(fixtureTree(), "北京", "北京", "北京");
        const int r = provinces->rowHeight();
        QSignalSpy reports(provinces, &CitySelectWidget::signalCityValueChange);

        // First entry: nothing comes down past it, by drag or by wheel.
        const QPoint c = provinces->rect().center();
        // The events are sent one by one here because the offset has to be read while the button
        // is still down, which drag() does not allow.
        send(provinces, QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
        send(provinces, QEvent::MouseMove, c + QPoint(0, r / 2), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(provinces->dragOffset(), 0);
        send(provinces, QEvent::MouseButtonRelease, c + QPoint(0, r / 2), Qt::LeftButton, Qt::NoButton);
        wheel(provinces, 120);
        QCOMPARE(provinces->currentIndex(), 0);
        QCOMPARE(provinces->dragOffset(), 0);
        QCOMPARE(reports.count(), 0);

        // Last entry: an upward drag does nothing, a downward wheel turn keeps it.
        wheel(provinces, -4 * 120);
        QCOMPARE(provinces->currentIndex(), 4);
        QCOMPARE(reports.count(), 1);
        drag(provinces, -r);
        wheel(provinces, -120);
        wheel(provinces, -3 * 120);
        QCOMPARE(provinces->currentIndex(), 4);
        QCOMPARE(provinces->dragOffset(), 0);
        // The count is still 1, so pushing against the end neither moves the column nor repeats
        // the report.
        QCOMPARE(reports.count(), 1);
        QCOMPARE(dialog->titleText(), QString("浙江-杭州-杭州"));

        // From the last entry back up to the first.
        wheel(provinces, 9 * 120);
        QCOMPARE(provinces->currentIndex(), 0);
        QCOMPARE(dialog->titleText(), QString("北京-北京-北京"));
    }

    void wheelTurnsAtOnceAndReportsOnce()
    {
        open(fixtureTree(), "北京", "北京", "北京");
        QSignalSpy reports(provinces, &CitySelectWidget::signalCityValueChange);
        // Two notches in one event skip 安徽 without reporting it: the one signal carries the name
        // reached and the object name of the column that turned.
        wheel(provinces, -240);
        QCOMPARE(provinces->currentIndex(), 2);
        QCOMPARE(provinces->dragOffset(), 0);
        QCOMPARE(reports.count(), 1);
        QCOMPARE(reports.at(0).at(0).toString(), QString("江苏"));
        QCOMPARE(reports.at(0).at(1).toString(), QString("provinceSelectView"));
        QCOMPARE(dialog->titleText(), QString("江苏-南京-南京"));
        // Painting changes and reports nothing.
        provinces->grab();
        cities->grab();
        QCOMPARE(reports.count(), 1);
        QCOMPARE(provinces->currentIndex(), 2);
        // A turn of less than a notch is no turn.
        wheel(provinces, -60);
        QCOMPARE(provinces->currentIndex(), 2);
    }

    void chainedColumns()
    {
        // 长丰 is the third area, index 2. The next city has just two areas, so keeping that index
        // would point past the end, and the column has to start again at 0.
        open(fixtureTree(), "安徽", "合肥", "长丰");
        QCOMPARE(dialog->titleText(), QString("安徽-合肥-长丰"));
        QCOMPARE(areas->entryCount(), 3);

        // A new city refills the areas from its first.
        wheel(cities, -120);
        QCOMPARE(dialog->titleText(), QString("安徽-芜湖-芜湖"));
        QCOMPARE(areas->entryCount(), 2);
        QCOMPARE(areas->currentIndex(), 0);
        wheel(areas, -120);
        QCOMPARE(dialog->titleText(), QString("安徽-芜湖-繁昌"));

        // A province with a single city fills both columns below it.
        wheel(provinces, -2 * 120);
        QCOMPARE(dialog->titleText(), QString("上海-上海-上海"));
        QCOMPARE(cities->entryCount(), 1);
        QCOMPARE(areas->entryCount(), 2);
        drag(areas, -areas->rowHeight());
        QCOMPARE(dialog->titleText(), QString("上海-上海-闵行"));

        QSignalSpy confirmed(dialog.get(), &CitySelectDialog::signalConfirmCity);
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnConfirmCity"), Qt::LeftButton);
        QCOMPARE(confirmed.count(), 1);
        // The confirmation must follow the turns made since open(), not the place that was
        // preselected.
        QCOMPARE(confirmed.at(0).at(0).toString(), QString("上海"));
        QCOMPARE(confirmed.at(0).at(2).toString(), QString("闵行"));
    }

    void closeHides()
    {
        open(fixtureTree(), "北京", "北京", "北京");
        QSignalSpy closed(dialog.get(), &CitySelectDialog::signalCloseCityDialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnCloseCityDialog"), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        // Closing just hides the dialog. The object still belongs to the test's unique_ptr, so it
        // can be queried here.
        QVERIFY(!dialog->isVisible());
    }

    void scalesToTheScreen()
    {
        open(fixtureTree(), "北京", "北京", "北京");
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        // Width and height have separate factors, so a screen of another shape stretches the
        // dialog. The expected values repeat the float arithmetic and the cut to int: at a screen
        // height of 1080, 285 * 0.5 = 142.5 gives 142.
        QCOMPARE(dialog->size(),
                 QSize(int(3840 * (screen.width() / 3840.0f)), int(2160 * (screen.height() / 2160.0f))));
        QCOMPARE(provinces->height(), int(285 * (screen.height() / 2160.0f)));
    }
};

QTEST_MAIN(TestCitySelect)
#include "tst_cityselect.moc"
