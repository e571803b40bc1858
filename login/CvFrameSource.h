/*
 * Adapts an OpenCV capture, held by value and so closed together with this object, to the
 * FrameSource interface.
 */
#pragma once

#include "login/FrameSource.h"

#include <opencv2/videoio.hpp>

// A camera through OpenCV's Video4Linux back end.
class CvFrameSource final : public FrameSource
{
public:
    bool open(int index) override;
    bool isOpened() const override { return capture.isOpened(); }
    bool read(cv::Mat &frame) override;
    void release() override { capture.release(); }

private:
    cv::VideoCapture capture;
};
