#include "core/AppSettings.h"
#include "core/PublicUtils.h"
#include "core/UserInfo.h"
#include "login/MqttLogin.h"
#include "login/ui/LoginView.h"
#include "support/CloudFixture.h"
#include "support/MosquittoFixture.h"
#include "support/QrDecode.h"

#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
const QString kDemoPhone = QString::fromLatin1(CloudFixture::kDemoPhone);
const QString kQrId = QStringLiteral("/gateway/user/user/hero/createQrCodeId");
const QString kQrStatus = QStringLiteral("/gateway/user/user/hero/qrCode/loginStatus");
const QString kInfo = QStringLiteral("/gateway/user/edu/cloud/get/personal/info");
const QString kMenu = QStringLiteral("/gateway/user/edu/cloud/get/my/menu");
const QString kOtherMac = QStringLiteral("11:22:33:44:55:66");
} // namespace

// QR-code sign-in on the page's second tab against lumora-cloud, then the presence link on the
// cloud broker: the phone brings the password, another device's later sign-in ends this one.
class TestQrSignIn : public QObject
{
    Q_OBJECT

    CloudFixture m_cloud;
    MosquittoFixture m_broker{QStringLiteral("127.0.0.3")};
    QTemporaryDir m_tmp;
    std::unique_ptr<LoginView> m_view;

    template <typename T> T *child(const char *name) const
    {
        T *w = m_view->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }
    void clickTab(int index)
    {
        QTabBar *bar = child<QTabWidget>("tabLogin")->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    QString tip() const { return child<QLabel>("lbQrCodeTips")->text(); }
    int count(const QString &path) const { return m_cloud.requests(path).size(); }

    // What a phone reads from the code on screen.
    QString scan()
    {
        const QString path = m_tmp.filePath(QStringLiteral("qr.png"));
        QImage image(child<QGroupBox>("gbCode")->grab().toImage());
        QImage framed(image.width() + 80, image.height() + 80, QImage::Format_RGB32);
        framed.fill(Qt::white);
        QPainter(&framed).drawImage(40, 40, image);
        if (!framed.save(path))
            return QString();
        return decodeQrFile(path);
    }
    QString scannedId()
    {
        const QString text = scan();
        const QString prefix = m_cloud.webRoot() + QStringLiteral("/hmteacher/#/download/mobile?AppQrId=");
        return text.startsWith(prefix) ? text.mid(prefix.size()) : QString();
    }
    bool waitForCode()
    {
        return QTest::qWaitFor([&] { return !m_view->currentQrId().isEmpty() && !scannedId().isEmpty(); }, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<QNetworkReply *>();
        QVERIFY2(m_cloud.start({QStringLiteral("--demo")}), qPrintable(m_cloud.error()));
        QVERIFY(m_broker.start());
        const QString ini = m_tmp.filePath(QStringLiteral("Lumora2.ini"));
        m_cloud.writeSettings(ini, 5000);
        {
            QSettings s(ini, QSettings::IniFormat);
            s.setValue(QStringLiteral("Cloud/brokerHost"), m_broker.host());
            s.setValue(QStringLiteral("Cloud/brokerPort"), m_broker.port());
            s.setValue(QStringLiteral("Cloud/presenceReconnectMs"), 200);
            s.setValue(QStringLiteral("BindAndroid/windowsMac"), QStringLiteral("AA:BB:CC:DD:EE:02"));
        }
        AppSettings::setSettingsFilePath(ini);
    }

    void init()
    {
        QVERIFY(m_cloud.clearFaults());
        QVERIFY(m_cloud.clearRequests());
        PublicUtils::getInstance()->clearUserInfo();
        m_view.reset(new LoginView);
        m_view->resize(1200, 765);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void cleanup() { m_view.reset(); }

    void phoneConfirmsThenPresenceBringsPassword()
    {
        QSignalSpy success(m_view.get(), &LoginView::signalLoginSuccess);
        QCOMPARE(tip(), QStringLiteral("请使用禾朗学堂APP扫码登录"));
        clickTab(1);
        QVERIFY(waitForCode());
        QCOMPARE(tip(), QStringLiteral("使用禾朗学堂APP扫码登录"));
        const QString id = scannedId();
        QCOMPARE(id, m_view->currentQrId());
        // Unconfirmed: the page keeps polling with this id.
        QTRY_VERIFY_WITH_TIMEOUT(count(kQrStatus) >= 1, 5000);
        const QJsonObject poll = QJsonDocument::fromJson(
            m_cloud.requests(kQrStatus).first().toObject().value("body").toString().toUtf8()).object();
        QCOMPARE(poll, (QJsonObject{{"qrCodeId", id}}));
        QVERIFY(success.isEmpty());

        QVERIFY(m_cloud.confirmQr(id, kDemoPhone, QString::fromLatin1(CloudFixture::kDemoPassword)));
        // The control call runs the event loop: the page may have signed in before it returns.
        QTRY_COMPARE_WITH_TIMEOUT(success.count(), 1, 10000);
        QVERIFY(!m_view->isVisible());
        QCOMPARE(child<QTabWidget>("tabLogin")->currentIndex(), 0);
        QVERIFY(m_view->currentQrId().isEmpty());
        const UserInfo *user = PublicUtils::getInstance()->getUserInfo();
        QVERIFY(user->isScanLogin());
        QCOMPARE(user->getUsername(), kDemoPhone);
        QCOMPARE(user->getName(), QStringLiteral("演示老师"));
        // The gateway hands out the password the phone signed in with; it is kept for the sibling programs.
        QCOMPARE(user->getPassword(), QString::fromLatin1(CloudFixture::kDemoPassword));
        QCOMPARE(user->getNickname(), QStringLiteral("演示老师"));
        QVERIFY(!user->getToken().isEmpty());
        QCOMPARE(count(kInfo), 0);
        QCOMPARE(count(kMenu), 1);
        const int polls = count(kQrStatus);

        // The desktop starts the presence link; the phone answers its question.
        MqttLogin link(user->getUsername(), QDateTime::currentDateTime());
        QSignalSpy password(&link, &MqttLogin::signalScancodePassword);
        QSignalSpy other(&link, &MqttLogin::signalOtherDeviceLogin);
        const QString scanTopic = QStringLiteral("/edu/dsf/cmd/scancode/") + user->getUuid();
        QTRY_VERIFY_WITH_TIMEOUT(m_broker.logCount(scanTopic) >= 2, 15000); // subscribed, then asked
        const QByteArray answer = QJsonDocument(QJsonObject{
            {"type", "scancode"}, {"action", "answer"},
            {"data", QJsonObject{{"password", QString::fromLatin1(QByteArray("demo1234").toBase64())}}}})
                                      .toJson(QJsonDocument::Compact);
        QVERIFY(m_broker.publish(scanTopic, answer));
        QVERIFY(password.wait(10000));
        QCOMPARE(QByteArray::fromBase64(password.first().at(0).toString().toLatin1()), QByteArray("demo1234"));

        // A broker restart: the link comes back and asks again, without a second "on".
        const QString on = QStringLiteral("Received PUBLISH from AABBCCDDEE02_sxtLogin (d0, q2, r1");
        QCOMPARE(m_broker.logCount(on), 1);
        QVERIFY(m_broker.restart());
        QTRY_VERIFY_WITH_TIMEOUT(m_broker.logCount(scanTopic) >= 4, 20000);
        QCOMPARE(m_broker.logCount(on), 1);

        // The same teacher signs in on another device: this PC is told to sign out.
        const QString statusTopic = QStringLiteral("/edu/dsf/login/status/") + kDemoPhone;
        const QJsonObject data{{"deviceMac", kOtherMac},
                               {"time", QDateTime::currentDateTime().addSecs(5).toString("yyyy-MM-dd hh:mm:ss")}};
        QVERIFY(m_broker.publish(statusTopic,
                                 QJsonDocument(QJsonObject{{"type", "status"}, {"action", "on"}, {"data", data}})
                                     .toJson(QJsonDocument::Compact),
                                 true));
        QVERIFY(other.wait(10000));
        // The page stopped polling when the sign-in went through.
        QCOMPARE(count(kQrStatus), polls);
        m_broker.clearRetained(statusTopic);
    }

    // Error state and refresh; the 60-second renewal; which tab changes stop the QR timers.
    void errorRefreshAndRenewal()
    {
        QVERIFY(m_cloud.setFault(kQrId, {{"code", 500}, {"msg", "busy"}, {"times", 1}}));
        clickTab(1);
        QTRY_COMPARE_WITH_TIMEOUT(tip(), QStringLiteral("网络异常，点击重试"), 10000);
        auto *refresh = child<QPushButton>("btnRefresh");
        QVERIFY(refresh->isVisible());
        QVERIFY(child<QWidget>("refreshWidget")->isVisible());
        QTest::mouseClick(refresh, Qt::LeftButton);
        QVERIFY(waitForCode());
        QVERIFY(!refresh->isVisible());
        QVERIFY(!child<QWidget>("refreshWidget")->isVisible());
        const QString first = m_view->currentQrId();

        // 59 ticks change nothing; the 60th asks for a new id and pauses the poll until it comes.
        const int ids = count(kQrId);
        for (int i = 0; i < 59; ++i)
            QVERIFY(QMetaObject::invokeMethod(m_view.get(), "getQrIdTimeRun"));
        QCOMPARE(count(kQrId), ids);
        QVERIFY(QMetaObject::invokeMethod(m_view.get(), "getQrIdTimeRun"));
        QTRY_COMPARE_WITH_TIMEOUT(count(kQrId), ids + 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(m_view->currentQrId() != first, 5000);
        QCOMPARE(scannedId(), m_view->currentQrId());
        QTRY_VERIFY_WITH_TIMEOUT(!m_cloud.requests(kQrStatus).isEmpty() &&
                                     m_cloud.requests(kQrStatus).last().toObject().value("body").toString().contains(
                                         m_view->currentQrId()),
                                 6000);

        // The organisation tab leaves the QR part running; the account tab ends it.
        clickTab(2);
        const int polls = count(kQrStatus);
        QTRY_VERIFY_WITH_TIMEOUT(count(kQrStatus) > polls, 6000);
        QVERIFY(!m_view->currentQrId().isEmpty());
        clickTab(0);
        QVERIFY(m_view->currentQrId().isEmpty());
        const QList<QTimer *> qrTimers = m_view->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(qrTimers.size(), 2);
        for (QTimer *t : qrTimers)
            QVERIFY(!t->isActive());
    }

    // A gateway that cannot be reached puts the tab into its error state with the page's message.
    void networkErrorShowsRetry()
    {
        QVERIFY(m_cloud.setFault(kQrId, {{"drop", true}, {"times", 1}}));
        clickTab(1);
        QTRY_COMPARE_WITH_TIMEOUT(tip(), QStringLiteral("网络异常，点击重试"), 10000);
        QVERIFY(child<QPushButton>("btnRefresh")->isVisible());
        QVERIFY(m_view->currentQrId().isEmpty());
    }
};

QTEST_MAIN(TestQrSignIn)
#include "tst_qrsignin.moc"
