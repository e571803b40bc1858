/*
 * Runs the loop that turns camera frames into mirrored images and face rectangles. setCameraName()
 * and stopCapture() only change state under the mutex and wake the loop; opening, reading and
 * releasing the source is left to run(). A turn adopts the requested name, reads one frame, passes
 * it through FaceRecognition with the Live models and sends the result out through emitFrame().
 */
#include "login/DevCamera.h"

#include "login/CvFrameSource.h"
#include "login/FrameSource.h"

#include <QCameraInfo>
#include <QFile>
#include <QRegularExpression>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

DevCamera::DevCamera(QObject *parent, const QString &dataDir, const QString &cascadePath)
    : QThread(parent), recognition(nullptr, cascadePath)
{
    // Queued connections look argument types up by name; without this signalShowCamera could not
    // be delivered across threads.
    qRegisterMetaType<QList<QRect>>("QList<QRect>");
    configs = loadLiveConfig(dataDir + QStringLiteral("live/config.json"));
    load_result = live.loadModels(dataDir, configs);
    source_factory = [] { return std::make_unique<CvFrameSource>(); };
    camera_lister = [] {
        QStringList names;
        for (const QCameraInfo &info : QCameraInfo::availableCameras())
            names.append(info.deviceName());
        return names;
    };
}

DevCamera::~DevCamera()
{
    // The owner stops the thread first; a running QThread must not be destroyed.
    if (isRunning()) {
        stopCapture();
        wait();
    }
    {
        QMutexLocker lock(&mutex);
        current_camera.clear();
        requested_camera.clear();
    }
    // live still holds these pointers, but its destructor frees only its networks and does not
    // follow them.
    for (ModelConfig *c : configs)
        delete c;
    configs.clear();
}

std::vector<ModelConfig *> DevCamera::loadLiveConfig(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return ModelConfig::listFromJson(f.readAll());
}

// With the list "/dev/video2", "/dev/video0", asking for "/dev/video0" gives 0 although its place
// is 1, and an unknown name falls back to the first entry and gives 2. An empty list gives 0.
int DevCamera::cameraIndex(const QString &deviceName, const QStringList &deviceNames)
{
    int position = -1;
    for (int i = 0; i < deviceNames.size(); ++i)
        if (deviceNames[i].compare(deviceName, Qt::CaseInsensitive) == 0) {
            position = i;
            break;
        }
    const QString chosen = position >= 0 ? deviceNames[position] : deviceNames.value(0);
    // Video4Linux numbers its devices itself; the list order need not follow it.
    static const QRegularExpression node(QStringLiteral("^/dev/video(\\d+)$"));
    const QRegularExpressionMatch m = node.match(chosen);
    if (m.hasMatch())
        return m.captured(1).toInt();
    return std::max(position, 0);
}

void DevCamera::setCameraName(const QString &deviceName)
{
    QMutexLocker lock(&mutex);
    requested_camera = deviceName;
    wake.wakeAll();
}

void DevCamera::stopCapture()
{
    QMutexLocker lock(&mutex);
    running = false;
    // Also holds when the loop has not begun yet.
    requestInterruption();
    wake.wakeAll();
}

void DevCamera::emitFrame(const cv::Mat &shown, const QList<QRect> &faces)
{
    // exchange() returns the old value: true means the reset posted for an earlier frame has not
    // run yet.
    if (frame_in_flight.exchange(true))
        return;
    cv::Mat rgb;
    cv::cvtColor(shown, rgb, cv::COLOR_BGR2RGB);
    // The inner QImage only wraps the pixels of rgb, which end with this function; copy() gives
    // the receivers their own.
    const QImage image = QImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step[0]), QImage::Format_RGB888).copy();
    Q_EMIT signalShowCamera(image, faces);
    // Posted after the receivers' own queued calls, so it runs once they have taken the frame.
    QMetaObject::invokeMethod(
        this, [this] { frame_in_flight = false; }, Qt::QueuedConnection);
}

void DevCamera::run()
{
    mutex.lock();
    running = true;
    int counter = 0;
    while (running && !isInterruptionRequested()) {
        if (requested_camera != current_camera) {
            current_camera = requested_camera;
            if (capture) {
                capture->release();
                capture.reset();
            }
            if (!current_camera.isEmpty() && source_factory) {
                capture = source_factory();
                // The result of open() is not needed: a source that stays closed fails the
                // isOpened() test below, so each turn reports failure and pauses until another
                // name is requested.
                if (capture)
                    capture->open(cameraIndex(current_camera, camera_lister ? camera_lister() : QStringList()));
            }
            counter = 0;
        }
        if (!capture) {
            // wait() releases the mutex while asleep, and any wake-up goes back through the loop
            // condition and the name comparison.
            if (requested_camera == current_camera)
                wake.wait(&mutex);
            continue;
        }
        cv::Mat raw;
        const bool got = capture->isOpened() && capture->read(raw) && !raw.empty();
        // Detection and emitting run unlocked, so they do not hold up setCameraName() and
        // stopCapture().
        mutex.unlock();
        // Failed reads count too. The count stops at 30, so the 30th turn after a switch is the
        // first that can carry faces.
        if (counter < FramesBeforeFaces)
            ++counter;
        if (!got) {
            Q_EMIT signalShowCameraFail();
            msleep(IdleSleepMs);
        } else {
            try {
                cv::flip(raw, frame, 1);
                const cv::Mat shown = recognition.processFrame(frame, &live);
                emitFrame(shown, counter >= FramesBeforeFaces ? recognition.faceRects() : QList<QRect>());
            } catch (const cv::Exception &) {
                // A frame OpenCV cannot work on is shown as no frame.
                Q_EMIT signalShowCameraFail();
            }
        }
        mutex.lock();
    }
    if (capture) {
        capture->release();
        capture.reset();
    }
    // Forgetting both names makes a restarted thread sleep until a camera is set again.
    current_camera.clear();
    requested_camera.clear();
    mutex.unlock();
}
