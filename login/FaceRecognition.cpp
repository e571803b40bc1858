/*
 * Finds faces with a cascade, drops those that Live scores too low and keeps the rest for
 * faceRects(). A timer in the object's own thread flips an atomic flag that processFrame() reads
 * on the camera thread. The face list has no lock, so processFrame() and faceRects() belong on the
 * same thread.
 */
#include "login/FaceRecognition.h"

#include "login/Live.h"
#include "login/LiveFaceBox.h"

#include <QFileInfo>

#include <opencv2/imgproc.hpp>

QString FaceRecognition::defaultCascadePath()
{
    const QString beside = QStringLiteral("./FaceDetection/data/haarcascades/haarcascade_frontalface_alt2.xml");
    if (QFileInfo::exists(beside))
        return beside;
    return QStringLiteral("/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt2.xml");
}

FaceRecognition::FaceRecognition(QObject *parent, const QString &cascadePath) : QObject(parent), timer(this)
{
    loadCascade(cascadePath);
    timer.setInterval(ToggleIntervalMs);
    connect(&timer, &QTimer::timeout, this, &FaceRecognition::onTimerTimeout);
    timer.start();
}

// A missing or unreadable file leaves the classifier empty, and processFrame() then finds no
// faces.
void FaceRecognition::loadCascade(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return;
    cascade_path = info.absoluteFilePath();
    try {
        classifier.load(cascade_path.toLocal8Bit().toStdString());
    } catch (const cv::Exception &) {
        classifier = cv::CascadeClassifier();
    }
}

void FaceRecognition::onTimerTimeout()
{
    detect_flag = !detect_flag;
}

cv::Mat FaceRecognition::processFrame(cv::Mat frame, Live *live)
{
    // The face list is left alone in an off period, so faceRects() goes on giving the last
    // detected faces.
    if (!detect_flag)
        return frame;
    last_frame = frame;
    faces.clear();
    if (classifier.empty() || frame.empty() || frame.type() != CV_8UC3)
        return frame;
    cv::Mat grey;
    cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    cv::equalizeHist(grey, grey);
    std::vector<cv::Rect> found;
    classifier.detectMultiScale(grey, found, 1.1, 3, 0, cv::Size(100, 100), cv::Size(300, 300));
    for (const cv::Rect &r : found) {
        LiveFaceBox box;
        box.x1 = float(r.x);
        box.y1 = float(r.y);
        box.x2 = float(r.x + r.width);
        box.y2 = float(r.y + r.height);
        // A score that is not a number fails this comparison, and without Live no face is kept.
        if (live && double(live->detect(last_frame, box)) >= LiveThreshold)
            faces.push_back(r);
    }
    return frame;
}

QList<QRect> FaceRecognition::faceRects() const
{
    QList<QRect> out;
    for (const cv::Rect &r : faces)
        out.append(QRect(r.x, r.y, r.width, r.height));
    return out;
}
