#pragma once

#include "platform/nn/ParamFile.h"

#include <opencv2/core/mat.hpp>
#include <opencv2/dnn/dnn.hpp>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Runs networks stored in the ncnn model format: the text structure file (".param") and the
// weight file (".bin"). The network is rebuilt as an OpenCV dnn network, so OpenCV's CPU kernels
// do the arithmetic; only the layer types small classification networks use are understood.
namespace nn
{

struct Option {
    bool lightmode = true;
    int num_threads = 1;
};

// A blob in channel, row, column order, without padding between channels.
class Mat
{
public:
    enum PixelType { PIXEL_BGR = 1 };

    Mat() = default;
    // Takes a 4-D (1, c, h, w) or 2-D (1, n) float blob as OpenCV dnn uses it.
    explicit Mat(const cv::Mat &blob);

    // Packed 8-bit BGR pixels as three float planes, values 0 to 255, no normalisation.
    static Mat from_pixels(const unsigned char *pixels, int type, int w, int h);
    static Mat from_pixels(const unsigned char *pixels, int type, int w, int h, int stride);

    bool empty() const { return m_blob.empty(); }
    size_t total() const { return m_blob.total(); }
    float operator[](size_t i) const { return m_blob.ptr<float>()[i]; }
    const cv::Mat &blob() const { return m_blob; }

    int w = 0;
    int h = 0;
    int c = 0;

private:
    cv::Mat m_blob;
};

class Net;

class Extractor
{
public:
    // Both are kept for callers written against the format's own runtime. OpenCV frees
    // intermediate blobs itself, and its thread pool is one for the whole process: resizing it
    // around every pass cost more than the pass gained, so the count is not applied.
    void set_light_mode(bool on) { m_lightMode = on; }
    void set_num_threads(int n) { m_threads = n; }
    // 0 on success, -1 when the net has no such input blob.
    int input(const char *blobName, const Mat &in);
    // 0 on success, -1 when the blob is unknown, an input is missing or the forward pass fails.
    int extract(const char *blobName, Mat &out);

private:
    friend class Net;
    explicit Extractor(Net *net) : m_net(net) {}

    Net *m_net;
    std::map<std::string, Mat> m_inputs;
    bool m_lightMode = true;
    int m_threads = 1;
};

class Net
{
public:
    Net() = default;
    Net(const Net &) = delete;
    Net &operator=(const Net &) = delete;

    // 0 on success, -1 when the file is missing, malformed, or names a layer type or
    // parameter this reader cannot build.
    int load_param(const char *path);
    // 0 on success, -1 when no structure is loaded, the file is missing or too short, or a
    // weight blob has an encoding this reader does not know.
    int load_model(const char *path);
    Extractor create_extractor() { return Extractor(this); }
    void clear();

    // The OpenCV network behind the loaded model (empty before load_model succeeds).
    cv::dnn::Net &dnnNet() { return m_dnn; }
    // The OpenCV layer and output that produce a blob name, or -1 when the blob is unknown.
    std::pair<int, int> blobSource(const std::string &blob) const;
    const std::vector<std::string> &inputNames() const { return m_inputNames; }
    const std::string &error() const { return m_error; }

    Option opt;

private:
    friend class Extractor;

    bool build(class WeightFile &weights);

    ParamFile m_param;
    bool m_paramLoaded = false;
    cv::dnn::Net m_dnn;
    bool m_built = false;
    std::vector<std::string> m_inputNames;
    std::map<std::string, std::pair<int, int>> m_blobs;
    std::string m_error;
};

} // namespace nn
