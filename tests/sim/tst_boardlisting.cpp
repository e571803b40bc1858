// The board's folder listings, written as JSON text: valid for every name, in the order and with
// the entries the Android side lists.
#include "sim/board/BoardListing.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {
// The QFile closes on return, so the bytes and their length are on disk before a listing is made.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class TestBoardListing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void entriesAndOrder();
    void unreadableFolder();
};

void TestBoardListing::entriesAndOrder()
{
    QTemporaryDir tmp;
    const QString d = tmp.path();
    writeFile(d + "/b.txt", "12345");
    writeFile(d + "/A \"quoted\" \\ name.txt", "1");
    // A raw tab in a name has to be escaped in JSON, as do the quotes and backslash of the file
    // above.
    writeFile(d + "/讲义\t1.doc", "");
    writeFile(d + "/.hidden", "h");
    QVERIFY(QDir().mkpath(d + "/课件"));
    QVERIFY(QDir().mkpath(d + "/Music"));
    // The link's target does not exist, so the expected list below has no entry for it.
    QVERIFY(QFile::link(d + "/nowhere", d + "/broken"));
    QVERIFY(QFile::link(d + "/b.txt", d + "/link.txt"));
    // A fifo is neither a folder nor a regular file, and it is left out of the list too.
    QCOMPARE(::mkfifo(QFile::encodeName(d + "/fifo").constData(), 0600), 0);

    QJsonParseError error;
    // The second argument replaces `d` in the reported paths. It has no trailing slash here, yet
    // one must stand before the names.
    const QJsonDocument doc = QJsonDocument::fromJson(BoardListing::fileListJson(d, "/storage/emulated/0/x"), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QStringList got;
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject e = v.toObject();
        got << QStringLiteral("%1|%2|%3|%4").arg(e.value("type").toString(), e.value("name").toString(),
                                                 e.value("path").toString())
                   .arg(e.value("size").toVariant().toLongLong());
        // Times are in milliseconds and must lie within an hour (3600000 ms) of now. A value in
        // seconds would be far outside.
        QVERIFY(qAbs(e.value("time").toVariant().toLongLong() - QDateTime::currentMSecsSinceEpoch()) < 3600000);
        QCOMPARE(e.value("icon"), QJsonValue(QString()));
    }
    const QString r = QStringLiteral("/storage/emulated/0/x/");
    // Folders come first, with a closing slash and size 0. The link counts as a file with its
    // target's 5 bytes.
    QCOMPARE(got, (QStringList{
                      "dir|Music|" + r + "Music/|0",
                      "dir|课件|" + r + "课件/|0",
                      "file|A \"quoted\" \\ name.txt|" + r + "A \"quoted\" \\ name.txt|1",
                      "file|b.txt|" + r + "b.txt|5",
                      "file|link.txt|" + r + "link.txt|5",
                      "file|讲义\t1.doc|" + r + "讲义\t1.doc|0",
                  }));
}

void TestBoardListing::unreadableFolder()
{
    // A folder that does not exist gives an empty array, not empty output.
    QCOMPARE(BoardListing::fileListJson("/nonexistent/folder", "/storage/emulated/0/"), QByteArray("[]"));
}

QTEST_GUILESS_MAIN(TestBoardListing)
#include "tst_boardlisting.moc"
