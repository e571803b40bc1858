// The envelope text, the reading rules of incoming members and the MAC check of topic suffixes.
#include "messaging/MqttMsgProtocol.h"
#include "messaging/MqttRead.h"
#include "messaging/MqttTopic.h"
#include "messaging/SenderEntity.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

// A slot with a _data partner runs once per row of that table, and QFETCH reads the row's values
// by column name. The slots idIsMilliseconds and clientId have no table and run once.
class TestMqttEnvelope : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void envelope_data();
    void envelope();
    void idIsMilliseconds();
    void readRules_data();
    void readRules();
    void strictMac_data();
    void strictMac();
    void clientId();
};

void TestMqttEnvelope::envelope_data()
{
    // QTest turns string literals streamed into a row into QString, so plain "status" fits these
    // columns.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("data");
    // The table can fix only the text after the id, because the id is the time at which the
    // message is built.
    QTest::addColumn<QString>("expectedAfterId");

    const QString teacher = QStringLiteral(R"("name":"Teacher","username":"Teacher","nickname":"Teacher","avatar":"")");
    QTest::newRow("desktop will") << "status" << "off" << "00E04C680123_viveridurede" << "{}"
                                  << QStringLiteral(R"(,"platform":"windows","source":"pc","type":"status","action":"off","sender":{"uuid":"00E04C680123_viveridurede",)") +
                                         teacher + QStringLiteral(R"(},"data":{}})");
    // Empty data has to become {}: pasted in as it is, it would leave the data member without a
    // value and the text would not parse.
    QTest::newRow("empty data becomes {}") << "status" << "on" << "X" << ""
                                           << QStringLiteral(R"(,"platform":"windows","source":"pc","type":"status","action":"on","sender":{"uuid":"X",)") +
                                                  teacher + QStringLiteral(R"(},"data":{}})");
    QTest::newRow("empty uuid stays well-formed")
        << "noApp" << "OPEN_BOOTH" << "" << "{}"
        << QStringLiteral(R"(,"platform":"windows","source":"pc","type":"noApp","action":"OPEN_BOOTH","sender":{"uuid":"",)") +
               teacher + QStringLiteral(R"(},"data":{}})");
    // The runs of spaces must survive. Data is therefore put in as text; parsing it and writing it
    // again as compact JSON would drop them.
    QTest::newRow("data verbatim") << "dirinfo" << "get" << "id" << R"({    "a": 1,    "b": "x"})"
                                   << QStringLiteral(R"(,"platform":"windows","source":"pc","type":"dirinfo","action":"get","sender":{"uuid":"id",)") +
                                          teacher + QStringLiteral(R"(},"data":{    "a": 1,    "b": "x"}})");
    // The uuid is the five characters a"b\c. Without the escapes the quote would end the JSON
    // string right after a.
    QTest::newRow("quote and backslash escaped")
        << "status" << "on" << "a\"b\\c" << "{}"
        << QStringLiteral(R"(,"platform":"windows","source":"pc","type":"status","action":"on","sender":{"uuid":"a\"b\\c",)") +
               teacher + QStringLiteral(R"(},"data":{}})");
    QTest::newRow("control character escaped")
        << "status" << "on" << QStringLiteral("a\nb\x01") << "{}"
        << QStringLiteral(R"(,"platform":"windows","source":"pc","type":"status","action":"on","sender":{"uuid":"a\nb\u0001",)") +
               teacher + QStringLiteral(R"(},"data":{}})");
    QTest::newRow("chinese kept as is") << "status" << "on" << QStringLiteral("教师") << "{}"
                                        << QStringLiteral(R"(,"platform":"windows","source":"pc","type":"status","action":"on","sender":{"uuid":"教师",)") +
                                               teacher + QStringLiteral(R"(},"data":{}})");
}

void TestMqttEnvelope::envelope()
{
    QFETCH(QString, type);
    QFETCH(QString, action);
    QFETCH(QString, uuid);
    QFETCH(QString, data);
    QFETCH(QString, expectedAfterId);

    MqttMsgProtocol msg(type, action, new SenderEntity(uuid), data);
    const QString text = msg.toJson();
    // Current milliseconds since 1970 have thirteen digits and no leading zero. The match is
    // anchored at the start, so its length is also the offset at which expectedAfterId must begin.
    const QRegularExpression head(QStringLiteral(R"(^\{"id":"[1-9][0-9]{12}")"));
    const QRegularExpressionMatch m = head.match(text);
    QVERIFY2(m.hasMatch(), qPrintable(text));
    QCOMPARE(text.mid(m.capturedLength()), expectedAfterId);
    // The row whose uuid holds a newline shows that it leaves as the two characters \n, never as a
    // line break.
    QVERIFY(!text.contains(QLatin1Char('\n')));
    // whatever the values, the text stays one JSON object
    QJsonParseError err{};
    const QJsonObject parsed = QJsonDocument::fromJson(text.toUtf8(), &err).object();
    QCOMPARE(err.error, QJsonParseError::NoError);
    // Reading the uuid back proves that the escapes restore the original characters, which the
    // text comparison alone does not.
    QCOMPARE(parsed.value(QStringLiteral("sender")).toObject().value(QStringLiteral("uuid")).toString(), uuid);
}

void TestMqttEnvelope::idIsMilliseconds()
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // The id is created between two clock readings and must lie between them, ends included. Text
    // that is not a number would convert to 0 and fall below the first reading.
    const qint64 id = MqttMsgProtocol::createId().toLongLong();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(id >= before && id <= after);
}

void TestMqttEnvelope::readRules_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("integer");
    // QTest checks the type of each streamed value against its column, hence the LL suffix on the
    // values for this one.
    QTest::addColumn<qlonglong>("id");

    QTest::newRow("string") << QByteArray(R"({"v":"批注"})") << QStringLiteral("批注") << 0 << 0LL;
    QTest::newRow("number") << QByteArray(R"({"v":42})") << QString() << 42 << 42LL;
    // 1711600000123 does not fit an int, so integer gives 0 instead of a cut-off value, while id
    // keeps it whole.
    QTest::newRow("13-digit number") << QByteArray(R"({"v":1711600000123})") << QString() << 0 << 1711600000123LL;
    // A string of digits counts as an id but not as an integer: the same member reads as
    // 1711600000123 through id and as 0 through integer.
    QTest::newRow("digit string") << QByteArray(R"({"v":"1711600000123"})") << QStringLiteral("1711600000123") << 0
                                  << 1711600000123LL;
    // Only digits make an id. A plain conversion to a 64-bit number would accept the sign and give
    // -5.
    QTest::newRow("signed string") << QByteArray(R"({"v":"-5"})") << QStringLiteral("-5") << 0 << 0LL;
    QTest::newRow("hex string") << QByteArray(R"({"v":"12ab"})") << QStringLiteral("12ab") << 0 << 0LL;
    QTest::newRow("empty string") << QByteArray(R"({"v":""})") << QString() << 0 << 0LL;
    // Twenty nines exceed the 64-bit maximum of 9223372036854775807, so id gives 0 although each
    // character is a digit.
    QTest::newRow("too long digit string") << QByteArray(R"({"v":"99999999999999999999"})")
                                           << QStringLiteral("99999999999999999999") << 0 << 0LL;
    QTest::newRow("bool") << QByteArray(R"({"v":true})") << QString() << 0 << 0LL;
    QTest::newRow("null") << QByteArray(R"({"v":null})") << QString() << 0 << 0LL;
    QTest::newRow("array") << QByteArray(R"({"v":[1]})") << QString() << 0 << 0LL;
    QTest::newRow("object") << QByteArray(R"({"v":{"a":1}})") << QString() << 0 << 0LL;
    QTest::newRow("missing") << QByteArray(R"({})") << QString() << 0 << 0LL;
    // The fraction is cut off, not rounded: 7.9 gives 7. QJsonValue::toInt alone would give its
    // default of 0 for a number that is not whole.
    QTest::newRow("fraction") << QByteArray(R"({"v":7.9})") << QString() << 7 << 7LL;
    // 3000000000 lies above the int maximum of 2147483647 but well inside 64 bits, so the two
    // readers differ again.
    QTest::newRow("beyond int") << QByteArray(R"({"v":3000000000})") << QString() << 0 << 3000000000LL;
    QTest::newRow("huge number") << QByteArray(R"({"v":1e300})") << QString() << 0 << 0LL;
}

void TestMqttEnvelope::readRules()
{
    QFETCH(QByteArray, json);
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    const QString key = QStringLiteral("v");
    QTEST(MqttRead::text(o, key), "text");
    QTEST(MqttRead::integer(o, key), "integer");
    // The cast gives the value the type of the "id" column, which QTEST needs in order to fetch
    // the expected value.
    QTEST(qlonglong(MqttRead::id(o, key)), "id");
}

void TestMqttEnvelope::strictMac_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<bool>("ok");
    QTest::newRow("upper") << "00:E0:4C:68:01:23" << true;
    QTest::newRow("lower") << "0a:1b:2c:3d:4e:5f" << true;
    QTest::newRow("empty") << "" << false;
    // In MQTT the slash separates topic levels and + and # are wildcards. Let through in a suffix,
    // they would change which topic is meant.
    QTest::newRow("slash") << "00:E0:4C:68:01/23" << false;
    QTest::newRow("plus") << "00:E0:4C:68:01:+" << false;
    QTest::newRow("hash") << "#" << false;
    QTest::newRow("trailing slash") << "00:E0:4C:68:01:23/" << false;
    QTest::newRow("dashes") << "00-E0-4C-68-01-23" << false;
    QTest::newRow("five groups") << "00:E0:4C:68:01" << false;
    QTest::newRow("seven groups") << "00:E0:4C:68:01:23:45" << false;
    QTest::newRow("not hex") << "00:E0:4C:68:01:2G" << false;
    // This row guards against a pattern that ends in $, which also matches just before a final
    // newline.
    QTest::newRow("newline after") << "00:E0:4C:68:01:23\n" << false;
    // The explicit length keeps the NUL in the string. The result has 17 characters like a real
    // MAC, so a check of the length alone would pass it.
    QTest::newRow("nul inside") << QString::fromLatin1("00:E0:4C:68:01:2\0", 17) << false;
}

void TestMqttEnvelope::strictMac()
{
    QFETCH(QString, mac);
    QFETCH(bool, ok);
    QCOMPARE(MqttTopic::isStrictMac(mac), ok);
    // An accepted MAC comes back unchanged, lower case included, and a refused one comes back as
    // an empty string.
    QCOMPARE(MqttTopic::strictMac(mac), ok ? mac : QString());
}

void TestMqttEnvelope::clientId()
{
    // The colons are dropped and the suffix is appended, so the two suffixes give one machine two
    // different client ids.
    QCOMPARE(MqttTopic::clientIdFor(QStringLiteral("00:E0:4C:68:01:23"), MqttTopic::DesktopIdSuffix),
             QStringLiteral("00E04C680123_viveridurede"));
    QCOMPARE(MqttTopic::clientIdFor(QStringLiteral("00:E0:4C:68:01:23"), MqttTopic::ServiceIdSuffix),
             QStringLiteral("00E04C680123_HmMessageCenter"));
}

QTEST_GUILESS_MAIN(TestMqttEnvelope)
#include "tst_mqttenvelope.moc"
