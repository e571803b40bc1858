/*
 * Drives a cv::VideoCapture and turns OpenCV exceptions into a false result, so they do not escape
 * into the caller's loop.
 */
#include "login/CvFrameSource.h"

bool CvFrameSource::open(int index)
{
    try {
        if (!capture.open(index, cv::CAP_V4L2))
            capture.open(index, cv::CAP_V4L2);
        if (capture.isOpened()) {
            // The results of set() are not checked: a camera that refuses one of these settings
            // still counts as open.
            capture.set(cv::CAP_PROP_FOURCC, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'));
            capture.set(cv::CAP_PROP_FRAME_WIDTH, 1280);
            capture.set(cv::CAP_PROP_FRAME_HEIGHT, 720);
            capture.set(cv::CAP_PROP_FPS, 30);
        }
    } catch (const cv::Exception &) {
        capture.release();
    }
    return capture.isOpened();
}

bool CvFrameSource::read(cv::Mat &frame)
{
    try {
        if (capture.read(frame) && !frame.empty())
            return true;
    } catch (const cv::Exception &) {
    }
    frame.release();
    return false;
}
