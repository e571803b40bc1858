/*
 * Paints the QR widget into an image and judges it from outside, by decoding the picture or
 * counting dark pixels, and by the symbol and module sizes the widget reports. Each test sets a
 * size and text first, then renders, and only then reads the module size.
 */
#include "login/ui/QrCodeWidget.h"
#include "support/QrDecode.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

// The painted symbol, read back by an independent decoder (zbarimg).
class TestQrCodeWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

    // The widget on white, as its parent's background would be, with a quiet zone around it.
    static QImage render(QrCodeWidget &widget)
    {
        // The extra 80 pixels leave a 40-pixel white border on each side, matching the offset
        // passed to render().
        QImage image(widget.width() + 80, widget.height() + 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        // DrawChildren without DrawWindowBackground keeps the widget's own background out, so the
        // white fill stays visible behind the symbol.
        widget.render(&image, QPoint(40, 40), QRegion(), QWidget::DrawChildren);
        return image;
    }

    QString decode(const QImage &image)
    {
        return decodeQrImage(image, m_tmp.filePath(QStringLiteral("code.png")));
    }

private Q_SLOTS:
    void decodesBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("side");
        QTest::newRow("sign-in link") << "https://127.0.0.1:18443/hmteacher/#/download/mobile?AppQrId=1766793600123"
                                      << 470;
        QTest::newRow("non-ASCII text") << QStringLiteral("二维码 登录 ✓") << 300;
        // 303 characters; the different ending shows that the tail of a long text is not cut off.
        QTest::newRow("longer than version 5") << QString(300, QLatin1Char('x')) + QStringLiteral("end") << 470;
    }
    void decodesBack()
    {
        QFETCH(QString, text);
        QFETCH(int, side);
        QrCodeWidget widget;
        widget.resize(side, side);
        widget.setQrStr(text);
        QCOMPARE(decode(render(widget)), text);
    }

    // The minimum version is 5 (37 modules); a longer text gets a larger symbol and smaller modules.
    void versionGrowsWithText()
    {
        QrCodeWidget widget;
        widget.resize(470, 470);
        widget.setQrStr(QStringLiteral("short"));
        QCOMPARE(widget.symbolWidth(), 37);
        render(widget);
        // Integer division: 464 / 37 gives modules of 12 pixels, and the remainder stays unused.
        QCOMPARE(widget.moduleSize(), (470 - 6) / 37);
        const int shortModule = widget.moduleSize();

        widget.setQrStr(QString(300, QLatin1Char('x')));
        QVERIFY(widget.symbolWidth() > 37);
        render(widget);
        QCOMPARE(widget.moduleSize(), (470 - 6) / widget.symbolWidth());
        QVERIFY(widget.moduleSize() < shortModule);
    }

    void emptyTextPaintsNothing()
    {
        // Each comparison adds 0 or 1, so n is the number of pixels with a grey value below 128.
        auto darkPixels = [](const QImage &image) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += qGray(image.pixel(x, y)) < 128;
            return n;
        };
        QrCodeWidget widget;
        widget.resize(200, 200);
        // A real symbol is painted first, so the zero afterwards proves that an empty text removes
        // the old one and not merely that nothing was ever drawn.
        widget.setQrStr(QStringLiteral("something"));
        QVERIFY(darkPixels(render(widget)) > 0);
        widget.setQrStr(QString());
        QCOMPARE(darkPixels(render(widget)), 0);
    }
};

QTEST_MAIN(TestQrCodeWidget)
#include "tst_qrcodewidget.moc"
