/*
 * Checks the face liveness chain from configuration to verdict: reading the model list, cutting
 * the crop around a face, loading the networks, averaging their scores, and keeping or dropping
 * the faces that the cascade finds. Tests that need models have FaceFixtures write a data tree
 * into a temporary directory, read its config.json through DevCamera, hand the resulting list to
 * Live, then score a frame directly or through FaceRecognition. Loading has to come before
 * scoring, and a load code of 0 means that no model failed to load. The crop table, the config
 * reading and the camera lookup need no networks.
 */
#include "FaceFixtures.h"
#include "login/DevCamera.h"
#include "login/FaceRecognition.h"
#include "login/Live.h"
#include "login/ModelConfig.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

// Lets cv::Rect be a column type in the test tables, because addColumn and QFETCH need a type that
// Qt's meta-type system knows. The macro has to stand at global scope, so it comes before the
// anonymous namespace.
Q_DECLARE_METATYPE(cv::Rect)

namespace
{

// Both corners belong to the box, so 270 to 370 is 101 pixels wide, not 100. The confidence keeps
// whatever LiveFaceBox starts with; loadCodes looks at it after detect().
LiveFaceBox boxOf(float x1, float y1, float x2, float y2)
{
    LiveFaceBox b;
    b.x1 = x1;
    b.y1 = y1;
    b.x2 = x2;
    b.y2 = y2;
    return b;
}

// Frees the raw pointers that loadLiveConfig hands over, also when a failed QCOMPARE or QVERIFY
// leaves the test early. It must stay the single owner: a copy would hold the same pointers and
// delete them a second time.
struct OwnedConfigs {
    std::vector<ModelConfig *> list;
    ~OwnedConfigs() { qDeleteAll(list); }
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the test of
// the same name, which then runs once per row. The class has no fields, so no test relies on
// another having run first.
class TestLiveness : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The expected values follow whole-pixel arithmetic. In the centre row 370 - 270 + 1 = 101,
    // and 101 x 2.7 = 272.7 is cut to 272; half of that is 136, and the centre 320 less 136 gives
    // the left edge 184. The crop column may reach outside the frame, the clamped column is the
    // part that lies inside it.
    void cropTable_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<float>("shiftX");
        QTest::addColumn<float>("shiftY");
        // QRect stores its right and bottom as inclusive corners and does not reorder them, so
        // right() gives back x2 unchanged even in the inverted row.
        QTest::addColumn<QRect>("box"); // x1, y1, x2, y2 as left, top, right, bottom
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<cv::Rect>("crop");
        QTest::addColumn<cv::Rect>("clamped");
        const QSize vga(640, 480);
        // A 101-pixel box, 2.7 times larger: 272 pixels around its centre.
        QTest::newRow("centre") << 2.7f << 0.f << 0.f << QRect(QPoint(270, 190), QPoint(370, 290)) << vga
                                << cv::Rect(184, 104, 272, 272) << cv::Rect(184, 104, 272, 272);
        // Centre 50 less 136 would start the crop at -86. It is moved right to 0 instead of being
        // cut, so it stays 272 pixels wide.
        QTest::newRow("left edge keeps its width") << 2.7f << 0.f << 0.f << QRect(QPoint(0, 190), QPoint(100, 290))
                                                   << vga << cv::Rect(0, 104, 272, 272) << cv::Rect(0, 104, 272, 272);
        // The crop would run from 453 to 725, which is 86 past column 639, so it moves left by 86
        // to 367, and 367 + 272 = 639.
        QTest::newRow("right edge ends at W-1") << 2.7f << 0.f << 0.f << QRect(QPoint(539, 190), QPoint(639, 290))
                                                << vga << cv::Rect(367, 104, 272, 272) << cv::Rect(367, 104, 272, 272);
        QTest::newRow("top edge") << 2.7f << 0.f << 0.f << QRect(QPoint(270, 0), QPoint(370, 100)) << vga
                                  << cv::Rect(184, 0, 272, 272) << cv::Rect(184, 0, 272, 272);
        // The same rule applies downwards: 207 + 272 = 479, which is H - 1.
        QTest::newRow("bottom edge") << 2.7f << 0.f << 0.f << QRect(QPoint(270, 379), QPoint(370, 479)) << vga
                                     << cv::Rect(184, 207, 272, 272) << cv::Rect(184, 207, 272, 272);
        // (H - 1) / bh = 480 / 400 is the smallest factor: the crop shrinks to 1.2 times the box.
        QTest::newRow("oversize box") << 2.7f << 0.f << 0.f << QRect(QPoint(0, 0), QPoint(399, 399)) << QSize(640, 481)
                                      << cv::Rect(0, 0, 480, 480) << cv::Rect(0, 0, 480, 480);
        // A shift is a fraction of the box, not of the crop: 0.2 x 101 moves it 20 pixels right,
        // from 184 to 204, and -0.1 x 101 moves it 10 pixels up, from 104 to 94.
        QTest::newRow("shifted") << 2.7f << 0.2f << -0.1f << QRect(QPoint(270, 190), QPoint(370, 290)) << vga
                                 << cv::Rect(204, 94, 272, 272) << cv::Rect(204, 94, 272, 272);
        // A config without "scale" gives a crop of no size, which OpenCV cannot resize.
        QTest::newRow("no scale") << 0.f << 0.f << 0.f << QRect(QPoint(270, 190), QPoint(370, 290)) << vga
                                  << cv::Rect(320, 240, 0, 0) << cv::Rect();
        // Corners given the wrong way round: the factor turns negative, the crop grows to the frame
        // width and its edge fixes push it above the frame.
        QTest::newRow("inverted box") << 2.7f << 0.f << 0.f << QRect(QPoint(370, 290), QPoint(298, 218)) << vga
                                      << cv::Rect(1, -159, 639, 639) << cv::Rect(1, 0, 639, 480);
        // A negative factor turns the crop inside out; nothing of it is in the frame.
        QTest::newRow("negative scale") << -1.f << 0.f << 0.f << QRect(QPoint(270, 190), QPoint(370, 290)) << vga
                                        << cv::Rect(370, 290, -101, -101) << cv::Rect();
    }
    void cropTable()
    {
        // QFETCH needs exactly the type the column was declared with, which is why the rows write
        // float literals such as 2.7f.
        QFETCH(float, scale);
        QFETCH(float, shiftX);
        QFETCH(float, shiftY);
        QFETCH(QRect, box);
        QFETCH(QSize, frame);
        QFETCH(cv::Rect, crop);
        QFETCH(cv::Rect, clamped);
        ModelConfig c;
        c.scale = scale;
        c.shift_x = shiftX;
        c.shift_y = shiftY;
        const LiveFaceBox b = boxOf(box.left(), box.top(), box.right(), box.bottom());
        // In the inverted row the box is 298 - 370 + 1 = -71 wide. The limit 639 / -71 = -9 is
        // below 2.7 and wins, and -71 x -9 gives the width 639.
        QCOMPARE(Live::cropRect(c, b, frame.width(), frame.height()), crop);
        // A cv::Mat refuses a region outside its bounds, so the clamped form matters for cutting.
        // The inverted crop covers 639 rows from -159, of which rows 0 to 479 remain; crops
        // without area come out as the empty rectangle.
        QCOMPARE(Live::clampedCrop(c, b, frame.width(), frame.height()), clamped);
    }

    // A top level that is not an array gives an empty list, and so does a file that breaks off
    // inside an entry: the half-read entry is not kept. The list alone does not tell these cases
    // from a valid empty array.
    void configFile_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("count");
        QTest::newRow("array") << QByteArray(R"([{"name":"a","width":80,"height":60,"scale":2.7,"shift_x":0.1,)"
                                             R"("shift_y":-0.2,"org_resize":true},{"name":"b"}])")
                               << 2;
        QTest::newRow("object instead of array") << QByteArray(R"({"name":"a","width":80})") << 0;
        QTest::newRow("malformed") << QByteArray(R"([{"name":"a",)") << 0;
        QTest::newRow("empty file") << QByteArray() << 0;
        QTest::newRow("empty array") << QByteArray("[]") << 0;
    }
    void configFile()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, count);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(json);
        // Closing flushes the buffered bytes. loadLiveConfig opens the file by its path and could
        // otherwise find it empty.
        f.close();
        OwnedConfigs configs{DevCamera::loadLiveConfig(path)};
        QCOMPARE(int(configs.list.size()), count);
        // Only the array row expects two entries, and the count was compared above, so both
        // indexes are valid here.
        if (count == 2) {
            const ModelConfig &a = *configs.list[0];
            QCOMPARE(a.name, QByteArray("a"));
            QCOMPARE(a.width, 80);
            QCOMPARE(a.height, 60);
            QCOMPARE(a.scale, 2.7f);
            QCOMPARE(a.shift_x, 0.1f);
            QCOMPARE(a.shift_y, -0.2f);
            QVERIFY(a.org_resize);
            // Keys that are missing read as nothing.
            const ModelConfig &b = *configs.list[1];
            QCOMPARE(b.name, QByteArray("b"));
            QCOMPARE(b.width, 0);
            QCOMPARE(b.scale, 0.f);
            QVERIFY(!b.org_resize);
        }
    }

    // A file that cannot be opened gives the same empty list as a malformed one, not a null or an
    // exception.
    void missingConfigFile() { QVERIFY(DevCamera::loadLiveConfig(QStringLiteral("/nonexistent/config.json")).empty()); }

    // Load codes: -(2i + 1) for the structure of model i, -(2i + 2) for its weights.
    void loadCodes_data()
    {
        QTest::addColumn<QString>("remove");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("loaded");
        QTest::newRow("all there") << QString() << 0 << 2;
        // A bare literal streamed into a row is stored as a QString, which matches the column
        // type.
        QTest::newRow("first structure missing") << "tiny_a.param" << -1 << 0;
        QTest::newRow("first weights missing") << "tiny_a.bin" << -2 << 0;
        // Model 1 gives -(2 x 1 + 1) = -3. Models load in list order, so model 0 is already in and
        // the loaded count is 1.
        QTest::newRow("second structure missing") << "live_99.param" << -3 << 1;
        QTest::newRow("second weights missing") << "live_99.bin" << -4 << 1;
    }
    void loadCodes()
    {
        QFETCH(QString, remove);
        QFETCH(int, code);
        QFETCH(int, loaded);
        QTemporaryDir dir;
        const QString data =
            FaceFixtures::layOut(dir.path(), {{QStringLiteral("tiny_a"), 24, 20}, {QStringLiteral("live_99")}});
        // Checking the removal catches a row whose file name no longer matches what layOut writes;
        // the load would then succeed and the failure would be harder to read.
        if (!remove.isEmpty())
            QVERIFY(QFile::remove(data + QStringLiteral("live/") + remove));
        // Declared before the Live object, so it is destroyed after it and the configs outlive the
        // scorer that was given them.
        OwnedConfigs configs{DevCamera::loadLiveConfig(data + QStringLiteral("live/config.json"))};
        Live live;
        QCOMPARE(live.loadModels(data, configs.list), code);
        // modelCount follows the list that was passed in, loadedCount the models that really
        // loaded, so the two differ after a failure.
        QCOMPARE(live.modelCount(), 2);
        QCOMPARE(live.loadedCount(), loaded);
        // With loading stopped early no face counts as live.
        const cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(128, 128, 128));
        LiveFaceBox box = boxOf(270, 190, 370, 290);
        const float score = live.detect(frame, box);
        // One loaded model out of two is not enough: the result is NaN, not that model's own
        // score. NaN compares false with any threshold, so a test such as score >= 0.98 rejects
        // the face.
        QCOMPARE(std::isnan(score), code != 0);
        QCOMPARE(std::isnan(box.confidence), code != 0);
    }

    // Damages the second model's structure with a layer type that does not exist, while its file
    // stays present and readable. This shows that a parse failure is reported like a missing file.
    void unknownLayerStopsLoading()
    {
        QTemporaryDir dir;
        const QString data =
            FaceFixtures::layOut(dir.path(), {{QStringLiteral("live_99")}, {QStringLiteral("live_96")}});
        QFile f(data + QStringLiteral("live/live_96.param"));
        QVERIFY(f.open(QIODevice::Append));
        f.write("Mystery mystery 1 1 softmax other\n");
        f.close();
        QFile count(data + QStringLiteral("live/live_96.param"));
        QVERIFY(count.open(QIODevice::ReadOnly));
        QByteArray text = count.readAll();
        count.close();
        // One layer line was added, so the count at the start of a line goes from 5 to 6. This
        // relies on layOut writing such a line for live_96; without a match replace() changes
        // nothing and the added layer is not counted.
        text.replace("\n5 ", "\n6 ");
        QVERIFY(count.open(QIODevice::WriteOnly | QIODevice::Truncate));
        count.write(text);
        count.close();
        OwnedConfigs configs{DevCamera::loadLiveConfig(data + QStringLiteral("live/config.json"))};
        Live live;
        // The failing model has index 1 and fails at its structure, hence -3, the same code as for
        // a missing second .param file.
        QCOMPARE(live.loadModels(data, configs.list), -3);
    }

    // The score is the mean of the models' element 1; a face is live from 0.98 on.
    void scoreAveraging_data()
    {
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<double>("score");
        QTest::addColumn<bool>("live");
        QTest::newRow("one at 0.99") << QStringList{"live_99"} << 0.99 << true;
        QTest::newRow("0.99 and 0.96 make 0.975") << QStringList{"live_99", "live_96"} << 0.975 << false;
        QTest::newRow("0.99 twice") << QStringList{"live_99", "live_99"} << 0.99 << true;
        // An empty list loads with code 0, so NaN from detect() is what shows that there is no
        // verdict.
        QTest::newRow("no models") << QStringList{} << double(NAN) << false;
    }
    void scoreAveraging()
    {
        QFETCH(QStringList, models);
        QFETCH(double, score);
        QFETCH(bool, live);
        const cv::Mat picture = FaceFixtures::facePicture();
        QVERIFY2(!picture.empty(), "the opencv-doc package is needed for its sample pictures");
        QList<FaceFixtures::ModelEntry> entries;
        for (const QString &m : models)
            entries.append({m});
        QTemporaryDir dir;
        const QString data = FaceFixtures::layOut(dir.path(), entries);
        OwnedConfigs configs{DevCamera::loadLiveConfig(data + QStringLiteral("live/config.json"))};
        Live scorer;
        QCOMPARE(scorer.loadModels(data, configs.list), 0);

        LiveFaceBox box = boxOf(497, 135, 639, 277);
        const float got = scorer.detect(picture, box);
        // NaN is not equal to itself and needs its own check. The other rows allow 1e-5 because
        // detect() returns a float while the table holds doubles.
        if (std::isnan(score))
            QVERIFY(std::isnan(got));
        else
            QVERIFY2(std::abs(got - score) < 1e-5, qPrintable(QString::number(got)));

        // The same models decide whether the face step keeps the face it finds.
        FaceRecognition recognition(nullptr,
                                    QStringLiteral("/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt2.xml"));
        // Without a cascade no face would be found, and the rows that expect none would pass for
        // the wrong reason.
        QVERIFY(recognition.hasCascade());
        const cv::Mat out = recognition.processFrame(picture, &scorer);
        // Equal data pointers show that the returned frame uses the same pixel buffer as the
        // input, not a copy.
        QCOMPARE(out.data, picture.data);
        QCOMPARE(recognition.faceRects().isEmpty(), !live);
    }

    // The cascade finds the face in the sample picture; a face is only kept with models that
    // call it live, and a frame without one keeps nothing.
    void faceFinding()
    {
        const cv::Mat picture = FaceFixtures::facePicture();
        QVERIFY(!picture.empty());
        QTemporaryDir dir;
        const QString data = FaceFixtures::layOut(dir.path(), {{QStringLiteral("live_99")}});
        OwnedConfigs configs{DevCamera::loadLiveConfig(data + QStringLiteral("live/config.json"))};
        Live scorer;
        QCOMPARE(scorer.loadModels(data, configs.list), 0);
        FaceRecognition recognition(nullptr,
                                    QStringLiteral("/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt2.xml"));
        // Detection is on from construction, so the first frame is searched without a timer tick.
        QVERIFY(recognition.isDetecting());
        recognition.processFrame(picture, &scorer);
        const QList<QRect> faces = recognition.faceRects();
        QCOMPARE(faces.size(), 1);
        // Where the face is in the doubled picture, give or take the cascade's steps.
        QVERIFY2(QRect(470, 110, 200, 200).contains(faces[0]), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                              .arg(faces[0].x())
                                                                              .arg(faces[0].y())
                                                                              .arg(faces[0].width())
                                                                              .arg(faces[0].height())));
        // The lower bound rejects a small false hit, such as an eye, that would also lie inside
        // the area above.
        QVERIFY(faces[0].width() >= 100 && faces[0].width() <= 300);

        // While detection is off the faces stay as they were; the next period finds none here.
        const cv::Mat empty(684, 1096, CV_8UC3, cv::Scalar(90, 120, 150));
        // The slot switches detection over and is called by hand, so the test need not wait. The
        // first call turns it off and the old faces remain; the second turns it on again, and the
        // plain frame then clears them.
        recognition.onTimerTimeout();
        recognition.processFrame(empty, &scorer);
        QCOMPARE(recognition.faceRects(), faces);
        recognition.onTimerTimeout();
        recognition.processFrame(empty, &scorer);
        QVERIFY(recognition.faceRects().isEmpty());
    }

    void noCascadeFindsNothing()
    {
        const cv::Mat picture = FaceFixtures::facePicture();
        QTemporaryDir dir;
        const QString data = FaceFixtures::layOut(dir.path(), {{QStringLiteral("live_99")}});
        OwnedConfigs configs{DevCamera::loadLiveConfig(data + QStringLiteral("live/config.json"))};
        Live scorer;
        QCOMPARE(scorer.loadModels(data, configs.list), 0);
        // The scorer is loaded and would accept a face, so an empty result below can be put down
        // to the cascade file that is not there. The path reads back empty, not as the name that
        // was tried.
        FaceRecognition recognition(nullptr, dir.filePath(QStringLiteral("missing.xml")));
        QVERIFY(!recognition.hasCascade());
        QVERIFY(recognition.cascadePath().isEmpty());
        recognition.processFrame(picture, &scorer);
        QVERIFY(recognition.faceRects().isEmpty());
    }

    // A model with org_resize sees the whole frame whatever the box; the others see the crop.
    // The "bright" network calls light pictures live and dark ones not.
    void orgResizeSeesWholeFrame_data()
    {
        QTest::addColumn<bool>("orgResize");
        QTest::addColumn<bool>("live");
        QTest::newRow("crop of the dark box") << false << false;
        QTest::newRow("whole light frame") << true << true;
    }
    void orgResizeSeesWholeFrame()
    {
        QFETCH(bool, orgResize);
        QFETCH(bool, live);
        cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(250, 250, 250));
        // The dark patch covers columns 200 to 439 and rows 140 to 339, about 16 percent of the
        // frame, so the frame as a whole stays light.
        frame(cv::Rect(200, 140, 240, 200)).setTo(cv::Scalar(5, 5, 5));
        QTemporaryDir dir;
        FaceFixtures::ModelEntry bright{QStringLiteral("bright")};
        // Keeps the crop at the size of the box, 141 x 101, well inside the dark patch. A factor
        // of 2.7 would make it 380 wide and bring in light pixels.
        bright.scale = 1.0;
        bright.orgResize = orgResize;
        const QString data = FaceFixtures::layOut(dir.path(), {bright});
        OwnedConfigs configs{DevCamera::loadLiveConfig(data + QStringLiteral("live/config.json"))};
        Live scorer;
        QCOMPARE(scorer.loadModels(data, configs.list), 0);
        LiveFaceBox box = boxOf(250, 190, 390, 290);
        const float score = scorer.detect(frame, box);
        // The two comparisons together demand a clear answer: a middling score such as 0.5 fails
        // in both rows.
        QCOMPARE(score > 0.98f, live);
        QCOMPARE(score < 0.02f, !live);
    }

    // A model whose crop is empty, or whose input size is missing, scores 0 instead of
    // throwing on the camera thread.
    void unusableCropScoresZero_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("width");
        QTest::newRow("no scale") << 0.0 << 8;
        QTest::newRow("negative scale") << -2.0 << 8;
        QTest::newRow("no input size") << 2.7 << 0;
    }
    void unusableCropScoresZero()
    {
        QFETCH(double, scale);
        QFETCH(int, width);
        QTemporaryDir dir;
        FaceFixtures::ModelEntry odd{QStringLiteral("live_99"), width, 8, scale};
        const QString data = FaceFixtures::layOut(dir.path(), {odd, {QStringLiteral("live_99")}});
        OwnedConfigs configs{DevCamera::loadLiveConfig(data + QStringLiteral("live/config.json"))};
        Live scorer;
        QCOMPARE(scorer.loadModels(data, configs.list), 0);
        const cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(128, 128, 128));
        LiveFaceBox box = boxOf(270, 190, 370, 290);
        // The unusable model still counts in the mean: (0 + 0.99) / 2 = 0.495. If it were skipped
        // the score would be 0.99 and the face would pass as live.
        QVERIFY(std::abs(scorer.detect(frame, box) - 0.495f) < 1e-5);
    }

    void cameraIndex_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<int>("index");
        // Position and node number differ on purpose: /dev/video0 stands at position 1 but must
        // give 0, and /dev/video2 stands at position 0 but must give 2.
        const QStringList nodes{"/dev/video2", "/dev/video0"};
        QTest::newRow("by node number") << "/dev/video0" << nodes << 0;
        QTest::newRow("case ignored") << "/DEV/VIDEO2" << nodes << 2;
        QTest::newRow("unknown name takes the first camera") << "/dev/video9" << nodes << 2;
        QTest::newRow("no cameras") << "/dev/video0" << QStringList() << 0;
        // Names without a node number fall back to their position in the list.
        QTest::newRow("other names by position") << "cam-b" << QStringList{"cam-a", "cam-b"} << 1;
    }
    void cameraIndex()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, devices);
        QFETCH(int, index);
        QCOMPARE(DevCamera::cameraIndex(name, devices), index);
    }
};

// Starts a QCoreApplication without a GUI, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestLiveness)
#include "tst_liveness.moc"
