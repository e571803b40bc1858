/*
 * Runs BackgroundPicture::install() on generated source files and compares its result with what is
 * then on disk. The data rows name a kind of source, which pipeline() turns into a real file
 * beside a target holding known old bytes. A written picture is checked through the result, the
 * target's bytes and a fresh decode, a refused one through the untouched target and a null image.
 * Two further tests cover a target held open during the replacement and a target path that cannot
 * be created. The tests share one temporary directory, which is checked before any of them runs.
 */
#include "tiles/BackgroundPicture.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using BackgroundPicture::Outcome;

namespace
{

// Plain text and no picture, so a target that still compares equal to it was not replaced.
const QByteArray kOld = QByteArrayLiteral("the previous background");

// A picture of the given size: flat, or noise that no encoder can shrink much.
QByteArray pngBytes(int width, int height, bool noise)
{
    QImage image(width, height, QImage::Format_RGB888);
    if (noise) {
        // The fixed seed gives the same noise on each run, so the expected quality of a noise row
        // stays repeatable.
        QRandomGenerator rng(7);
        for (int y = 0; y < height; ++y) {
            uchar *line = image.scanLine(y);
            // A line holds width * 3 bytes and is filled four at a time. qMin cuts the last copy
            // to the bytes left: a width of 1601 gives 4803 bytes, so the copy at x = 4800 takes
            // 3.
            for (int x = 0; x < width * 3; x += 4) {
                const quint32 v = rng.generate();
                memcpy(line + x, &v, qMin(4, width * 3 - x));
            }
        }
    } else {
        image.fill(QColor(40, 90, 160));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // WriteOnly empties an existing file first. A short write counts as a failure, so a test does
    // not go on with half a fixture.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, which differs from kOld and so fails the
    // comparisons with it.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file of the given length that takes no room on the disk.
bool sparseFile(const QString &path, qint64 size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.resize(size);
}

} // namespace

// The own-picture pipeline: size limits, the copy and re-encoding steps, and that a refused or
// failed picture leaves the previous background as it was.
class TestBackgroundPicture : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A failure here stops the run before the test functions, whose paths all lie in this
    // directory.
    void initTestCase() { QVERIFY(dir.isValid()); }
    void pipeline_data();
    void pipeline();
    void replacedByRename();
    void failedWriteKeepsOld();

private:
    QTemporaryDir dir;
};

void TestBackgroundPicture::pipeline_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("outcome");
    // A quality of -1 means the picture was not encoded, and -2 accepts any value from 0 to 99
    // where the exact step is not fixed.
    QTest::addColumn<int>("quality");
    QTest::addColumn<QSize>("written");

    QTest::newRow("exact canvas copied") << "flat" << 3840 << 2040 << int(Outcome::Copied) << -1 << QSize(3840, 2040);
    QTest::newRow("small copied") << "flat" << 800 << 600 << int(Outcome::Copied) << -1 << QSize(800, 600);
    // One pixel too wide scales both sides by 3840/3841: 2040 becomes 2039.47, written as 2039.
    QTest::newRow("one pixel wider scaled")
        << "flat" << 3841 << 2040 << int(Outcome::Encoded) << 100 << QSize(3840, 2039);
    // The height decides here: 4080 halves to 2040, and the width follows from 1000 to 500.
    QTest::newRow("taller scaled") << "flat" << 1000 << 4080 << int(Outcome::Encoded) << 100 << QSize(500, 2040);
    // The picture fits the canvas and keeps its size. Its 1600 * 1400 * 3 = 6,720,000 raw bytes
    // barely shrink as PNG, so the byte limit alone forces the encoding.
    QTest::newRow("noisy 6 MiB squeezed")
        << "noise" << 1600 << 1400 << int(Outcome::Encoded) << 75 << QSize(1600, 1400);
    // Both limits apply: 4000 to 3840 is a factor of 0.96, which takes 2100 to 2016, and the
    // quality must drop below 100 as well.
    QTest::newRow("noisy and large scaled, squeezed")
        << "noise" << 4000 << 2100 << int(Outcome::Encoded) << -2 << QSize(3840, 2016);
    QTest::newRow("over 100 MiB refused") << "sparse+1" << 0 << 0 << int(Outcome::TooLarge) << -1 << QSize();
    // Zero bytes are no picture, so Undecodable instead of TooLarge shows that the size limit
    // itself is still allowed.
    QTest::newRow("exactly 100 MiB is read, not refused by size")
        << "sparse" << 0 << 0 << int(Outcome::Undecodable) << -1 << QSize();
    QTest::newRow("text named png refused") << "text" << 0 << 0 << int(Outcome::Undecodable) << -1 << QSize();
    // Its header is read first: a picture wider than any a background is made from is not decoded.
    QTest::newRow("17000 px wide refused") << "flat" << 17000 << 2 << int(Outcome::Undecodable) << -1 << QSize();
    QTest::newRow("empty file refused") << "empty" << 0 << 0 << int(Outcome::Undecodable) << -1 << QSize();
}

void TestBackgroundPicture::pipeline()
{
    QFETCH(QString, kind);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, outcome);
    QFETCH(int, quality);
    QFETCH(QSize, written);

    const QString source = dir.filePath(QStringLiteral("source.png"));
    const QString target = dir.filePath(QStringLiteral("background.jpg"));
    QFile::remove(source);
    QByteArray sourceBytes;
    if (kind == QLatin1String("flat") || kind == QLatin1String("noise")) {
        sourceBytes = pngBytes(width, height, kind == QLatin1String("noise"));
        QVERIFY(writeFile(source, sourceBytes));
    } else if (kind == QLatin1String("sparse+1")) {
        QVERIFY(sparseFile(source, BackgroundPicture::MaxSourceBytes + 1));
    } else if (kind == QLatin1String("sparse")) {
        QVERIFY(sparseFile(source, BackgroundPicture::MaxSourceBytes));
    } else if (kind == QLatin1String("text")) {
        QVERIFY(writeFile(source, QByteArrayLiteral("not a picture at all\n")));
    } else {
        QVERIFY(writeFile(source, QByteArray()));
    }
    // Noise that fitted the limit could simply be copied, and the row would no longer test the
    // squeezing.
    if (kind == QLatin1String("noise"))
        QVERIFY2(sourceBytes.size() > BackgroundPicture::MaxTargetBytes, "the fixture must be over the limit");
    // The rows share one target path, so the old bytes go back each time. Otherwise a refused row
    // would find the picture of the row before it.
    QVERIFY(writeFile(target, kOld));

    const BackgroundPicture::Result r = BackgroundPicture::install(source, target);
    QCOMPARE(int(r.outcome), outcome);
    const QByteArray after = readFile(target);
    if (!r.written()) {
        QCOMPARE(after, kOld);
        QVERIFY(r.image.isNull());
        return;
    }
    if (quality == -2)
        QVERIFY2(r.quality < 100 && r.quality >= 0, qPrintable(QString::number(r.quality)));
    else
        QCOMPARE(r.quality, quality);
    QCOMPARE(r.bytes, qint64(after.size()));
    QVERIFY(after.size() <= BackgroundPicture::MaxTargetBytes);
    // A copy keeps its PNG bytes although the target is named .jpg, while an encoded picture must
    // really be JPEG.
    if (r.outcome == Outcome::Copied)
        QCOMPARE(after, sourceBytes);
    else
        QCOMPARE(QImageReader(target).format(), QByteArray("jpeg"));
    // The size is checked twice, in the file as decoded again and in the image handed back to the
    // caller.
    QCOMPARE(QImage(target).size(), written);
    QCOMPARE(r.image.size(), written);
}

void TestBackgroundPicture::replacedByRename()
{
    const QString source = dir.filePath(QStringLiteral("new.png"));
    const QString target = dir.filePath(QStringLiteral("renamed.jpg"));
    QVERIFY(writeFile(source, pngBytes(64, 48, false)));
    QVERIFY(writeFile(target, kOld));
    // A reader of the old picture keeps it whole: the new one comes in under the name, not over the bytes.
    QFile old(target);
    // The handle must be open before install() runs. After a rename it still refers to the old
    // file, while the name leads to the new one.
    QVERIFY(old.open(QIODevice::ReadOnly));
    QVERIFY(BackgroundPicture::install(source, target).written());
    QCOMPARE(old.readAll(), kOld);
    QCOMPARE(QImage(target).size(), QSize(64, 48));
    // The trailing wildcard also matches names that begin with the target's, so a temporary file
    // left beside it would fail the comparison.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("renamed.jpg*")}, QDir::Files),
             QStringList{QStringLiteral("renamed.jpg")});
}

void TestBackgroundPicture::failedWriteKeepsOld()
{
    const QString source = dir.filePath(QStringLiteral("ok.png"));
    QVERIFY(writeFile(source, pngBytes(64, 48, false)));
    // The target's folder is a file: nothing can be written there.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QVERIFY(writeFile(blocker, kOld));
    // The source is a good picture, so the failure can come only from the writing step.
    const BackgroundPicture::Result r = BackgroundPicture::install(source, blocker + QStringLiteral("/background.jpg"));
    QCOMPARE(int(r.outcome), int(Outcome::WriteFailed));
    QVERIFY(!r.written());
    QCOMPARE(readFile(blocker), kOld);
}

// QImage needs no GUI application, so a core application is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestBackgroundPicture)
#include "tst_backgroundpicture.moc"
