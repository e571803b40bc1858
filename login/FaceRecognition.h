#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>

#include <opencv2/core/mat.hpp>
#include <opencv2/objdetect.hpp>

#include <atomic>
#include <vector>

class Live;

// Finds faces with a Haar cascade and keeps those the liveness models take as live. Detection
// runs in every other period of the toggle timer.
class FaceRecognition final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FaceRecognition)
public:
    static constexpr int ToggleIntervalMs = 300;
    static constexpr double LiveThreshold = 0.98;

    // The cascade beside the program, else the copy Debian's opencv-data installs.
    static QString defaultCascadePath();

    explicit FaceRecognition(QObject *parent = nullptr, const QString &cascadePath = defaultCascadePath());

    // Runs on the camera thread. Returns the frame itself; with detection on, the live faces
    // become those of this frame.
    cv::Mat processFrame(cv::Mat frame, Live *live);
    QList<QRect> faceRects() const;

    bool hasCascade() const { return !classifier.empty(); }
    QString cascadePath() const { return cascade_path; }
    bool isDetecting() const { return detect_flag; }

public Q_SLOTS:
    void onTimerTimeout();

private:
    void loadCascade(const QString &path);

    cv::CascadeClassifier classifier;
    cv::Mat last_frame;
    QString cascade_path;
    std::vector<cv::Rect> faces;
    std::atomic_bool detect_flag{true};
    QTimer timer;
};
