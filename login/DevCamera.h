#pragma once

#include "login/FaceRecognition.h"
#include "login/Live.h"
#include "login/ModelConfig.h"

#include <QImage>
#include <QList>
#include <QMutex>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <opencv2/core/mat.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class FrameSource;

// The camera thread: captures the chosen camera, finds live faces and hands each frame to the
// GUI. With no camera open it sleeps until a camera name is set or it is stopped.
class DevCamera final : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DevCamera)
public:
    // The pause after a failed read before trying the camera again.
    static constexpr int IdleSleepMs = 20;
    // Faces are reported only from this frame on after a camera switch.
    static constexpr int FramesBeforeFaces = 30;

    using SourceFactory = std::function<std::unique_ptr<FrameSource>()>;
    using CameraLister = std::function<QStringList()>;

    // Reads dataDir + "live/config.json" and loads its models; the cascade comes from
    // FaceRecognition::defaultCascadePath() unless cascadePath is given.
    explicit DevCamera(QObject *parent = nullptr, const QString &dataDir = QStringLiteral("./FaceDetection/data/"),
                       const QString &cascadePath = FaceRecognition::defaultCascadePath());
    ~DevCamera() override;

    // The camera to capture, by its device name in Qt Multimedia's list; switched on the
    // loop's next turn.
    void setCameraName(const QString &deviceName);
    // Ends the loop within one read or one pause.
    void stopCapture();

    static std::vector<ModelConfig *> loadLiveConfig(const QString &path);
    // The capture index for a device name: N of "/dev/videoN", else its place in the list;
    // a name not in the list means the first camera.
    static int cameraIndex(const QString &deviceName, const QStringList &deviceNames);

    // Stand-ins for tests; set before start().
    void setFrameSourceFactory(SourceFactory factory) { source_factory = std::move(factory); }
    void setCameraLister(CameraLister lister) { camera_lister = std::move(lister); }

    FaceRecognition &faceRecognition() { return recognition; }
    Live &liveModels() { return live; }
    int liveLoadResult() const { return load_result; }

Q_SIGNALS:
    // The mirrored frame and the live faces in its pixels. While the GUI has not yet taken a
    // frame, newer ones are dropped rather than queued.
    void signalShowCamera(QImage image, QList<QRect> faces);
    void signalShowCameraFail();

protected:
    void run() override;

private:
    void emitFrame(const cv::Mat &shown, const QList<QRect> &faces);

    std::unique_ptr<FrameSource> capture;
    bool running = false;
    QMutex mutex;
    QWaitCondition wake;
    cv::Mat frame;
    FaceRecognition recognition;
    std::vector<ModelConfig *> configs;
    Live live;
    QString current_camera;
    QString requested_camera;

    SourceFactory source_factory;
    CameraLister camera_lister;
    int load_result = 0;
    std::atomic_bool frame_in_flight{false};
};
