#pragma once

#include <opencv2/core/mat.hpp>

// Where the camera thread gets its frames: a real camera, or a stand-in in tests.
class FrameSource
{
public:
    virtual ~FrameSource() = default;
    // Opens the camera with the given index for MJPG 1280 x 720 at 30 frames per second.
    virtual bool open(int index) = 0;
    virtual bool isOpened() const = 0;
    // One frame; false, with an empty frame, when none came.
    virtual bool read(cv::Mat &frame) = 0;
    virtual void release() = 0;
};
