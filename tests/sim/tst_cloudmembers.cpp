/*
 * Runs one table of JSON bodies through the typed readers of CloudMembers. readers_data() pairs
 * each body with a closure that reads one member and turns it into text, so that a single test
 * body serves each kind of reader. readers() then builds a CloudMembers from the body, calls the
 * closure and expects one of two outcomes: the text in the value column, or a CloudRefusal naming
 * the member in the refusal column.
 */
#include "sim/cloud/CloudMembers.h"

#include <QJsonDocument>
#include <QtTest>

#include <functional>

using Need = CloudMembers::Need;
using Read = std::function<QString(const CloudMembers &)>;
// Test columns are stored through Qt's metatype system, so the function type has to be declared
// here before addColumn() and QFETCH use it.
Q_DECLARE_METATYPE(Read)

// The stand-in's typed reader of request members: it takes what the gateway takes and refuses a
// member of another JSON type, naming it, the way the gateway does.
class TestCloudMembers : public QObject
{
    Q_OBJECT

    static QString number(qint64 v) { return QString::number(v); }

private Q_SLOTS:
    // A row with an empty refusal must be taken, even when its value is empty too; a row with a
    // refusal must throw, and its value is then not looked at.
    void readers_data()
    {
        // The rows below stream their cells in this order and with these types; a column added
        // here needs a cell in each row.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Read>("read");
        QTest::addColumn<QString>("value");   // what the reader returns when it takes the member
        QTest::addColumn<QString>("refusal"); // the member named by the refusal; empty when taken

        // The closures run later, in readers(), when this function has returned. They therefore
        // capture by value, and the key pointers stay good because the rows pass string literals.
        const auto text = [](const char *key, Need need = Need::Optional) {
            return Read([=](const CloudMembers &m) { return m.text(key, need); });
        };
        const auto id = [](const char *key, Need need = Need::Optional) {
            return Read([=](const CloudMembers &m) { return m.id(key, need); });
        };
        // The number passes through qint64, so sizes beyond 32 bits keep their digits on the way
        // to text.
        const auto integer = [](const char *key, Need need = Need::Optional) {
            return Read([=](const CloudMembers &m) { return number(m.integer(key, need)); });
        };
        const auto boolean = [](const char *key) {
            return Read([=](const CloudMembers &m) {
                return m.boolean(key) ? QStringLiteral("true") : QStringLiteral("false");
            });
        };
        const auto ids = [](const char *key) {
            return Read([=](const CloudMembers &m) { return m.ids(key).join(QLatin1Char(',')); });
        };
        // Two readers are chained: the object returned by the first has to remember its own key
        // for the second to report a path such as user.name.
        const auto nested = [](const char *object, const char *key) {
            return Read([=](const CloudMembers &m) { return m.object(object).text(key); });
        };
        // A refusal in a later element leaves the loop as an exception, so the values gathered
        // before it are dropped and the whole row counts as refused.
        const auto listed = [](const char *list, const char *key) {
            return Read([=](const CloudMembers &m) {
                QStringList out;
                for (const CloudMembers &each : m.objects(list))
                    out << number(each.integer(key));
                return out.join(QLatin1Char(','));
            });
        };

        QTest::newRow("text") << QByteArray(R"({"username":"13800000000"})") << text("username") << "13800000000"
                              << "";
        // The digits are those of the row above; only the JSON type differs, and that is enough to
        // refuse it.
        QTest::newRow("text given as a number") << QByteArray(R"({"username":13800000000})") << text("username") << ""
                                                << "username";
        // A null is a member that is present with the wrong type, so it is refused even where a
        // missing one would be allowed.
        QTest::newRow("text given as null") << QByteArray(R"({"username":null})") << text("username") << ""
                                            << "username";
        QTest::newRow("missing text reads empty") << QByteArray("{}") << text("username") << ""
                                                  << "";
        QTest::newRow("missing text the call needs") << QByteArray("{}") << text("username", Need::Required) << ""
                                                     << "username";
        QTest::newRow("number") << QByteArray(R"({"platformCode":201})") << integer("platformCode") << "201"
                                << "";
        QTest::newRow("number given as text")
            << QByteArray(R"({"platformCode":"201"})") << integer("platformCode") << ""
            << "platformCode";
        QTest::newRow("number with a fraction") << QByteArray(R"({"size":1.5})") << integer("size") << ""
                                                << "size";
        QTest::newRow("number given as true") << QByteArray(R"({"loginType":true})") << integer("loginType") << ""
                                              << "loginType";
        // 5000000000 is above the unsigned 32-bit limit of 4294967295, so a narrower integer on
        // the way would change it.
        QTest::newRow("large size") << QByteArray(R"({"size":5000000000})") << integer("size") << "5000000000"
                                    << "";
        QTest::newRow("missing number the call needs")
            << QByteArray(R"({"username":"x"})") << integer("platformCode", Need::Required) << ""
            << "platformCode";
        QTest::newRow("id as text") << QByteArray(R"({"folderId":"a-1"})") << id("folderId") << "a-1"
                                    << "";
        // An id may come as text or as a whole number; 0 has to read as "0" and not as empty.
        QTest::newRow("id as a number") << QByteArray(R"({"folderParentidd":0})") << id("folderParentidd") << "0"
                                        << "";
        QTest::newRow("id as an object") << QByteArray(R"({"folderId":{}})") << id("folderId") << ""
                                         << "folderId";
        QTest::newRow("id as a fraction") << QByteArray(R"({"folderId":0.5})") << id("folderId") << ""
                                          << "folderId";
        QTest::newRow("flag") << QByteArray(R"({"drop":true})") << boolean("drop") << "true"
                              << "";
        QTest::newRow("flag given as 1") << QByteArray(R"({"drop":1})") << boolean("drop") << ""
                                         << "drop";
        // Both kinds may be mixed in one list: "f1" and 7 come back as the texts f1 and 7.
        QTest::newRow("ids of both kinds") << QByteArray(R"({"fileIds":["f1",7]})") << ids("fileIds") << "f1,7"
                                           << "";
        QTest::newRow("ids given as one text") << QByteArray(R"({"fileIds":"f1"})") << ids("fileIds") << ""
                                               << "fileIds";
        QTest::newRow("ids holding an object") << QByteArray(R"({"fileIds":["f1",{}]})") << ids("fileIds") << ""
                                               << "fileIds";
        QTest::newRow("nested text") << QByteArray(R"({"user":{"name":"li"}})") << nested("user", "name") << "li"
                                     << "";
        QTest::newRow("nested text of the wrong type names its path")
            << QByteArray(R"({"user":{"name":5}})") << nested("user", "name") << ""
            << "user.name";
        // Here the outer member is already wrong, so the path stops at user and the inner key is
        // not mentioned.
        QTest::newRow("nested object given as text") << QByteArray(R"({"user":"li"})") << nested("user", "name") << ""
                                                     << "user";
        QTest::newRow("list of objects") << QByteArray(R"({"rows":[{"n":1},{"n":2}]})") << listed("rows", "n") << "1,2"
                                         << "";
        // Places count from zero: the first element reads as 1, the second holds "2" as text,
        // hence rows[1].
        QTest::newRow("list element of the wrong type names its place")
            << QByteArray(R"({"rows":[{"n":1},{"n":"2"}]})") << listed("rows", "n") << ""
            << "rows[1].n";
        // An element that is no object at all is reported under the list's own name, without a
        // place.
        QTest::newRow("list holding a number") << QByteArray(R"({"rows":[3]})") << listed("rows", "n") << ""
                                               << "rows";
    }

    void readers()
    {
        QFETCH(QByteArray, body);
        QFETCH(Read, read);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        // Text that is not valid JSON parses to an empty object, so a typing slip in a row's body
        // would look like a missing member.
        const CloudMembers members(QJsonDocument::fromJson(body).object());
        try {
            const QString got = read(members);
            // Reaching this line means nothing was thrown; a row that expects a refusal fails here
            // and shows what was read instead.
            QVERIFY2(refusal.isEmpty(), qPrintable(QStringLiteral("taken as \"%1\"").arg(got)));
            QCOMPARE(got, value);
        } catch (const CloudRefusal &r) {
            QVERIFY2(!refusal.isEmpty(), qPrintable(r.reply.msg));
            QCOMPARE(r.reply.code, CloudMembers::kRefusedCode);
            // The full-width colon before the name and the space after it mark its two ends.
            // Without them, a row expecting user would also pass on a message about user.name.
            QVERIFY2(r.reply.msg.contains(QStringLiteral("：%1 ").arg(refusal)), qPrintable(r.reply.msg));
        }
    }
};

QTEST_GUILESS_MAIN(TestCloudMembers)
#include "tst_cloudmembers.moc"
