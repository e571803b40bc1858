/*
 * Loads a neural network from a structure file and a weight file, rebuilds it as an OpenCV dnn
 * network and runs it on the CPU-side blobs it is given. load_param parses and vets the structure,
 * load_model then reads the weights and has build translate the layers one after another, and an
 * Extractor sets inputs and asks for a blob by name. The calls must come in that order. The blob
 * table links the steps: it maps each blob name to the OpenCV layer id and output index that
 * produce it. Failures are reported as -1, and loading errors leave their reason in m_error.
 */
#include "platform/nn/Net.h"

#include "platform/nn/WeightFile.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace nn
{

namespace
{

// Parameter ids of the format, per layer type.
namespace Conv
{
// The vertical and far-side ids may be absent from a file. Readers then fall back to a neighbour:
// KernelH, DilationH and StrideH to their W value, PadRight and PadTop to PadLeft, PadBottom to
// PadTop.
enum {
    NumOutput = 0,
    KernelW = 1,
    DilationW = 2,
    StrideW = 3,
    PadLeft = 4,
    BiasTerm = 5,
    WeightSize = 6,
    Group = 7,
    Int8 = 8,
    Activation = 9,
    ActivationParams = 10,
    KernelH = 11,
    DilationH = 12,
    StrideH = 13,
    PadTop = 14,
    PadRight = 15,
    PadBottom = 16,
    PadValue = 18
};
}
namespace Pool
{
// Equal names do not mean equal numbers across these namespaces: StrideH is 12 here but 13 for
// convolutions, so an id must come from the namespace of its own layer type.
enum {
    Type = 0,
    KernelW = 1,
    StrideW = 2,
    PadLeft = 3,
    Global = 4,
    PadMode = 5,
    IncludePad = 6,
    Adaptive = 7,
    KernelH = 11,
    StrideH = 12,
    PadTop = 13,
    PadRight = 14,
    PadBottom = 15
};
}
namespace Fc
{
enum { NumOutput = 0, BiasTerm = 1, WeightSize = 2, Int8 = 8, Activation = 9, ActivationParams = 10 };
}
namespace Binary
{
enum { Add = 0, Sub = 1, Mul = 2, Div = 3, Max = 4, Min = 5, Pow = 6, RSub = 7, RDiv = 8 };
}
// Both markers have the same value but belong to different parameters. As a convolution's left
// padding it selects SAME padding; as a Scale size or a Reshape dimension it stands for a value
// that is not given.
constexpr int SamePadUpper = -233;
constexpr int NotSet = -233;

// Each type listed here needs a branch in Net::build. Without one the layer's id would stay -1
// there and its output blob would be recorded with no usable source.
const std::set<std::string> &knownTypes()
{
    static const std::set<std::string> types{"Input",     "Convolution", "ConvolutionDepthWise",
                                             "BatchNorm", "Scale",       "ReLU",
                                             "PReLU",     "Pooling",     "InnerProduct",
                                             "Flatten",   "Reshape",     "Split",
                                             "Eltwise",   "BinaryOp",    "Softmax",
                                             "Dropout"};
    return types;
}

// Accepts the activation codes that build can translate: 0 none, 1 ReLU, 2 leaky ReLU, 3 clipping,
// 4 sigmoid. Code 2 needs a slope and code 3 a lower and an upper bound, because build indexes
// these parameters without looking at their count.
bool activationOk(const ParamDict &p, int typeId, int paramsId)
{
    const int act = p.getInt(typeId, 0);
    const size_t n = p.getFloatArray(paramsId).size();
    return act == 0 || act == 1 || act == 4 || (act == 2 && n >= 1) || (act == 3 && n >= 2);
}

// Why a layer cannot be built, or empty when it can.
std::string unsupported(const LayerDesc &l)
{
    const ParamDict &p = l.params;
    if (!knownTypes().count(l.type))
        return "unknown layer type " + l.type;
    // One output is demanded because build records only the first top of a layer; Split, which can
    // have several, is checked on its own.
    const auto needs = [&](size_t bottoms) { return l.bottoms.size() == bottoms && l.tops.size() == 1; };
    if (l.type == "Input")
        return l.bottoms.empty() && l.tops.size() == 1 ? "" : "bad input layer";
    if (l.type == "Split")
        return l.bottoms.size() == 1 && !l.tops.empty() ? "" : "bad split layer";
    if (l.type == "Convolution" || l.type == "ConvolutionDepthWise") {
        const int out = p.getInt(Conv::NumOutput, 0);
        const int kw = p.getInt(Conv::KernelW, 0);
        const int kh = p.getInt(Conv::KernelH, kw);
        const int size = p.getInt(Conv::WeightSize, 0);
        // A plain Convolution is treated as ungrouped even if the file carries a group parameter;
        // build makes the same choice, and the two must stay in step.
        const int group = l.type == "Convolution" ? 1 : p.getInt(Conv::Group, 1);
        const int pl = p.getInt(Conv::PadLeft, 0);
        // The weight count must divide evenly by outputs times kernel area, since the quotient
        // becomes the input channels per group: 1152 weights for 16 outputs of 3x3 give 1152 / 144
        // = 8. The product is formed in 64 bits because these factors can exceed an int. A
        // non-zero padding value is refused because build pads with zeros.
        if (!needs(1) || out <= 0 || kw <= 0 || kh <= 0 || size <= 0 || group <= 0 || out % group ||
            size % (int64_t(out) * kw * kh) || p.getInt(Conv::Int8, 0) || p.getFloat(Conv::PadValue, 0.f) != 0.f)
            return "unsupported convolution in " + l.name;
        // The SAME marker is itself negative, so it is let through before the sign checks. The
        // other pads are not checked in that case, as build then ignores them.
        if (pl != SamePadUpper && (pl < 0 || p.getInt(Conv::PadRight, pl) < 0 || p.getInt(Conv::PadTop, pl) < 0 ||
                                   p.getInt(Conv::PadBottom, p.getInt(Conv::PadTop, pl)) < 0))
            return "unsupported convolution padding in " + l.name;
        return activationOk(p, Conv::Activation, Conv::ActivationParams) ? "" : "unsupported activation in " + l.name;
    }
    if (l.type == "InnerProduct") {
        const int out = p.getInt(Fc::NumOutput, 0);
        const int size = p.getInt(Fc::WeightSize, 0);
        // The remainder test ensures a whole number of inputs per output, which build uses as the
        // width of the weight matrix.
        if (!needs(1) || out <= 0 || size <= 0 || size % out || p.getInt(Fc::Int8, 0))
            return "unsupported inner product in " + l.name;
        return activationOk(p, Fc::Activation, Fc::ActivationParams) ? "" : "unsupported activation in " + l.name;
    }
    if (l.type == "Pooling") {
        const int mode = p.getInt(Pool::PadMode, 0);
        const int type = p.getInt(Pool::Type, 0);
        // A kernel size is required only without global pooling, which covers the whole plane and
        // ignores the kernel.
        if (!needs(1) || (type != 0 && type != 1) || mode < 0 || mode > 2 || p.getInt(Pool::Adaptive, 0) ||
            (!p.getInt(Pool::Global, 0) && p.getInt(Pool::KernelW, 0) <= 0))
            return "unsupported pooling in " + l.name;
        return "";
    }
    if (l.type == "BatchNorm" || l.type == "PReLU")
        return needs(1) && p.getInt(0, 0) > 0 ? "" : "bad " + l.type + " in " + l.name;
    if (l.type == "Scale") {
        const int size = p.getInt(0, 0);
        // Without a stored size the factors come from a second input blob, hence two bottoms here
        // and one below.
        if (size == NotSet)
            return needs(2) ? "" : "bad scale in " + l.name;
        return needs(1) && size > 0 ? "" : "bad scale in " + l.name;
    }
    if (l.type == "Reshape")
        return needs(1) && !p.getInt(3, 0) ? "" : "unsupported reshape in " + l.name;
    if (l.type == "Eltwise") {
        // The operation later indexes a table of three names in build, so this range check also
        // keeps that access within bounds.
        const int op = p.getInt(0, 0);
        return l.bottoms.size() >= 2 && l.tops.size() == 1 && op >= 0 && op <= 2 ? ""
                                                                                 : "unsupported eltwise in " + l.name;
    }
    if (l.type == "BinaryOp") {
        const int op = p.getInt(0, 0);
        // A non-zero parameter 1 means the second operand is a constant. Only operations that can
        // be written as scale * x + shift pass, because build turns them into a Power layer.
        if (p.getInt(1, 0)) {
            const bool ok =
                op == Binary::Add || op == Binary::Sub || op == Binary::Mul || op == Binary::Div || op == Binary::RSub;
            return needs(1) && ok ? "" : "unsupported scalar operation in " + l.name;
        }
        // With two blobs the choice is limited to what build expresses through an Eltwise layer:
        // sum, product, maximum, and subtraction as a weighted sum.
        const bool ok = op == Binary::Add || op == Binary::Sub || op == Binary::Mul || op == Binary::Max;
        return needs(2) && ok ? "" : "unsupported binary operation in " + l.name;
    }
    // ReLU, Flatten, Softmax and Dropout end up here; they need nothing beyond one input and one
    // output.
    return needs(1) ? "" : "bad " + l.type + " in " + l.name;
}

// Copies the values into a newly allocated float blob, so the caller may reuse its vector at once,
// as build does. The shape must multiply out to exactly the number of values; this is not checked
// here.
cv::Mat blobOf(const std::vector<float> &values, const std::vector<int> &shape)
{
    cv::Mat m(int(shape.size()), shape.data(), CV_32F);
    std::copy(values.begin(), values.end(), m.ptr<float>());
    return m;
}

cv::Mat row(const std::vector<float> &values)
{
    return blobOf(values, {1, int(values.size())});
}

} // namespace

// ---- Mat

Mat::Mat(const cv::Mat &blob) : m_blob(blob)
{
    // Sizes are read from the innermost axis outwards and the batch axis is left out: a
    // 1x3x224x320 blob gives c = 3, h = 224, w = 320. Three axes are taken as batch, height and
    // width. Anything else counts as one flat row, so a 1x1000 result has w = 1000.
    if (blob.dims == 4) {
        c = blob.size[1];
        h = blob.size[2];
        w = blob.size[3];
    } else if (blob.dims == 3) {
        c = 1;
        h = blob.size[1];
        w = blob.size[2];
    } else {
        c = 1;
        h = 1;
        w = int(blob.total());
    }
}

// For rows that follow each other without gaps, at three bytes per pixel.
Mat Mat::from_pixels(const unsigned char *pixels, int type, int w, int h)
{
    return from_pixels(pixels, type, w, h, w * 3);
}

// Turns interleaved 8-bit pixels into a 1x3xHxW float blob, one plane per channel in BGR order,
// with values left at 0 to 255. The stride is in bytes and may exceed w * 3 for padded rows.
// Unsupported types, null pixels and non-positive sizes give a default Mat.
Mat Mat::from_pixels(const unsigned char *pixels, int type, int w, int h, int stride)
{
    if (type != PIXEL_BGR || !pixels || w <= 0 || h <= 0)
        return Mat();
    const int shape[] = {1, 3, h, w};
    cv::Mat blob(4, shape, CV_32F);
    float *planes[3];
    for (int ch = 0; ch < 3; ++ch)
        planes[ch] = blob.ptr<float>() + size_t(ch) * w * h;
    for (int y = 0; y < h; ++y) {
        const unsigned char *p = pixels + size_t(y) * stride;
        // With w = 4, channel 1 of the pixel at x = 2, y = 1 is read from byte 7 of the second row
        // and written to element 1 * 4 + 2 = 6 of the second plane.
        for (int x = 0; x < w; ++x)
            for (int ch = 0; ch < 3; ++ch)
                planes[ch][size_t(y) * w + x] = float(p[3 * x + ch]);
    }
    return Mat(blob);
}

// ---- Extractor

int Extractor::input(const char *blobName, const Mat &in)
{
    const std::string name(blobName ? blobName : "");
    const auto &inputs = m_net->m_inputNames;
    // Accepts only names of the network's Input layers. That list is filled by load_model, so
    // inputs cannot be set before it.
    if (in.empty() || std::find(inputs.begin(), inputs.end(), name) == inputs.end())
        return -1;
    // Setting the same input again replaces the earlier one; nothing is computed until extract.
    m_inputs[name] = in;
    return 0;
}

// Runs the network as far as the layer behind the named blob and stores that layer's output in
// out. On -1, out is left as it was; m_error is updated only when OpenCV threw.
int Extractor::extract(const char *blobName, Mat &out)
{
    const std::string name(blobName ? blobName : "");
    const auto source = m_net->blobSource(name);
    // The built flag matters in addition to the lookup: a load_model that failed halfway can leave
    // entries in the blob table.
    if (source.first < 0 || !m_net->m_built)
        return -1;
    // Id 0 is OpenCV's own input layer. Nothing has to be computed, so the Mat set under this name
    // is handed back.
    if (source.first == 0) {
        auto it = m_inputs.find(name);
        if (it == m_inputs.end())
            return -1;
        out = it->second;
        return 0;
    }
    // All inputs must be set, even if the requested blob depends on only some of them.
    for (const std::string &input : m_net->m_inputNames)
        if (!m_inputs.count(input))
            return -1;
    try {
        // The OpenCV network belongs to the Net, not to this Extractor, so the inputs are handed
        // over on every call instead of relying on what an earlier run left there.
        for (const auto &[input, mat] : m_inputs)
            m_net->m_dnn.setInput(mat.blob(), input);
        // Layers carry the generated names given in build, not those of the file, so the name is
        // looked up by id.
        const cv::String layer = m_net->m_dnn.getLayer(source.first)->name;
        cv::Mat result = m_net->m_dnn.forward(layer);
        if (source.second != 0)
            return -1;
        // The result may share memory that OpenCV reuses in the next forward; the copy keeps
        // earlier outputs unchanged.
        out = Mat(result.clone());
    } catch (const cv::Exception &e) {
        m_net->m_error = e.what();
        return -1;
    }
    return 0;
}

// ---- Net

void Net::clear()
{
    // Drops the structure as well as the built network, so load_model refuses to work until
    // load_param succeeds again. The last error text is kept.
    m_param = ParamFile();
    m_paramLoaded = false;
    m_dnn = cv::dnn::Net();
    m_built = false;
    m_inputNames.clear();
    m_blobs.clear();
}

// Gives the layer id and output index that produce a blob, or -1 for both when the name is
// unknown.
std::pair<int, int> Net::blobSource(const std::string &blob) const
{
    auto it = m_blobs.find(blob);
    return it == m_blobs.end() ? std::make_pair(-1, -1) : it->second;
}

// Any previously loaded network is gone after this call, even if it fails.
int Net::load_param(const char *path)
{
    clear();
    std::ifstream f(path ? path : "");
    if (!f) {
        m_error = "cannot open structure file";
        return -1;
    }
    std::stringstream text;
    text << f.rdbuf();
    ParamFile param;
    if (!param.parse(text.str(), &m_error))
        return -1;
    // Vetting every layer now lets build use first tops, first sources and activation parameters
    // without further checks.
    for (const LayerDesc &layer : param.layers) {
        const std::string why = unsupported(layer);
        if (!why.empty()) {
            m_error = why;
            return -1;
        }
    }
    // The structure is taken over only once the whole file has passed, so a rejected file leaves
    // no partial layer list.
    m_param = std::move(param);
    m_paramLoaded = true;
    return 0;
}

// Can be called again with other weights for the same structure: the parsed layers stay, while
// everything derived from the previous weights is reset first.
int Net::load_model(const char *path)
{
    if (!m_paramLoaded) {
        m_error = "no structure loaded";
        return -1;
    }
    WeightFile weights;
    if (!weights.open(path ? path : "")) {
        m_error = "cannot open weight file";
        return -1;
    }
    m_dnn = cv::dnn::Net();
    m_blobs.clear();
    m_inputNames.clear();
    m_built = false;
    // OpenCV reports layers it cannot accept by throwing; this becomes an error text and -1, with
    // the network still marked as not built.
    try {
        if (!build(weights))
            return -1;
    } catch (const cv::Exception &e) {
        m_error = e.what();
        return -1;
    }
    m_built = true;
    return 0;
}

// Registers the inputs first, then adds the remaining layers in file order. Reads from the weight
// file carry no position, so their order and counts here must match how the file was written; one
// wrong count would shift everything after it.
bool Net::build(WeightFile &weights)
{
    for (const LayerDesc &l : m_param.layers)
        if (l.type == "Input") {
            // Inputs are the numbered outputs of layer 0: the first gets {0, 0}, the second {0,
            // 1}. The name list passed to OpenCV has the same order, so setting an input by name
            // reaches the right output.
            m_blobs[l.tops[0]] = {0, int(m_inputNames.size())};
            m_inputNames.push_back(l.tops[0]);
        }
    if (m_inputNames.empty()) {
        m_error = "network has no input";
        return false;
    }
    m_dnn.setInputsNames(m_inputNames);

    int serial = 0;
    // Shared buffers for all layers; blobOf copies out of them, so the next read may overwrite
    // them.
    std::vector<float> a, b, c, d;
    const auto read = [&](size_t n, bool tagged, std::vector<float> *out) {
        if (!weights.read(n, tagged, out)) {
            m_error = weights.error();
            return false;
        }
        return true;
    };
    // Adds one OpenCV layer fed by the given sources; returns its id.
    const auto add = [&](const std::string &type, cv::dnn::LayerParams lp,
                         const std::vector<std::pair<int, int>> &sources) {
        // A running number keeps names unique, also for the padding and activation layers added
        // here that have no entry of their own in the file.
        const std::string name = "n" + std::to_string(serial++);
        lp.name = name;
        lp.type = type;
        const int id = m_dnn.addLayer(name, type, lp);
        // The position in the list becomes the input number, which matters for operations such as
        // subtraction.
        for (size_t i = 0; i < sources.size(); ++i)
            m_dnn.connect(sources[i].first, sources[i].second, id, int(i));
        return id;
    };
    // Appends the activation built into a convolution or inner product and returns the id that the
    // output blob must refer to. With ReLU after layer n0 that is the new layer n1; with code 0 it
    // is the given id itself.
    const auto activation = [&](int id, int act, const std::vector<float> &params) {
        cv::dnn::LayerParams lp;
        switch (act) {
        case 1:
            return add("ReLU", lp, {{id, 0}});
        case 2:
            lp.set("negative_slope", params[0]);
            return add("ReLU", lp, {{id, 0}});
        case 3:
            lp.set("min_value", params[0]);
            lp.set("max_value", params[1]);
            return add("ReLU6", lp, {{id, 0}});
        case 4:
            return add("Sigmoid", lp, {{id, 0}});
        default:
            return id;
        }
    };

    for (const LayerDesc &l : m_param.layers) {
        if (l.type == "Input")
            continue;
        std::vector<std::pair<int, int>> sources;
        for (const std::string &bottom : l.bottoms) {
            // Only blobs of layers already handled are known, so the file must list a producer
            // before its consumers.
            auto it = m_blobs.find(bottom);
            if (it == m_blobs.end()) {
                m_error = "layer " + l.name + " reads the unknown blob " + bottom;
                return false;
            }
            sources.push_back(it->second);
        }
        const ParamDict &p = l.params;
        cv::dnn::LayerParams lp;
        int id = -1;

        // These pass their input through unchanged. No layer is added; the output names simply
        // become further names for the source of the input.
        if (l.type == "Split" || (l.type == "Dropout" && p.getFloat(0, 1.f) == 1.f)) {
            for (const std::string &top : l.tops)
                m_blobs[top] = sources[0];
            continue;
        }
        if (l.type == "Convolution" || l.type == "ConvolutionDepthWise") {
            const int out = p.getInt(Conv::NumOutput, 0);
            const int kw = p.getInt(Conv::KernelW, 0);
            const int kh = p.getInt(Conv::KernelH, kw);
            const int dw = p.getInt(Conv::DilationW, 1);
            const int sw = p.getInt(Conv::StrideW, 1);
            const int pl = p.getInt(Conv::PadLeft, 0);
            const int pt = p.getInt(Conv::PadTop, pl);
            const int size = p.getInt(Conv::WeightSize, 0);
            const int group = l.type == "Convolution" ? 1 : p.getInt(Conv::Group, 1);
            const bool bias = p.getInt(Conv::BiasTerm, 0) != 0;
            // Weights come before the bias, and the bias is read only if the layer has one;
            // reading it regardless would consume the next layer's data.
            if (!read(size_t(size), true, &a) || (bias && !read(size_t(out), false, &b)))
                return false;
            lp.set("num_output", out);
            lp.set("kernel_w", kw);
            lp.set("kernel_h", kh);
            lp.set("dilation_w", dw);
            lp.set("dilation_h", p.getInt(Conv::DilationH, dw));
            lp.set("stride_w", sw);
            lp.set("stride_h", p.getInt(Conv::StrideH, sw));
            const int pr = p.getInt(Conv::PadRight, pl);
            const int pb = p.getInt(Conv::PadBottom, pt);
            if (pl == SamePadUpper) {
                lp.set("pad_mode", "SAME");
            } else if (pl == pr && pt == pb) {
                lp.set("pad_w", pl);
                lp.set("pad_h", pt);
            } else {
                // OpenCV's convolution pads both sides alike: uneven zero borders go first.
                const int borders[] = {0, 0, 0, 0, pt, pb, pl, pr};
                cv::dnn::LayerParams pad;
                // The eight numbers are before/after pairs for batch, channel, height and width.
                // One extra row below and one column on the right give 0,0,0,0,0,1,0,1, so 224x224
                // grows to 225x225.
                pad.set("paddings", cv::dnn::DictValue::arrayInt(borders, 8));
                pad.set("value", 0.f);
                // The convolution now reads from the padding layer and must not pad a second time,
                // hence the zeros below.
                sources = {{add("Padding", pad, sources), 0}};
                lp.set("pad_w", 0);
                lp.set("pad_h", 0);
            }
            lp.set("group", group);
            lp.set("bias_term", bias);
            // The second axis is the input channels per group. A depthwise layer with 32 outputs,
            // 32 groups and 288 weights of 3x3 gets 288 / (32 * 9) = 1, thus the shape 32x1x3x3.
            lp.blobs.push_back(blobOf(a, {out, size / (out * kw * kh), kh, kw}));
            if (bias)
                lp.blobs.push_back(row(b));
            id = add("Convolution", lp, sources);
            id = activation(id, p.getInt(Conv::Activation, 0), p.getFloatArray(Conv::ActivationParams));
        } else if (l.type == "InnerProduct") {
            const int out = p.getInt(Fc::NumOutput, 0);
            const int size = p.getInt(Fc::WeightSize, 0);
            const bool bias = p.getInt(Fc::BiasTerm, 0) != 0;
            if (!read(size_t(size), true, &a) || (bias && !read(size_t(out), false, &b)))
                return false;
            lp.set("num_output", out);
            lp.set("bias_term", bias);
            // Everything after the batch axis is flattened into one input vector.
            lp.set("axis", 1);
            lp.blobs.push_back(blobOf(a, {out, size / out}));
            if (bias)
                lp.blobs.push_back(row(b));
            id = add("InnerProduct", lp, sources);
            id = activation(id, p.getInt(Fc::Activation, 0), p.getFloatArray(Fc::ActivationParams));
        } else if (l.type == "BatchNorm") {
            const size_t n = size_t(p.getInt(0, 0));
            if (!read(n, false, &a) || !read(n, false, &b) || !read(n, false, &c) || !read(n, false, &d))
                return false;
            // slope, mean, variance, bias in the file; OpenCV wants mean, variance, weight, bias.
            lp.set("eps", p.getFloat(1, 0.f));
            // These flags make OpenCV use the third and fourth blob.
            lp.set("has_weight", true);
            lp.set("has_bias", true);
            lp.blobs = {row(b), row(c), row(a), row(d)};
            id = add("BatchNorm", lp, sources);
        } else if (l.type == "Scale") {
            const int size = p.getInt(0, 0);
            lp.set("axis", 1);
            // The second source supplies the factors here, so nothing may be read from the weight
            // file.
            if (size == NotSet) {
                lp.set("bias_term", false);
            } else {
                const bool bias = p.getInt(1, 0) != 0;
                if (!read(size_t(size), false, &a) || (bias && !read(size_t(size), false, &b)))
                    return false;
                lp.set("bias_term", bias);
                lp.blobs.push_back(row(a));
                if (bias)
                    lp.blobs.push_back(row(b));
            }
            id = add("Scale", lp, sources);
        } else if (l.type == "ReLU") {
            lp.set("negative_slope", p.getFloat(0, 0.f));
            id = add("ReLU", lp, sources);
        } else if (l.type == "PReLU") {
            if (!read(size_t(p.getInt(0, 0)), false, &a))
                return false;
            // A single slope applies to all channels, which is a leaky ReLU; otherwise there is
            // one slope per channel.
            if (a.size() == 1) {
                lp.set("negative_slope", a[0]);
                id = add("ReLU", lp, sources);
            } else {
                lp.blobs.push_back(row(a));
                id = add("ChannelsPReLU", lp, sources);
            }
        } else if (l.type == "Pooling") {
            lp.set("pool", p.getInt(Pool::Type, 0) == 0 ? "max" : "ave");
            if (p.getInt(Pool::Global, 0)) {
                lp.set("global_pooling", true);
            } else {
                const int kw = p.getInt(Pool::KernelW, 0);
                const int sw = p.getInt(Pool::StrideW, 1);
                const int pl = p.getInt(Pool::PadLeft, 0);
                const int pt = p.getInt(Pool::PadTop, pl);
                const int mode = p.getInt(Pool::PadMode, 0);
                lp.set("kernel_w", kw);
                lp.set("kernel_h", p.getInt(Pool::KernelH, kw));
                lp.set("stride_w", sw);
                lp.set("stride_h", p.getInt(Pool::StrideH, sw));
                if (mode == 2) {
                    lp.set("pad_mode", "SAME");
                } else {
                    // The pads are used as given in modes 0 and 1, which differ only in rounding.
                    // Width 6 with kernel 3, stride 2 and no padding gives 3 columns in mode 0 and
                    // 2 in mode 1.
                    lp.set("pad_l", pl);
                    lp.set("pad_r", p.getInt(Pool::PadRight, pl));
                    lp.set("pad_t", pt);
                    lp.set("pad_b", p.getInt(Pool::PadBottom, pt));
                    // Full padding (mode 0) rounds the output size up, as Caffe did.
                    lp.set("ceil_mode", mode == 0);
                }
                // Decides whether padded cells count in the divisor of an average; by default they
                // do not.
                lp.set("ave_pool_padded_area", p.getInt(Pool::IncludePad, 0) != 0);
            }
            id = add("Pooling", lp, sources);
        } else if (l.type == "Flatten") {
            lp.set("axis", 1);
            id = add("Flatten", lp, sources);
        } else if (l.type == "Reshape") {
            const int w = p.getInt(0, NotSet);
            const int h = p.getInt(1, NotSet);
            const int ch = p.getInt(2, NotSet);
            // The file names dimensions from the innermost outwards, OpenCV wants the reverse
            // behind a batch of 1: w = 10 and h = 20 without channels become {1, 20, 10}.
            std::vector<int> dims{1};
            if (h == NotSet)
                dims.push_back(w);
            else if (ch == NotSet)
                dims.insert(dims.end(), {h, w});
            else
                dims.insert(dims.end(), {ch, h, w});
            lp.set("dim", cv::dnn::DictValue::arrayInt(dims.data(), int(dims.size())));
            id = add("Reshape", lp, sources);
        } else if (l.type == "Eltwise") {
            static const char *ops[] = {"prod", "sum", "max"};
            lp.set("operation", ops[p.getInt(0, 0)]);
            const std::vector<float> coeffs = p.getFloatArray(1);
            // Coefficients apply to sums only, one per input; without them the inputs are added
            // with equal weight.
            if (p.getInt(0, 0) == 1 && !coeffs.empty()) {
                if (coeffs.size() != l.bottoms.size()) {
                    m_error = "eltwise coefficients do not match its inputs in " + l.name;
                    return false;
                }
                lp.set("coeff", cv::dnn::DictValue::arrayReal(coeffs.data(), int(coeffs.size())));
            }
            id = add("Eltwise", lp, sources);
        } else if (l.type == "BinaryOp") {
            const int op = p.getInt(0, 0);
            if (p.getInt(1, 0)) {
                // Power computes (scale * x + shift) ^ power, with power fixed at 1. Dividing by 4
                // sets scale to 0.25, and RSub with s = 1 sets scale to -1 and shift to 1, giving
                // 1 - x.
                const float s = p.getFloat(2, 0.f);
                float scale = 1.f, shift = 0.f;
                switch (op) {
                case Binary::Add:
                    shift = s;
                    break;
                case Binary::Sub:
                    shift = -s;
                    break;
                case Binary::Mul:
                    scale = s;
                    break;
                case Binary::Div:
                    scale = 1.f / s;
                    break;
                case Binary::RSub:
                    scale = -1.f;
                    shift = s;
                    break;
                }
                lp.set("power", 1.f);
                lp.set("scale", scale);
                lp.set("shift", shift);
                id = add("Power", lp, sources);
            } else {
                // Subtraction becomes a sum weighted 1 and -1, that is, the first input minus the
                // second.
                if (op == Binary::Sub) {
                    const float coeffs[] = {1.f, -1.f};
                    lp.set("operation", "sum");
                    lp.set("coeff", cv::dnn::DictValue::arrayReal(coeffs, 2));
                } else {
                    lp.set("operation", op == Binary::Add ? "sum" : op == Binary::Mul ? "prod" : "max");
                }
                id = add("Eltwise", lp, sources);
            }
        } else if (l.type == "Softmax") {
            // The format counts axes without the batch axis.
            lp.set("axis", p.getInt(0, 0) + 1);
            id = add("Softmax", lp, sources);
        } else if (l.type == "Dropout") {
            // Reached only for a factor other than 1, which is applied as a plain multiplication:
            // 0.5 halves each value.
            lp.set("power", 1.f);
            lp.set("scale", p.getFloat(0, 1.f));
            lp.set("shift", 0.f);
            id = add("Power", lp, sources);
        }
        // If a later layer reuses a blob name, the name moves on to it. Layers connected earlier
        // keep their source, while later layers and extract see the new one.
        m_blobs[l.tops[0]] = {id, 0};
    }
    return true;
}

} // namespace nn
