// Pictures of listed Android entries: looked up once per kind in a listing and shared by its
// entries, however many there are.
#include "core/AppSettings.h"
#include "core/DirInfo.h"
#include "messaging/MqttBusiness.h"
#include "messaging/MqttTopic.h"
#include "support/LinkFixture.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

class TestDirListIcons : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void onePicturePerKind();
};

void TestDirListIcons::onePicturePerKind()
{
    const QString W = QStringLiteral("00:E0:4C:68:01:23");
    // a broker port nobody listens on: the listing is handed to the link directly
    writeLinkSettings({{"BindAndroid/windowsMac", W}, {"Mqtt/brokerPort", refusingTcpPort()}});
    QStringList lookups;
    MqttBusiness::setIconSources(
        [&] {
            lookups << QStringLiteral("dir");
            QPixmap p(4, 4);
            p.fill(Qt::yellow);
            return p;
        },
        [&](const QString &suffix) {
            lookups << suffix;
            QPixmap p(4, 4);
            p.fill(suffix == QLatin1String("txt") ? Qt::red : Qt::blue);
            return p;
        });
    MqttBusiness link;
    QSignalSpy listed(&link, &MqttBusiness::signalAndoidDirInfos);

    QJsonArray files;
    const QString dir = QStringLiteral("/storage/emulated/0/x/");
    auto add = [&](const QString &name, const QString &type, const QString &icon = QString()) {
        files.append(QJsonObject{{"name", name}, {"type", type}, {"size", 1}, {"time", 2},
                                 {"path", dir + name}, {"icon", icon}});
    };
    for (int i = 0; i < 500; ++i)
        add(QStringLiteral("a%1.txt").arg(i), "file");
    add("b.png", "file");
    add("c.png", "file");
    add("d", "dir");
    add("e", "dir");
    // a picture of its own (a 1x1 PNG) is not looked up
    add("own.txt", "file", "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==");
    const QJsonObject env{{"type", "dirinfo"}, {"action", "ack"},
                          {"data", QJsonObject{{"dir", dir}, {"fileList", files}}}};
    link.onMqttReceiveMsg(MqttTopic::DirInfo + W, QJsonDocument(env).toJson());

    QCOMPARE(listed.size(), 1);
    const auto list = listed.at(0).at(1).value<DirInfoList>();
    QCOMPARE(list.size(), 505);
    lookups.sort();
    QCOMPARE(lookups, (QStringList{"dir", "png", "txt"}));
    // shared, not copied: the same picture data behind every entry of a kind
    QCOMPARE(list.at(0)->getPixmap().cacheKey(), list.at(499)->getPixmap().cacheKey());
    QCOMPARE(list.at(500)->getPixmap().cacheKey(), list.at(501)->getPixmap().cacheKey());
    QVERIFY(list.at(0)->getPixmap().cacheKey() != list.at(500)->getPixmap().cacheKey());
    QCOMPARE(list.at(502)->getPixmap().toImage().pixelColor(0, 0), QColor(Qt::yellow));
    QCOMPARE(list.at(504)->getPixmap().size(), QSize(1, 1));

    // a second listing looks the kinds up again: a changed icon theme shows
    link.onMqttReceiveMsg(MqttTopic::DirInfo + W, QJsonDocument(env).toJson());
    QCOMPARE(lookups.size(), 6);
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    qRegisterMetaType<DirInfoList>();
    TestDirListIcons t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_dirlisticons.moc"
