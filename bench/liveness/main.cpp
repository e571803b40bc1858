// Liveness networks: the model-format reader's network against the same network built directly
// in OpenCV dnn, in one run. Prints the per-frame time of each and their ratio (target: the
// reader within 1.1x), checks both give the same output, and times loading the two tiny test
// networks (target: under 50 ms together).
//
// Usage: bench_liveness [folder of the generated networks]   (default: the source tree's
// tests/fixtures/nn, found through LUMORA_SOURCE_DIR or beside the build folder)
#include "platform/nn/Net.h"
#include "platform/nn/WeightFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <vector>

namespace
{

// Timed passes per network. They come after 20 untimed pairs, so neither median includes
// first-pass set-up.
constexpr int kFrames = 400;
constexpr int kLoadRuns = 20;
constexpr int kInput = 80;

// Each branch returns a path ending in a slash, because main forms file names by plain appending.
// A command-line folder wins over the environment variable, which wins over the guess from the
// program's own folder.
QString fixtureDir(int argc, char **argv)
{
    if (argc > 1)
        return QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    const QString source = qEnvironmentVariable("LUMORA_SOURCE_DIR");
    if (!source.isEmpty())
        return source + QStringLiteral("/tests/fixtures/nn/");
    // bin/ of a build folder inside the source tree
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../../tests/fixtures/nn")).absolutePath() +
           QLatin1Char('/');
}

// The Mat allocates its own memory and the values are copied in, so the caller's vector may go out
// of scope while the layer keeps the blob. The product of shape must not be smaller than v.size(),
// or the copy runs past the end: {64, 32, 1, 1} holds 2048 floats.
cv::Mat blob(const std::vector<float> &v, const std::vector<int> &shape)
{
    cv::Mat m(int(shape.size()), shape.data(), CV_32F);
    std::copy(v.begin(), v.end(), m.ptr<float>());
    return m;
}

// The benchmark network written out by hand with OpenCV's own layer API, its weights read in
// file order. Mirrors bench_net in scripts/make-tiny-models.py.
class DirectNet
{
public:
    // The weight file is read strictly in sequence, so the order of the conv, bn and prelu calls
    // is itself the file layout. Moving one call hands every later layer the wrong numbers. Failed
    // reads inside the helpers only clear m_ok, which is checked once at the end.
    bool build(const std::string &binPath)
    {
        if (!m_weights.open(binPath))
            return false;
        // Naming the input lets runDirect address it as "data"; as a layer the input has id 0,
        // which is what the first conv connects to.
        net.setInputsNames({"data"});
        int x = conv(0, 3, 32, 3, 2, 1, 1, true);
        x = bn(x, 32);
        x = prelu(x, 32);
        int c = 32;
        // Output channels and stride of each block. With 80x80 input the first convolution gives
        // 40x40, since (80 + 2 - 3) / 2 + 1 = 40, and the blocks then give 20, 20, 10, 10 and 5.
        const int blocks[][2] = {{64, 2}, {64, 1}, {128, 2}, {128, 1}, {128, 2}};
        for (const auto &b : blocks) {
            const int cout = b[0];
            const int stride = b[1];
            const int in = x;
            // With group equal to c each channel is filtered on its own; the 1x1 convolution
            // further down then mixes the channels and changes their number from c to cout.
            int y = conv(x, c, c, 3, stride, 1, c, false);
            y = bn(y, c);
            y = prelu(y, c);
            y = conv(y, c, cout, 1, 1, 0, 1, false);
            y = bn(y, cout);
            // The block's input can be summed only when its shape is unchanged, which holds for
            // the second and fourth blocks. The sum is taken before the closing PReLU, so that
            // slope applies to the combined value.
            if (stride == 1 && cout == c) {
                cv::dnn::LayerParams lp;
                lp.set("operation", "sum");
                y = add("Eltwise", lp, {y, in});
            }
            x = prelu(y, cout);
            c = cout;
        }
        // Without padding, the 5x5 kernel reduces the 5x5 map to a single value per channel.
        // Flatten therefore yields 128 values, the width the inner product's weights are sized
        // for; another kInput would break this match.
        x = conv(x, c, c, 5, 1, 0, c, false);
        x = bn(x, c);
        cv::dnn::LayerParams flat;
        flat.set("axis", 1);
        x = add("Flatten", flat, {x});
        std::vector<float> w, bias;
        // The fully connected layer takes 2 * 128 = 256 weights and then 2 biases. As in conv, the
        // flag is true for weights and false for biases.
        if (!m_weights.read(size_t(2 * c), true, &w) || !m_weights.read(2, false, &bias))
            return false;
        cv::dnn::LayerParams fc;
        fc.set("num_output", 2);
        fc.set("bias_term", true);
        fc.set("axis", 1);
        fc.blobs = {blob(w, {2, c}), blob(bias, {1, 2})};
        x = add("InnerProduct", fc, {x});
        cv::dnn::LayerParams sm;
        sm.set("axis", 1);
        m_output = add("Softmax", sm, {x});
        // Requiring the end of the file catches a layer list that consumes fewer values than were
        // stored, which no single read would notice.
        return m_ok && m_weights.atEnd();
    }

    cv::dnn::Net net;
    // Build stores the id returned by add, while layers are named by m_serial. The name is right
    // only as long as the two agree: both count up from 1, as id 0 is the network input.
    cv::String outputName() const { return "d" + std::to_string(m_output); }

private:
    // Output 0 of inputs[i] goes to input i of the new layer, so the order of the list matters for
    // layers with several inputs. The parameters come by value, so setting name and type leaves
    // the caller's copy alone.
    int add(const std::string &type, cv::dnn::LayerParams lp, const std::vector<int> &inputs)
    {
        const std::string name = "d" + std::to_string(++m_serial);
        lp.name = name;
        lp.type = type;
        const int id = net.addLayer(name, type, lp);
        for (size_t i = 0; i < inputs.size(); ++i)
            net.connect(inputs[i], 0, id, int(i));
        m_output = m_serial;
        return id;
    }
    // Weight count is cout * cin / group * k * k: the first layer needs 32 * 3 * 9 = 864, a
    // depthwise 3x3 on 32 channels needs 32 * 32 / 32 * 9 = 288. Biases, if present, follow the
    // weights in the file.
    int conv(int in, int cin, int cout, int k, int stride, int pad, int group, bool bias)
    {
        std::vector<float> w, b;
        // Once m_ok is false the short circuit skips all later helper reads, so the first failure
        // sticks.
        m_ok = m_ok && m_weights.read(size_t(cout * cin / group * k * k), true, &w);
        if (bias)
            m_ok = m_ok && m_weights.read(size_t(cout), false, &b);
        cv::dnn::LayerParams lp;
        lp.set("num_output", cout);
        lp.set("kernel_size", k);
        lp.set("stride", stride);
        lp.set("pad", pad);
        lp.set("group", group);
        lp.set("bias_term", bias);
        lp.blobs.push_back(blob(w, {cout, cin / group, k, k}));
        if (bias)
            lp.blobs.push_back(blob(b, {1, cout}));
        return add("Convolution", lp, {in});
    }
    // The file holds slope, mean, variance, bias, whereas OpenCV's layer expects mean, variance,
    // weight, bias. The reads must keep the first order and the blob list the second.
    int bn(int in, int c)
    {
        std::vector<float> slope, mean, var, bias;
        m_ok = m_ok && m_weights.read(size_t(c), false, &slope) && m_weights.read(size_t(c), false, &mean) &&
               m_weights.read(size_t(c), false, &var) && m_weights.read(size_t(c), false, &bias);
        cv::dnn::LayerParams lp;
        lp.set("eps", 1e-5f);
        lp.set("has_weight", true);
        lp.set("has_bias", true);
        lp.blobs = {blob(mean, {1, c}), blob(var, {1, c}), blob(slope, {1, c}), blob(bias, {1, c})};
        return add("BatchNorm", lp, {in});
    }
    // One slope per channel, so c must equal the channel count of the layer before it.
    int prelu(int in, int c)
    {
        std::vector<float> slope;
        m_ok = m_ok && m_weights.read(size_t(c), false, &slope);
        cv::dnn::LayerParams lp;
        lp.blobs = {blob(slope, {1, c})};
        return add("ChannelsPReLU", lp, {in});
    }

    nn::WeightFile m_weights;
    int m_serial = 0;
    int m_output = 0;
    bool m_ok = true;
};

// Sorts its own copy. For an even count it takes the upper middle value, index 200 of 400; v must
// not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

// Exit code 0 means all targets were met, 2 that one was missed, and 1 that a network could not be
// loaded, built or compared.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = fixtureDir(argc, argv);
    const auto file = [&](const char *name) { return (dir + QLatin1String(name)).toStdString(); };
    if (!QFileInfo::exists(dir + QStringLiteral("bench_net.param"))) {
        std::fprintf(stderr, "no generated networks in %s\n", qPrintable(dir));
        return 1;
    }

    // Loading both tiny networks, best of several runs (the first includes the cold file cache).
    std::vector<double> loads;
    double firstUse = 0;
    for (int run = 0; run < kLoadRuns; ++run) {
        QElapsedTimer t;
        t.start();
        // Fresh networks in every run, so each run pays for the whole load again.
        nn::Net a, b;
        const bool ok =
            a.load_param(file("tiny_a.param").c_str()) == 0 && a.load_model(file("tiny_a.bin").c_str()) == 0 &&
            b.load_param(file("tiny_b.param").c_str()) == 0 && b.load_model(file("tiny_b.bin").c_str()) == 0;
        // Taken before the first forward pass below, so the load figures hold loading alone. The
        // timer keeps running, which makes firstUse the load plus one pass of each network.
        loads.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!ok) {
            std::fprintf(stderr, "loading the tiny networks failed: %s %s\n", a.error().c_str(), b.error().c_str());
            return 1;
        }
        // OpenCV sets its layers up on the first pass: time that too, as the camera meets it.
        if (run == 0) {
            for (const auto &[net, w, h] : {std::tuple<nn::Net *, int, int>{&a, 24, 20}, {&b, 16, 16}}) {
                const std::vector<unsigned char> pixels(size_t(w * h * 3), 128);
                nn::Extractor ex = net->create_extractor();
                ex.input("data", nn::Mat::from_pixels(pixels.data(), nn::Mat::PIXEL_BGR, w, h));
                nn::Mat out;
                ex.extract("softmax", out);
            }
            firstUse = double(t.nsecsElapsed()) / 1e6;
        }
    }

    nn::Net reader;
    if (reader.load_param(file("bench_net.param").c_str()) != 0 ||
        reader.load_model(file("bench_net.bin").c_str()) != 0) {
        std::fprintf(stderr, "reader: %s\n", reader.error().c_str());
        return 1;
    }
    DirectNet direct;
    if (!direct.build(file("bench_net.bin"))) {
        std::fprintf(stderr, "the direct network could not be built\n");
        return 1;
    }

    cv::Mat frame(kInput, kInput, CV_8UC3);
    // The upper bound is exclusive, so bytes cover 0 to 255. Both networks get this same frame,
    // which makes their outputs comparable.
    cv::randu(frame, 0, 256);
    // Pixel conversion and extractor creation are inside the timed call, just as runDirect
    // includes building its blob.
    const auto runReader = [&] {
        const nn::Mat in =
            nn::Mat::from_pixels(frame.data, nn::Mat::PIXEL_BGR, frame.cols, frame.rows, int(frame.step[0]));
        nn::Extractor ex = reader.create_extractor();
        ex.set_light_mode(true);
        ex.set_num_threads(2);
        ex.input("data", in);
        nn::Mat out;
        ex.extract("softmax", out);
        return out;
    };
    const auto runDirect = [&] {
        // Scale 1, no mean and no channel swap leave raw BGR values, the same input the reader
        // receives.
        direct.net.setInput(cv::dnn::blobFromImage(frame, 1.0, cv::Size(), cv::Scalar(), false, false), "data");
        // The clone detaches the result from the network's own output memory, which a later pass
        // may overwrite.
        return direct.net.forward(direct.outputName()).clone();
    };

    const nn::Mat a = runReader();
    const cv::Mat b = runDirect();
    if (a.total() != 2 || b.total() != 2) {
        std::fprintf(stderr, "unexpected output sizes %zu and %zu\n", a.total(), b.total());
        return 1;
    }
    const double diff = std::max(std::abs(a[0] - b.ptr<float>()[0]), std::abs(a[1] - b.ptr<float>()[1]));

    // Warm both, then alternate so that both see the same machine load.
    for (int i = 0; i < 20; ++i) {
        runReader();
        runDirect();
    }
    std::vector<double> readerTimes, directTimes;
    for (int i = 0; i < kFrames; ++i) {
        QElapsedTimer t;
        t.start();
        runReader();
        readerTimes.push_back(double(t.nsecsElapsed()) / 1e3);
        t.restart();
        runDirect();
        directTimes.push_back(double(t.nsecsElapsed()) / 1e3);
    }
    const double r = median(readerTimes);
    const double d = median(directTimes);
    const double load = *std::min_element(loads.begin(), loads.end());

    std::printf("network: bench_net, %dx%d input, %d frames, OpenCV threads %d\n", kInput, kInput, kFrames,
                cv::getNumThreads());
    std::printf("outputs: reader %.6f %.6f, direct %.6f %.6f, largest difference %.2e\n", a[0], a[1], b.ptr<float>()[0],
                b.ptr<float>()[1], diff);
    std::printf("per frame (median): reader %.1f us, direct OpenCV dnn %.1f us, ratio %.3f (target <= 1.1)\n", r, d,
                r / d);
    std::printf(
        "loading tiny_a + tiny_b: best %.2f ms, first %.2f ms (target < 50 ms); with the first pass of each %.2f ms\n",
        load, loads.front(), firstUse);
    // The load target is judged on the first, slowest-case run, not on the best one. Medians of
    // 315 and 300 us give a ratio of 1.05 and pass.
    const bool pass = r / d <= 1.1 && loads.front() < 50.0 && diff < 1e-5;
    std::printf("%s\n", pass ? "targets met" : "TARGET MISSED");
    return pass ? 0 : 2;
}
