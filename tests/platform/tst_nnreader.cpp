/*
 * Runs small generated networks through the reader and checks both their results and their
 * refusals. A network goes through load_param, load_model, an extractor's input and then extract,
 * and a failure at one of these steps shows as -1, mostly with a text in net.error(). The error
 * tests write a broken structure or weight file into a temporary folder and load it from there.
 * The parameter parser and the half-float conversion are also called directly, without a network
 * around them.
 */
#include "platform/nn/Net.h"
#include "platform/nn/ParamFile.h"
#include "platform/nn/WeightFile.h"
#include "support/NnFixtures.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace
{

// A file that can't be opened gives the same empty array as an empty file, so a caller that needs
// the bytes has to check for that itself.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A short write counts as failure too, since the number of accepted bytes is compared with the
// full size.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestNnReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each generated network, read from its files and run on its picture, gives the softmax
    // numpy computed from the layer definitions.
    void knownSoftmax_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *n : {"tiny_a", "tiny_b", "tiny_c", "live_99", "live_96", "bright", "bench_net"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void knownSoftmax()
    {
        QFETCH(QString, name);
        const NnFixtures::Expected e = NnFixtures::expected(name);
        // A fixture without expected values must fail here, because the comparison loop would have
        // nothing to compare.
        QVERIFY(!e.softmax.isEmpty());
        // from_pixels gets a bare pointer and no row length, so the buffer must hold exactly three
        // bytes a pixel with no padding; a 16 by 16 picture needs 768 bytes.
        QCOMPARE(int(e.pixels.size()), e.width * e.height * 3);

        nn::Net net;
        // The structure has to be loaded before the weights: load_model refuses to work on a net
        // whose structure failed, as structureErrors checks.
        QCOMPARE(net.load_param(NnFixtures::path(name, ".param").toLatin1().constData()), 0);
        QCOMPARE(net.load_model(NnFixtures::path(name, ".bin").toLatin1().constData()), 0);
        nn::Mat in = nn::Mat::from_pixels(e.pixels.data(), nn::Mat::PIXEL_BGR, e.width, e.height);
        nn::Extractor ex = net.create_extractor();
        ex.set_light_mode(true);
        ex.set_num_threads(2);
        QCOMPARE(ex.input("data", in), 0);
        nn::Mat out;
        QVERIFY2(ex.extract("softmax", out) == 0, net.error().c_str());
        // The sizes are compared first so that the loop never indexes past the end of out.
        QCOMPARE(int(out.total()), e.softmax.size());
        // The tolerance is absolute, which suits softmax values because they lie between 0 and 1:
        // 0.700005 passes for 0.7, while 0.70002 fails.
        for (int i = 0; i < e.softmax.size(); ++i)
            QVERIFY2(std::abs(out[size_t(i)] - e.softmax[i]) < 1e-5,
                     qPrintable(
                         QStringLiteral("element %1: %2 instead of %3").arg(i).arg(out[size_t(i)]).arg(e.softmax[i])));
    }

    // The pixels become three float planes B, G, R with their raw 0-255 values.
    void fromPixelsKeepsRawBgrPlanes()
    {
        // Two rows of two pixels: six bytes of colour and two of padding make eight bytes a row,
        // so the second row starts at index 8 with the value 70.
        const unsigned char pixels[] = {10, 20,  30,  40,  50, 60, /* row padding */ 0, 0, 70, 80,
                                        90, 100, 110, 120, 0,  0};
        // The last argument is the row length in bytes. With 6 instead of 8 the second row would
        // start in the padding and read 0, 0, 70 as its first pixel.
        const nn::Mat m = nn::Mat::from_pixels(pixels, nn::Mat::PIXEL_BGR, 2, 2, 8);
        QCOMPARE(m.w, 2);
        QCOMPARE(m.h, 2);
        QCOMPARE(m.c, 3);
        // Each plane holds its four values row by row, and the planes follow one another. Index 6
        // is plane 1, row 1, column 0, which is the green value 80 of the third pixel.
        const float planes[] = {10, 40, 70, 100, 20, 50, 80, 110, 30, 60, 90, 120};
        for (size_t i = 0; i < 12; ++i)
            QCOMPARE(m[i], planes[i]);
    }

    void structureErrors_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("why");
        // A valid first layer with no inputs and one output called data. Rows that append a second
        // layer to it fail because of that second layer.
        const QByteArray input = "Input data 0 1 data 0=8 1=8 2=3\n";
        QTest::newRow("wrong magic") << QByteArray("7767518\n1 1\n" + input) << "not a structure file";
        QTest::newRow("empty") << QByteArray() << "not a structure file";
        // The header announces two layers and the text holds only one.
        QTest::newRow("fewer layers") << QByteArray("7767517\n2 2\n" + input) << "fewer layers";
        // The layer count is right here, so only the unknown type name is left to be refused.
        QTest::newRow("unknown type") << QByteArray("7767517\n2 2\n" + input + "Frobnicate f 1 1 data out\n")
                                      << "unknown layer type";
        // The counts promise one output blob, but the line ends before its name.
        QTest::newRow("missing top") << QByteArray("7767517\n1 1\nInput data 0 1\n") << "missing top";
        QTest::newRow("bad pair") << QByteArray("7767517\n1 1\nInput data 0 1 data 0:8\n") << "bad parameter";
        // The key -23301 marks an array stored under id 1. Its first number is the element count,
        // and three are announced where two follow.
        QTest::newRow("array count") << QByteArray("7767517\n1 1\nInput data 0 1 data -23301=3,1.0,2.0\n")
                                     << "bad array";
        // The weight count is consistent: 2 outputs times 3 input channels times a 1 by 1 kernel
        // is 6. The refusal therefore comes from 8=1 and not from the sizes.
        QTest::newRow("int8 convolution")
            << QByteArray("7767517\n2 2\n" + input + "Convolution c 1 1 data out 0=2 1=1 6=6 8=1\n")
            << "unsupported convolution";
        // A 3 by 3 kernel with 2 outputs needs a multiple of 18 weights, and 7 is none.
        QTest::newRow("weights not a kernel multiple")
            << QByteArray("7767517\n2 2\n" + input + "Convolution c 1 1 data out 0=2 1=3 6=7\n")
            << "unsupported convolution";
        QTest::newRow("lower same padding")
            << QByteArray("7767517\n2 2\n" + input + "Convolution c 1 1 data out 0=2 1=1 4=-234 6=6\n") << "padding";
        QTest::newRow("adaptive pooling")
            << QByteArray("7767517\n2 2\n" + input + "Pooling p 1 1 data out 1=2 7=1\n") << "unsupported pooling";
        QTest::newRow("binary pow") << QByteArray("7767517\n2 2\n" + input + "BinaryOp b 1 1 data out 0=6 1=1 2=2.0\n")
                                    << "unsupported";
    }
    void structureErrors()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, why);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("m.param"));
        QVERIFY(writeFile(path, text));
        nn::Net net;
        QCOMPARE(net.load_param(path.toLatin1().constData()), -1);
        // Only a fragment of the message is compared, so its wording may grow as long as the
        // telling words stay.
        QVERIFY2(QString::fromStdString(net.error()).contains(why), net.error().c_str());
        // The weight file is a good one, so the refusal comes from the state the failed load_param
        // left behind.
        QCOMPARE(net.load_model(NnFixtures::path(QStringLiteral("tiny_a"), ".bin").toLatin1().constData()), -1);
    }

    void missingFiles()
    {
        nn::Net net;
        QCOMPARE(net.load_param("/nonexistent/m.param"), -1);
        // The same net accepts a good structure after a failed load, so one missing file doesn't
        // spoil the object.
        QCOMPARE(net.load_param(NnFixtures::path(QStringLiteral("tiny_a"), ".param").toLatin1().constData()), 0);
        QCOMPARE(net.load_model("/nonexistent/m.bin"), -1);
    }

    // A weight file that ends inside a blob, or holds an encoding the reader does not know.
    void weightErrors_data()
    {
        QTest::addColumn<QByteArray>("bin");
        const QByteArray good = readAll(NnFixtures::path(QStringLiteral("tiny_a"), ".bin"));
        // Without this check an unreadable fixture would leave the rows without real weights, and
        // the loads could fail for the wrong reason.
        QVERIFY(!good.isEmpty());
        QTest::newRow("empty") << QByteArray();
        // All but the last four bytes are present, so the shortage shows only at the very end of
        // the read.
        QTest::newRow("cut short") << good.left(good.size() - 4);
        // The array shares its bytes with good until the first write below makes a copy of its
        // own. Only the first three bytes change and the length stays, so the size can't be what
        // the loader refuses.
        QByteArray int8 = good;
        int8[0] = char(0x38);
        int8[1] = char(0x4B);
        int8[2] = char(0x0D);
        QTest::newRow("int8 tag") << int8;
    }
    void weightErrors()
    {
        QFETCH(QByteArray, bin);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("m.bin"));
        QVERIFY(writeFile(path, bin));
        nn::Net net;
        QCOMPARE(net.load_param(NnFixtures::path(QStringLiteral("tiny_a"), ".param").toLatin1().constData()), 0);
        QCOMPARE(net.load_model(path.toLatin1().constData()), -1);
        nn::Extractor ex = net.create_extractor();
        nn::Mat out;
        QCOMPARE(ex.extract("softmax", out), -1);
    }

    // A structure that announces far more weights than the file holds fails to load; nothing
    // of that size is allocated.
    void hugeWeightCount()
    {
        QTemporaryDir dir;
        const QString param = dir.filePath(QStringLiteral("m.param"));
        const QString bin = dir.filePath(QStringLiteral("m.bin"));
        // 2000000000 still fits a signed 32-bit integer, so the number itself parses. At four
        // bytes a float it means 8 GB, which a 32-bit byte count could not hold.
        QVERIFY(writeFile(param, "7767517\n3 3\nInput data 0 1 data\n"
                                 "InnerProduct fc 1 1 data fc 0=2 1=1 2=2000000000\n"
                                 "BatchNorm bn 1 1 fc out 0=1500000000\n"));
        QVERIFY(writeFile(bin, QByteArray(64, '\0')));
        nn::Net net;
        // The structure alone is acceptable; the shortage can show only once the counts are held
        // against the weight file.
        QCOMPARE(net.load_param(param.toLatin1().constData()), 0);
        QCOMPARE(net.load_model(bin.toLatin1().constData()), -1);
        QVERIFY2(QString::fromStdString(net.error()).contains(QLatin1String("ends early")), net.error().c_str());
    }

    void extractorErrors()
    {
        nn::Net net;
        QCOMPARE(net.load_param(NnFixtures::path(QStringLiteral("tiny_b"), ".param").toLatin1().constData()), 0);
        QCOMPARE(net.load_model(NnFixtures::path(QStringLiteral("tiny_b"), ".bin").toLatin1().constData()), 0);
        std::vector<unsigned char> pixels(16 * 16 * 3, 128);
        const nn::Mat in = nn::Mat::from_pixels(pixels.data(), nn::Mat::PIXEL_BGR, 16, 16);
        nn::Mat out;
        {
            // The calls run on one extractor on purpose: each refused call must leave it usable
            // for the next, up to the successful extract at the end.
            nn::Extractor ex = net.create_extractor();
            QCOMPARE(ex.extract("softmax", out), -1); // no input yet
            QCOMPARE(ex.input("image", in), -1);
            QCOMPARE(ex.input("data", nn::Mat()), -1);
            QCOMPARE(ex.input("data", in), 0);
            QCOMPARE(ex.extract("prob", out), -1);
            QCOMPARE(ex.extract("softmax", out), 0);
            QCOMPARE(int(out.total()), 3);
        }
        {
            // A picture of another size than the network was made for does not fit its
            // inner product: the forward pass fails instead of throwing.
            std::vector<unsigned char> big(40 * 40 * 3, 128);
            // A fresh extractor from the same net starts without the picture given to the first
            // one.
            nn::Extractor ex = net.create_extractor();
            // input takes a picture of any size here; the mismatch comes out in extract.
            QCOMPARE(ex.input("data", nn::Mat::from_pixels(big.data(), nn::Mat::PIXEL_BGR, 40, 40)), 0);
            QCOMPARE(ex.extract("softmax", out), -1);
        }
    }

    void paramValues()
    {
        nn::ParamFile f;
        // The text also has a blank line after the header and ids out of order, and neither may
        // disturb the parser. The key -23302 stands for an array of three elements under id 2.
        QVERIFY(f.parse("7767517\n1 1\n\nInput in 0 1 data 0=8 1=2.5 -23302=3,1,2.5,-1e-2 4=-233\n"));
        const nn::ParamDict &p = f.layers.at(0).params;
        // The second argument is the fallback for an absent id. It differs from the stored value,
        // so a lost parameter can't go unnoticed.
        QCOMPARE(p.getInt(0, -1), 8);
        QCOMPARE(p.getFloat(1, 0.f), 2.5f);
        // A large negative number marks an array only as a key; as a value it is an ordinary
        // integer.
        QCOMPARE(p.getInt(4, 0), -233);
        QCOMPARE(p.getInt(9, 7), 7);
        QCOMPARE(p.getFloatArray(2), (std::vector<float>{1.f, 2.5f, -0.01f}));
        // An absent array reads as empty, with no fallback to pass.
        QVERIFY(p.getFloatArray(3).empty());
    }

    void halfFloats_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<float>("value");
        QTest::newRow("one") << 0x3C00 << 1.0f;
        // The sign bit is set, the exponent field is 16, which means 2 to the power 1, and the
        // fraction is 256/1024. That gives -(1 + 0.25) * 2 = -2.5.
        QTest::newRow("minus two and a half") << 0xC100 << -2.5f;
        // Exponent field 30 and a full fraction give 2047/1024 * 32768 = 65504.
        QTest::newRow("largest") << 0x7BFF << 65504.0f;
        // With an exponent field of zero there is no implied leading one, so the value is the
        // fraction times 2 to the power -24.
        QTest::newRow("smallest subnormal") << 0x0001 << std::ldexp(1.0f, -24);
        QTest::newRow("zero") << 0x0000 << 0.0f;
        QTest::newRow("infinity") << 0x7C00 << INFINITY;
    }
    void halfFloats()
    {
        QFETCH(int, bits);
        QFETCH(float, value);
        QCOMPARE(nn::halfToFloat(uint16_t(bits)), value);
    }
};

QTEST_GUILESS_MAIN(TestNnReader)
#include "tst_nnreader.moc"
