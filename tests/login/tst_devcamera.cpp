#include "FaceFixtures.h"
#include "login/DevCamera.h"
#include "login/FrameSource.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

namespace
{

// What the test sees of the stand-in cameras it hands the thread.
struct CameraBench {
    cv::Mat picture;
    std::atomic_int opens{0};
    std::atomic_int releases{0};
    std::atomic_int lastIndex{-1};
    std::atomic_int reads{0}; // of the newest camera
    std::atomic_bool opensFail{false};
    std::atomic_bool gone{false};
    // When set, a camera's early frames (2 to 29) are read only once the GUI thread has taken a
    // frame after the one before, until it has taken one of them: the thread drops a frame while
    // another is in flight, and on a loaded machine it could otherwise drop every early one.
    std::atomic_bool lockStepEarly{false};
    std::atomic_int taken{0};           // frames the GUI thread has finished with
    std::atomic_bool earlyTaken{false}; // one of the newest camera's early frames among them
};

// Serves the picture with its read number (1, 2, ...) in the blue byte of the top-left pixel.
class FakeSource final : public FrameSource
{
public:
    explicit FakeSource(CameraBench *bench) : m_bench(bench) { m_bench->reads = 0; }
    bool open(int index) override
    {
        m_bench->earlyTaken = false;
        ++m_bench->opens;
        m_bench->lastIndex = index;
        m_open = !m_bench->opensFail;
        return m_open;
    }
    bool isOpened() const override { return m_open; }
    bool read(cv::Mat &frame) override
    {
        QThread::msleep(2); // about a frame's wait on real hardware, kept short
        const int next = m_bench->reads + 1;
        if (m_bench->lockStepEarly && next >= 2 && next < DevCamera::FramesBeforeFaces) {
            QDeadlineTimer deadline(30000);
            while (!m_bench->earlyTaken && m_bench->taken <= m_takenAtLastRead && !m_bench->gone
                   && !deadline.hasExpired())
                QThread::msleep(1);
        }
        if (!m_open || m_bench->gone) {
            frame.release();
            return false;
        }
        frame = m_bench->picture.clone();
        const int n = ++m_bench->reads;
        m_takenAtLastRead = m_bench->taken;
        frame.at<cv::Vec3b>(0, 0)[0] = uchar(std::min(n, 255));
        return true;
    }
    void release() override
    {
        m_open = false;
        ++m_bench->releases;
    }

private:
    CameraBench *m_bench;
    bool m_open = false;
    int m_takenAtLastRead = 0;
};

struct Shown {
    int readNumber;
    QList<QRect> faces;
    QSize size;
};

// Takes the frames on the test's own thread, as the login page would.
class Receiver : public QObject
{
    Q_OBJECT
public:
    explicit Receiver(DevCamera *camera)
    {
        connect(camera, &DevCamera::signalShowCamera, this, &Receiver::onShow, Qt::QueuedConnection);
        connect(
            camera, &DevCamera::signalShowCameraFail, this, [this] { ++fails; }, Qt::QueuedConnection);
    }
    void onShow(const QImage &image, const QList<QRect> &faces)
    {
        shown.append({qBlue(image.pixel(image.width() - 1, 0)), faces, image.size()});
        if (onFrame)
            onFrame();
    }
    QList<Shown> shown;
    int fails = 0;
    std::function<void()> onFrame;
};

} // namespace

class TestDevCamera : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_data;
    CameraBench m_bench;

    std::unique_ptr<DevCamera> makeCamera()
    {
        auto camera = std::make_unique<DevCamera>(
            nullptr, m_data, QStringLiteral("/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt2.xml"));
        camera->setFrameSourceFactory([this] { return std::make_unique<FakeSource>(&m_bench); });
        camera->setCameraLister([] { return QStringList{"/dev/video3", "/dev/video5"}; });
        return camera;
    }

    static void stop(DevCamera &camera)
    {
        camera.stopCapture();
        QVERIFY(camera.wait(5000));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_data = FaceFixtures::layOut(m_dir.path(), {{QStringLiteral("live_99")}});
        // The camera sees the scene the other way round; once the thread mirrors it, it is
        // the picture in which the face step finds the face.
        const cv::Mat picture = FaceFixtures::facePicture();
        QVERIFY2(!picture.empty(), "the opencv-doc package is needed for its sample pictures");
        cv::flip(picture, m_bench.picture, 1);
    }

    void init()
    {
        m_bench.opens = 0;
        m_bench.releases = 0;
        m_bench.lastIndex = -1;
        m_bench.opensFail = false;
        m_bench.gone = false;
        m_bench.reads = 0;
        m_bench.lockStepEarly = false;
        m_bench.taken = 0;
        m_bench.earlyTaken = false;
    }

    void loadsModelsWhenBuilt()
    {
        auto camera = makeCamera();
        QCOMPARE(camera->liveLoadResult(), 0);
        QCOMPARE(camera->liveModels().loadedCount(), 1);
        QVERIFY(camera->faceRecognition().hasCascade());
    }

    // Without a camera name the thread opens nothing; it still stops at once.
    void idlesUntilNamed()
    {
        auto camera = makeCamera();
        Receiver receiver(camera.get());
        QSignalSpy finished(camera.get(), &QThread::finished);
        camera->start();
        QVERIFY(!finished.wait(200));
        QCOMPARE(m_bench.opens.load(), 0);
        QVERIFY(receiver.shown.isEmpty());
        QCOMPARE(receiver.fails, 0);
        stop(*camera);
    }

    // Faces from the 30th frame on, mirrored; a new name reopens and starts the count again;
    // the same name again changes nothing.
    void facesAfterThirtyFramesAndSwitching()
    {
        auto camera = makeCamera();
        Receiver receiver(camera.get());
        m_bench.lockStepEarly = true;
        receiver.onFrame = [&] {
            // Queued: it runs after the thread's own note that the frame was taken.
            const bool early = receiver.shown.last().readNumber < DevCamera::FramesBeforeFaces;
            QMetaObject::invokeMethod(
                &receiver,
                [this, early] {
                    m_bench.earlyTaken = m_bench.earlyTaken || early;
                    ++m_bench.taken;
                },
                Qt::QueuedConnection);
        };
        camera->setCameraName(QStringLiteral("/DEV/VIDEO3"));
        camera->start();
        QTRY_VERIFY_WITH_TIMEOUT(!receiver.shown.isEmpty() && !receiver.shown.last().faces.isEmpty(), 15000);
        QCOMPARE(m_bench.opens.load(), 1);
        QCOMPARE(m_bench.lastIndex.load(), 3);
        const int width = m_bench.picture.cols;
        for (const Shown &s : receiver.shown) {
            QCOMPARE(s.size, QSize(width, m_bench.picture.rows));
            if (s.readNumber < DevCamera::FramesBeforeFaces)
                QVERIFY2(s.faces.isEmpty(), qPrintable(QString::number(s.readNumber)));
        }
        const QRect face = receiver.shown.last().faces.first();
        QVERIFY2(QRect(470, 110, 200, 200).contains(face), qPrintable(QString::number(face.x())));

        camera->setCameraName(QStringLiteral("/DEV/VIDEO3"));
        const int before = receiver.shown.size();
        QTRY_VERIFY(receiver.shown.size() > before + 5);
        QCOMPARE(m_bench.opens.load(), 1);

        // Frames shown from here on: the old camera's last ones, then the new camera's, whose count
        // starts at 1 again; none of its first 29 has faces, a later one has.
        const int switched = receiver.shown.size();
        const auto restartedThenFaces = [&] {
            int restart = -1;
            for (int i = switched; i < receiver.shown.size(); ++i) {
                const Shown &s = receiver.shown[i];
                if (s.readNumber < DevCamera::FramesBeforeFaces && restart < 0)
                    restart = i;
                if (restart >= 0 && i > restart && s.readNumber >= DevCamera::FramesBeforeFaces && !s.faces.isEmpty())
                    return true;
            }
            return false;
        };
        camera->setCameraName(QStringLiteral("/dev/video5"));
        QTRY_COMPARE(m_bench.opens.load(), 2);
        QCOMPARE(m_bench.releases.load(), 1);
        QCOMPARE(m_bench.lastIndex.load(), 5);
        QTRY_VERIFY_WITH_TIMEOUT(restartedThenFaces(), 15000);
        for (int i = switched; i < receiver.shown.size(); ++i) {
            const Shown &s = receiver.shown[i];
            if (s.readNumber < DevCamera::FramesBeforeFaces)
                QVERIFY2(s.faces.isEmpty(), qPrintable(QString::number(s.readNumber)));
        }
        stop(*camera);
        QCOMPARE(m_bench.releases.load(), 2);
    }

    // A GUI thread that is busy gets the newest frame when it is free, not a backlog.
    void oneFrameInFlight()
    {
        auto camera = makeCamera();
        Receiver receiver(camera.get());
        int readsWhenTaken = 0;
        receiver.onFrame = [&] {
            if (receiver.shown.size() == 1) {
                // The GUI thread stays busy with the first frame while the camera reads on.
                QDeadlineTimer deadline(10000);
                while (m_bench.reads < receiver.shown[0].readNumber + 4 && !deadline.hasExpired())
                    QThread::msleep(5);
                readsWhenTaken = m_bench.reads;
            }
        };
        camera->setCameraName(QStringLiteral("/dev/video3"));
        camera->start();
        QTRY_VERIFY(receiver.shown.size() >= 2);
        QVERIFY(readsWhenTaken >= receiver.shown[0].readNumber + 4);
        // The frames read meanwhile were dropped, not queued behind the first.
        QVERIFY2(receiver.shown[1].readNumber >= readsWhenTaken,
                 qPrintable(QStringLiteral("%1 < %2").arg(receiver.shown[1].readNumber).arg(readsWhenTaken)));
        stop(*camera);
    }

    // A camera that does not open, or that goes away, reports failures and never hangs.
    void failurePath_data()
    {
        QTest::addColumn<bool>("opensFail");
        QTest::newRow("no camera") << true;
        QTest::newRow("camera goes away") << false;
    }
    void failurePath()
    {
        QFETCH(bool, opensFail);
        m_bench.opensFail = opensFail;
        auto camera = makeCamera();
        Receiver receiver(camera.get());
        camera->setCameraName(QStringLiteral("/dev/video3"));
        camera->start();
        if (!opensFail) {
            QTRY_VERIFY(!receiver.shown.isEmpty());
            m_bench.gone = true;
        }
        QTRY_VERIFY(receiver.fails >= 3);
        stop(*camera);
    }

    // Destroying a running thread stops it first instead of aborting the program.
    void destroyWhileRunning()
    {
        auto camera = makeCamera();
        camera->setCameraName(QStringLiteral("/dev/video3"));
        camera->start();
        QTRY_VERIFY(m_bench.opens > 0 && m_bench.reads > 0);
        camera.reset();
        QCOMPARE(m_bench.releases.load(), 1);
    }

    // A stop asked for before the loop has begun still ends it.
    void stopBeforeLoop()
    {
        auto camera = makeCamera();
        camera->start();
        camera->stopCapture();
        QVERIFY(camera->wait(5000));
    }
};

QTEST_GUILESS_MAIN(TestDevCamera)
#include "tst_devcamera.moc"
