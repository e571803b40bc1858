/*
 * Checks the two ways a picture file becomes a pixmap for a box: fitted inside it with its shape
 * kept, or stretched to fill it. initTestCase() writes one 400x200 PNG into a temporary folder,
 * and the test functions load it through path(). Expected sizes are in device pixels, so the box
 * is multiplied by the pixel ratio.
 */
#include "core/ui/FittedPicture.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

class TestFittedPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Left half red, right half blue: a stretch or a fit keeps the halves where they were.
        QImage image(400, 200, QImage::Format_ARGB32);
        image.fill(Qt::red);
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() / 2; x < image.width(); ++x)
                image.setPixelColor(x, y, Qt::blue);
        QVERIFY(image.save(path()));
    }

    void sizes_data()
    {
        QTest::addColumn<bool>("keepAspect");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QSize>("pixels");
        // The scale is the smaller of 300/400 and 50/200, so 0.25, and 400x200 becomes 100x50.
        QTest::newRow("fitted, wide box") << true << QSize(300, 50) << 1.0 << QSize(100, 50);
        QTest::newRow("fitted, tall box") << true << QSize(100, 300) << 1.0 << QSize(100, 50);
        QTest::newRow("fitted, never enlarged") << true << QSize(800, 800) << 1.0 << QSize(400, 200);
        // At ratio 2 the box holds 200x200 device pixels; the 2:1 picture fills its width and
        // comes out 200x100.
        QTest::newRow("fitted, dense screen") << true << QSize(100, 100) << 2.0 << QSize(200, 100);
        QTest::newRow("stretched") << false << QSize(120, 90) << 1.0 << QSize(120, 90);
        QTest::newRow("stretched, larger") << false << QSize(800, 100) << 1.0 << QSize(800, 100);
        QTest::newRow("stretched, dense screen") << false << QSize(60, 30) << 2.0 << QSize(120, 60);
    }

    void sizes()
    {
        QFETCH(bool, keepAspect);
        QFETCH(QSize, box);
        QFETCH(qreal, dpr);
        QFETCH(QSize, pixels);
        const QPixmap pm =
            keepAspect ? FittedPicture::within(path(), box, dpr) : FittedPicture::stretched(path(), box, dpr);
        QCOMPARE(pm.size(), pixels);
        QCOMPARE(pm.devicePixelRatio(), dpr);
        const QImage shown = pm.toImage();
        // Sampled at a quarter and three quarters of the width, well away from the middle seam,
        // where scaling may blend the colours.
        QCOMPARE(shown.pixelColor(shown.width() / 4, shown.height() / 2), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(shown.width() * 3 / 4, shown.height() / 2), QColor(Qt::blue));
    }

    void nothingToShow()
    {
        QVERIFY(FittedPicture::within(m_dir.filePath("missing.png"), QSize(10, 10)).isNull());
        // One zero side is enough for a null pixmap, even though the file itself loads.
        QVERIFY(FittedPicture::stretched(path(), QSize(0, 10)).isNull());
        QVERIFY(FittedPicture::within(QString(), QSize(10, 10)).isNull());
    }

private:
    QString path() const { return m_dir.filePath("halves.png"); }
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestFittedPicture)
#include "tst_fittedpicture.moc"
