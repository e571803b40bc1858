#pragma once

#include "login/LiveFaceBox.h"
#include "login/ModelConfig.h"
#include "platform/nn/Net.h"

#include <QObject>
#include <QString>

#include <opencv2/core/mat.hpp>

#include <memory>
#include <string>
#include <vector>

// Holds the liveness networks and scores a face box with all of them.
class Live final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Live)
public:
    explicit Live(QObject *parent = nullptr);
    ~Live() override;

    // Loads dir + "live/" + name + ".param" and ".bin" for each config in order. 0 when all
    // loaded; -(2i + 1) when the structure of model i failed, -(2i + 2) when its weights did;
    // the models after a failure are not loaded. The configs stay owned by the caller.
    int loadModels(const QString &dir, const std::vector<ModelConfig *> &configs);

    // The mean of the models' scores (element 1 of each "softmax" output), also written into
    // box.confidence. Not a number when there are no models or loading stopped early, so such a
    // face is never taken as live.
    float detect(const cv::Mat &frame, LiveFaceBox &box);

    // The crop a model sees around a box in a W x H frame, by the models' own rule; it can
    // reach outside the frame or be empty for odd configs.
    static cv::Rect cropRect(const ModelConfig &config, const LiveFaceBox &box, int frameWidth, int frameHeight);
    // cropRect limited to the frame; empty when nothing of it is inside.
    static cv::Rect clampedCrop(const ModelConfig &config, const LiveFaceBox &box, int frameWidth, int frameHeight);

    int modelCount() const { return model_count; }
    int loadedCount() const { return int(nets.size()); }

private:
    float scoreOne(size_t i, const cv::Mat &frame, const LiveFaceBox &box);
    void clearNets();

    std::vector<nn::Net *> nets;
    std::vector<ModelConfig *> configs;
    std::string input_name = "data";
    std::string output_name = "softmax";
    int model_count = 0;
    int thread_count = 2;
    nn::Option option;
};
