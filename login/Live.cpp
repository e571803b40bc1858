/*
 * Scores a face box as the mean over several networks. loadModels() keeps nets[i] paired with
 * configs[i]; detect() first checks the frame and that loading was complete, then scoreOne()
 * prepares the input for each model and runs it. The configs are the caller's pointers and must
 * stay alive as long as detect() is used.
 */
#include "login/Live.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

Live::Live(QObject *parent) : QObject(parent)
{
    option.lightmode = true;
    option.num_threads = thread_count;
}

Live::~Live()
{
    clearNets();
}

void Live::clearNets()
{
    for (nn::Net *net : nets) {
        net->clear();
        delete net;
    }
    nets.clear();
}

int Live::loadModels(const QString &dir, const std::vector<ModelConfig *> &list)
{
    clearNets();
    configs = list;
    // Set to the full count before loading, so after an early return it differs from loadedCount()
    // and detect() refuses to score. If the weights of the second of three models fail, the result
    // is -4 with one network loaded.
    model_count = int(configs.size());
    for (size_t i = 0; i < configs.size(); ++i) {
        auto net = std::make_unique<nn::Net>();
        net->opt = option;
        const QString stem = dir + QStringLiteral("live/") + QString::fromLocal8Bit(configs[i]->name);
        if (net->load_param((stem + QStringLiteral(".param")).toLatin1().constData()) != 0)
            return -int(2 * i + 1);
        if (net->load_model((stem + QStringLiteral(".bin")).toLatin1().constData()) != 0)
            return -int(2 * i + 2);
        // Ownership moves to nets only once both files are loaded; on an early return the
        // unique_ptr frees the network.
        nets.push_back(net.release());
    }
    return 0;
}

cv::Rect Live::cropRect(const ModelConfig &config, const LiveFaceBox &box, int W, int H)
{
    const int x = int(box.x1);
    const int y = int(box.y1);
    const int bw = int(box.x2 - box.x1 + 1);
    const int bh = int(box.y2 - box.y1 + 1);
    const int shiftX = int(float(bw) * config.shift_x);
    const int shiftY = int(float(bh) * config.shift_y);
    // Limits the scale so that the crop stays smaller than the frame: a box 200 wide and 300 high
    // in a 640 x 480 frame with scale 2.7 is held to about 1.6 by the height.
    const float s = std::min({config.scale, float(W - 1) / float(bw), float(H - 1) / float(bh)});
    const int cx = x + bw / 2;
    const int cy = y + bh / 2;
    const int nw = int(float(bw) * s);
    const int nh = int(float(bh) * s);
    int left = cx - nw / 2 + shiftX;
    int top = cy - nh / 2 + shiftY;
    int right = cx + nw / 2 + shiftX;
    int bottom = cy + nh / 2 + shiftY;
    // A crop past the left or top edge slides inwards and keeps its size: with nw 200, left -50
    // and right 150 become 0 and 200.
    if (left < 0) {
        right = 2 * (nw / 2);
        left = 0;
    }
    if (top < 0) {
        bottom = 2 * (nh / 2);
        top = 0;
    }
    // The same at the far edges: with W 640, left 490 and right 690 move left by 51 to 439, and
    // 200 columns from there end at 638.
    if (right >= W)
        left -= right - W + 1;
    if (bottom >= H)
        top -= bottom - H + 1;
    return cv::Rect(left, top, nw, nh);
}

cv::Rect Live::clampedCrop(const ModelConfig &config, const LiveFaceBox &box, int W, int H)
{
    const cv::Rect r = cropRect(config, box, W, H);
    if (r.width <= 0 || r.height <= 0)
        return cv::Rect();
    return r & cv::Rect(0, 0, W, H);
}

float Live::scoreOne(size_t i, const cv::Mat &frame, const LiveFaceBox &box)
{
    const ModelConfig &config = *configs[i];
    if (config.width <= 0 || config.height <= 0)
        return 0.0f;
    cv::Mat resized;
    if (config.org_resize) {
        // Such a model sees the whole frame, and the box plays no part.
        cv::resize(frame, resized, cv::Size(config.width, config.height), 0, 0, cv::INTER_LINEAR);
    } else {
        // A crop that leaves the frame would throw on the camera thread: such a model gets no say.
        const cv::Rect crop = clampedCrop(config, box, frame.cols, frame.rows);
        if (crop.empty())
            return 0.0f;
        cv::resize(frame(crop), resized, cv::Size(config.width, config.height), 0, 0, cv::INTER_LINEAR);
    }
    const nn::Mat in =
        nn::Mat::from_pixels(resized.data, nn::Mat::PIXEL_BGR, resized.cols, resized.rows, int(resized.step[0]));
    nn::Extractor ex = nets[i]->create_extractor();
    ex.set_light_mode(true);
    ex.set_num_threads(thread_count);
    ex.input(input_name.c_str(), in);
    nn::Mat out;
    if (ex.extract(output_name.c_str(), out) != 0 || out.total() < 2)
        return 0.0f;
    return out[1];
}

float Live::detect(const cv::Mat &frame, LiveFaceBox &box)
{
    float score = std::numeric_limits<float>::quiet_NaN();
    if (model_count > 0 && loadedCount() == model_count && !frame.empty() && frame.type() == CV_8UC3) {
        float sum = 0.0f;
        for (size_t i = 0; i < nets.size(); ++i)
            sum += scoreOne(i, frame, box);
        // Divides by all models, so one that returned 0 pulls the mean down: scores of 1.0 and 0.0
        // give 0.5.
        score = sum / float(model_count);
    }
    box.confidence = score;
    return score;
}
