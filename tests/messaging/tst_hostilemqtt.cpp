// Hostile broker messages at the desktop's Android link, with the heap in use measured around
// them: whatever a publisher sends, the program keeps none of it; pictures beyond an icon's size
// are never decoded.
#include "support/MosquittoFixture.h"
#include "support/PictureBytes.h"
#include "support/Sanitizer.h"

#include "core/AndroidAppInfo.h"
#include "core/AppSettings.h"
#include "core/DirInfo.h"
#include "core/JsonGuard.h"
#include "core/PublicUtils.h"
#include "messaging/MqttBusiness.h"
#include "messaging/MqttTopic.h"
#include "platform/Registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <malloc.h>

#include <memory>

namespace {

// Stored as windowsMac in the settings; the per-PC topics end in it.
const QString W = QStringLiteral("00:E0:4C:68:01:23");
const QString A = QStringLiteral("0A:1B:2C:3D:4E:5F");
// The client id as it appears in the broker's log: W without its colons, then a fixed suffix.
const QString kId = QStringLiteral("00E04C680123_viveridurede");
constexpr qint64 kMiB = 1024 * 1024;

// Bytes the allocator has handed out and not been given back; a leak stays in it.
qint64 heapInUse()
{
#if LUMORA_ADDRESS_SANITIZER
    // The sanitizer brings its own allocator, so glibc's figures would not cover these
    // allocations.
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    // Large blocks are mapped separately and counted only in hblkhd; without it a kept 16 MiB key
    // could go unnoticed.
    return qint64(info.uordblks) + qint64(info.hblkhd);
#endif
}

// A listing reply with 100,000 copies of one key: 1.7 MB, under the topic's cap.
QByteArray duplicateKeys()
{
    // The outer object is left open here. Each pass adds 17 bytes, 100,000 of them make the 1.7
    // MB, and the last line closes the object.
    QByteArray out = R"({"type":"dirinfo","action":"ack","data":{"dir":"/","fileList":[]})";
    for (int i = 0; i < 100000; ++i)
        out += R"(,"data":{"k":"v"})";
    return out + '}';
}

// An object of n keys "k0".."k<n-1>", then, when repeat is a key's number, that key once more.
QByteArray manyKeys(int n, int repeat)
{
    // Every member is written with a trailing comma and the final one is chopped off, so
    // manyKeys(3, 0) yields k0, k1, k2 and k0 again. At least one member is needed, or the chop
    // would take the opening brace. A negative repeat adds nothing.
    QByteArray out = "{";
    for (int i = 0; i < n; ++i)
        out += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ',';
    if (repeat >= 0)
        out += "\"k" + QByteArray::number(repeat) + "\":0,";
    out.chop(1);
    return out + '}';
}

// The brackets balance, so the text is well-formed JSON and its depth of 200,000 is the only thing
// wrong with it.
QByteArray deepNesting()
{
    return R"({"type":"appinfo","action":"ack","data":)" + QByteArray(200000, '[') + QByteArray(200000, ']') + '}';
}

// No key repeats and the nesting is shallow; the message stands out only by the 16 MiB name of one
// member.
QByteArray oneHugeKey()
{
    return R"({"type":"dirinfo","action":"ack","data":{"dir":"/","fileList":[],")" + QByteArray(16 * kMiB, 'k')
        + R"(":1}})";
}

} // namespace

// One broker serves all the tests, and each test makes its own link to it. Settings and registry
// live in the temporary directory, and links find the broker through the port stored there.
class TestHostileMqtt : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    MosquittoFixture m_broker;

    // Waits up to ten seconds for the broker to log the subscription, since a message published
    // earlier would not be delivered to the link. The newline at the end keeps a topic from
    // matching a longer one that begins the same way.
    bool waitSubscribed(const QString &topic)
    {
        const QString line = kId + QStringLiteral(" 0 ") + topic + QLatin1Char('\n');
        return QTest::qWaitFor([&] { return m_broker.logCount(line) >= 1; }, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        // Registered so that QSignalSpy can record arguments of these types.
        qRegisterMetaType<QList<DirInfo *>>();
        qRegisterMetaType<AndroidAppInfo *>();
        // Has to come before the first writeIniValue(), so that the writes land in the temporary
        // file. The broker starts before its port is written because the port is asked of the
        // running fixture.
        AppSettings::setSettingsFilePath(m_tmp.filePath(QStringLiteral("Lumora2.ini")));
        Registry::setDirectory(m_tmp.filePath(QStringLiteral("registry")));
        QVERIFY(m_broker.start());
        AppSettings::writeIniValue(QStringLiteral("BindAndroid"), QStringLiteral("windowsMac"), W);
        AppSettings::writeIniValue(QStringLiteral("Mqtt"), QStringLiteral("brokerPort"), QString::number(m_broker.port()));
    }

    // The guard sees through escapes and nesting, and lets well-formed peers' JSON by.
    void guard_data()
    {
        // Input is unsafe for one of two reasons: a key occurs twice in the same object once
        // escapes are decoded, or the nesting goes deeper than 64. The same key in different
        // objects is fine.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << QByteArray(R"({"a":1,"b":{"a":2},"c":[{"a":3},{"a":4}]})") << true;
        QTest::newRow("same key in sibling objects") << QByteArray(R"([{"k":1},{"k":2}])") << true;
        QTest::newRow("key text as a value") << QByteArray(R"({"k":"k","v":["k","k"]})") << true;
        // The first key is the text a","a. A scanner that ended it at the escaped quote would take
        // it for a and report a false repeat.
        QTest::newRow("quote and comma inside a key") << QByteArray("{\"a\\\",\\\"a\":1,\"a\":2}") << true;
        QTest::newRow("duplicate") << QByteArray(R"({"data":{"k":"v"},"data":{"k":"v"}})") << false;
        QTest::newRow("duplicate deeper") << QByteArray(R"({"a":[{"x":1,"y":2,"x":3}]})") << false;
        QTest::newRow("duplicate through an escape") << QByteArray("{\"data\":1,\"d\\u0061ta\":2}") << false;
        // After the inner object closes, the keys already seen in the outer one must still be
        // known.
        QTest::newRow("duplicate after a closed object") << QByteArray(R"({"a":{"b":1},"a":2})") << false;
        QTest::newRow("duplicate before an escape") << QByteArray("{\"d\\u0061ta\":1,\"data\":2}") << false;
        // The bytes C3 A9 are the UTF-8 form of U+00E9, so the raw key and the escaped one are
        // equal.
        QTest::newRow("non-ASCII key and its escape") << QByteArray("{\"\xc3\xa9\":1,\"\\u00e9\":2}") << false;
        // The two backslashes are one escaped backslash, so the quote after them does end the key,
        // and it differs from a.
        QTest::newRow("key ending in a backslash") << QByteArray("{\"a\\\\\":1,\"a\":2}") << true;
        QTest::newRow("duplicate ending in a backslash") << QByteArray("{\"a\\\\\":1,\"a\\\\\":2}") << false;
        // Of the three backslashes before the quote, two form one backslash and the third escapes
        // the quote. The value therefore ends after b, and the second v is a real repeat.
        QTest::newRow("escaped quote after a backslash in a value")
            << QByteArray("{\"v\":\"a\\\\\\\"b\",\"v\":1}") << false;
        QTest::newRow("many keys") << manyKeys(40, -1) << true;
        QTest::newRow("many keys, last repeats first") << manyKeys(40, 0) << false;
        // k0 to k15 are sixteen keys, so the repeated k3 is the seventeenth member.
        QTest::newRow("many keys, repeat right after the sixteenth") << manyKeys(16, 3) << false;
        QTest::newRow("repeat beside a large inner object")
            << QByteArray(R"({"a":)") + manyKeys(30, -1) + R"(,"b":1,"a":2})" << false;
        QTest::newRow("same keys in large sibling objects")
            << '[' + manyKeys(30, -1) + ',' + manyKeys(30, -1) + ']' << true;
        // This row and the next pin the limit from both sides.
        QTest::newRow("nested 64") << QByteArray(64, '[') + QByteArray(64, ']') << true;
        QTest::newRow("nested 65") << QByteArray(65, '[') + QByteArray(65, ']') << false;
    }
    void guard()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, safe);
        QCOMPARE(JsonGuard::isSafe(json), safe);
        QJsonParseError error{};
        const QJsonDocument doc = JsonGuard::parse(json, &error);
        // Refused input comes back as a null document with an error set, just like a syntax error,
        // so a caller needs only its usual parse check. This holds even for repeated keys, which
        // Qt's own parser accepts.
        QCOMPARE(doc.isNull(), !safe);
        QCOMPARE(error.error == QJsonParseError::NoError, safe);
    }

    // A MAC read wrongly (a description taken for the address, a stored value edited) never ends a
    // topic: the per-PC topics are not subscribed at all.
    void ownMacChecked_data()
    {
        // In MQTT filters # matches a whole subtree and + matches one level. Appended to a topic,
        // such a value would subscribe to other PCs' messages.
        QTest::addColumn<QString>("mac");
        QTest::newRow("wildcard tail") << QStringLiteral("00:E0:4C:68:01:23/#");
        QTest::newRow("label text") << QStringLiteral("物理地址");
        QTest::newRow("plus") << QStringLiteral("+");
    }
    void ownMacChecked()
    {
        QFETCH(QString, mac);
        AppSettings::writeIniValue(QStringLiteral("BindAndroid"), QStringLiteral("windowsMac"), mac);
        // The log runs on through all tests, so only the part after this length belongs to this
        // row.
        const int before = m_broker.log().size();
        {
            auto link = std::make_unique<MqttBusiness>(QString());
            link->setAndroidMac(A);
            link->subscribeAndroidStatus();
            QTRY_VERIFY(link->isConnected());
            // This topic does not depend on the PC's MAC. Seeing it proves that the link got as
            // far as subscribing, so the missing per-PC topics below are not just late.
            QTRY_VERIFY(m_broker.log().mid(before).contains(QStringLiteral(" 0 ") + MqttTopic::AndroidStatus));
        }
        // Restored before the checks, because a failing QVERIFY returns at once and later tests
        // need the valid MAC.
        AppSettings::writeIniValue(QStringLiteral("BindAndroid"), QStringLiteral("windowsMac"), W);
        const QString log = m_broker.log().mid(before);
        QVERIFY2(!log.contains(MqttTopic::AppInfo) && !log.contains(MqttTopic::CmdSerialPort), qPrintable(log));
        QVERIFY(!log.contains(mac));
    }

    void peerPicturesBounded_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QSize>("decoded"); // invalid: refused, the entry has no picture
        QTest::newRow("96 px") << PictureBytes::png({96, 96}) << QSize(96, 96);
        QTest::newRow("512 px, the largest icon") << PictureBytes::png({512, 512}) << QSize(512, 512);
        // One side over 512 is enough to be refused, however small the other.
        QTest::newRow("513 px wide") << PictureBytes::png({513, 20}) << QSize();
        QTest::newRow("1200 px high") << PictureBytes::png({30, 1200}) << QSize();
        // Decoded at four bytes per pixel this would take 1,024,000,000 bytes, so the refusal must
        // rest on the header alone.
        QTest::newRow("142 bytes declaring 16000 x 16000") << PictureBytes::pngDeclaring({16000, 16000}) << QSize();
        QTest::newRow("not a picture") << QByteArray("not a picture at all") << QSize();
    }
    // Icons in an install report, an app list and a listing are decoded only within an icon's
    // size: a picture's header is read before any of its pixels are given memory.
    void peerPicturesBounded()
    {
        QFETCH(QByteArray, picture);
        QFETCH(QSize, decoded);
        const QString icon = QString::fromLatin1(picture.toBase64());
        // The app list belongs to a process-wide singleton; leftovers would upset the count of one
        // checked below.
        PublicUtils::getInstance()->clearAndroidApps();
        auto link = std::make_unique<MqttBusiness>(QString());
        QTRY_VERIFY(link->isConnected());
        QVERIFY(waitSubscribed(MqttTopic::AppInfo + W));
        QVERIFY(waitSubscribed(MqttTopic::DirInfo + W));
        QSignalSpy installed(link.get(), &MqttBusiness::signalInstallAnAppSuccess);
        QSignalSpy listed(link.get(), &MqttBusiness::signalGetAnAppSuccess);
        QSignalSpy listing(link.get(), &MqttBusiness::signalAndoidDirInfos);
        // A null pixmap reports 0 x 0, whereas the table's QSize() is -1 x -1, so the null case is
        // mapped explicitly.
        const auto sizeOf = [](const QPixmap &p) { return p.isNull() ? QSize() : p.size(); };
        const auto envelope = [](const char *type, const char *action, const QJsonValue &data) {
            return QJsonDocument(QJsonObject{{"type", type}, {"action", action}, {"data", data}}).toJson(QJsonDocument::Compact);
        };

        const QJsonObject app{{"appname", "大图"}, {"packagename", "com.example.big"}, {"appicon", icon}, {"taskId", 7}};
        QVERIFY(m_broker.publish(MqttTopic::AppInfo + W, envelope("appinfo", "install", app)));
        QTRY_COMPARE(installed.size(), 1);
        QCOMPARE(sizeOf(installed.at(0).at(1).value<AndroidAppInfo *>()->getIcon()), decoded);

        // The app list carries an array in data, where the install report carries a single object.
        QVERIFY(m_broker.publish(MqttTopic::AppInfo + W, envelope("appinfo", "ack", QJsonArray{app})));
        QTRY_COMPARE(listed.size(), 1);
        QCOMPARE(PublicUtils::getInstance()->getAndroidApps().size(), 1);
        QCOMPARE(sizeOf(PublicUtils::getInstance()->getAndroidApps().at(0)->getIcon()), decoded);

        const QJsonObject entry{{"name", "大图.png"}, {"type", "file"}, {"size", 1}, {"time", 1711600000000LL},
                                {"path", "/storage/emulated/0/大图.png"}, {"icon", icon}};
        QVERIFY(m_broker.publish(MqttTopic::DirInfo + W,
                                 envelope("dirinfo", "ack", QJsonObject{{"dir", "/storage/emulated/0/"},
                                                                        {"fileList", QJsonArray{entry}}})));
        QTRY_COMPARE(listing.size(), 1);
        const auto list = listing.at(0).at(1).value<QList<QSharedPointer<DirInfo>>>();
        QCOMPARE(list.size(), 1);
        QCOMPARE(sizeOf(list.at(0)->getPixmap()), decoded);
        PublicUtils::getInstance()->clearAndroidApps();
    }

    // Repeats three kinds of hostile message and checks two things: that the heap does not grow
    // with them, and that no signal comes out of them. A direct parse at the end shows that the
    // measurement can detect such growth.
    void hostileMessagesKeepNoMemory()
    {
        auto link = std::make_unique<MqttBusiness>(QString());
        link->setAndroidMac(A);
        link->subscribeAndroidStatus();
        QTRY_VERIFY(link->isConnected());
        QVERIFY(waitSubscribed(MqttTopic::AndroidStatus));
        QVERIFY(waitSubscribed(MqttTopic::CmdSerialPort + W));

        QList<std::shared_ptr<QSignalSpy>> spies;
        const QMetaObject *mo = link->metaObject();
        // Starting at methodOffset() covers the signals the link's own class declares and leaves
        // out those inherited from QObject. The "2" in front of the signature is what Qt's
        // SIGNAL() macro adds. The spies are held by pointer because QSignalSpy cannot be copied
        // into a list.
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
            if (mo->method(i).methodType() == QMetaMethod::Signal)
                spies.append(std::make_shared<QSignalSpy>(link.get(), QByteArray("2") + mo->method(i).methodSignature()));
        QSignalSpy marks(link.get(), &MqttBusiness::signalSerialPortType);
        const QByteArray mark = R"({"type":"SerialPort","action":"use","data":{"androidIp":"127.0.0.9"}})";
        // Each mark comes after the messages before it, so once it is in they were all handled.
        const auto sendAndWait = [&](const QString &topic, const QByteArray &payload) {
            // The count is taken before publishing, so a mark from an earlier call cannot end this
            // wait.
            const int before = marks.size();
            return m_broker.publish(topic, payload, false, 0) && m_broker.publish(MqttTopic::CmdSerialPort + W, mark, false, 0)
                && QTest::qWaitFor([&] { return marks.size() > before; }, 20000);
        };
        const QList<QPair<QString, QByteArray>> hostile{{MqttTopic::DirInfo + W, duplicateKeys()},
                                                       {MqttTopic::AppInfo + W, deepNesting()},
                                                       {MqttTopic::DirInfo + W, oneHugeKey()}};
        // A first round lets the link make whatever it makes once.
        for (const auto &m : hostile)
            QVERIFY(sendAndWait(m.first, m.second));

        // Taken after the first round, so one-time allocations are already part of the baseline.
        const qint64 before = heapInUse();
        constexpr int kRounds = 5;
        for (int round = 0; round < kRounds; ++round)
            for (const auto &m : hostile)
                QVERIFY(sendAndWait(m.first, m.second));
        const qint64 grown = heapInUse() - before;
        qInfo("heap grew by %lld bytes over %d hostile messages", grown, kRounds * int(hostile.size()));
        // A single kept 16 MiB key would break this limit, while the few small marks that the
        // spies record fit easily below it.
        QVERIFY2(grown < 5 * kMiB, qPrintable(QStringLiteral("heap grew by %1 bytes").arg(grown)));
        QVERIFY(link->isConnected());
        // The spies include one on signalSerialPortType, so the marks alone make the total equal
        // marks.size(); any other signal would push it higher.
        int total = 0;
        for (const auto &s : spies)
            total += s->size();
        QCOMPARE(total, marks.size()); // nothing but the marks got through
        // Six rounds, counting the first, of three messages each: 18 marks.
        QCOMPARE(marks.size(), (kRounds + 1) * hostile.size());

        // The measure would have seen it: the same duplicate keys read straight by Qt keep memory.
        const QByteArray dup = duplicateKeys();
        const qint64 beforeDirect = heapInUse();
        {
            const QJsonDocument doc = QJsonDocument::fromJson(dup);
            QVERIFY(doc.isObject());
        }
        const qint64 keptDirect = heapInUse() - beforeDirect;
        qInfo("the same duplicate keys read by Qt directly kept %lld bytes", keptDirect);
        // Uses the same 5 MiB limit as the link's check. If this fails, the parser no longer keeps
        // the memory, and the small growth measured above proves little for repeated keys.
        QVERIFY2(keptDirect > 5 * kMiB, qPrintable(QStringLiteral("direct read kept %1 bytes").arg(keptDirect)));
    }
};

// Also creates the application object, which QPixmap needs before any icon can be decoded.
QTEST_MAIN(TestHostileMqtt)

#include "tst_hostilemqtt.moc"
