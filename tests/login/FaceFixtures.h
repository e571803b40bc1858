#pragma once

#include "support/NnFixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <opencv2/core/mat.hpp>
#include <opencv2/imgproc.hpp>

// Pictures and a model folder laid out as the program expects under "FaceDetection/data/".
namespace FaceFixtures
{

// A football player's portrait from OpenCV's own sample data (Debian's opencv-doc). Doubled, the
// face is about 140 pixels wide, inside the sizes the face step looks for.
inline QString facePicturePath()
{
    return QStringLiteral("/usr/share/doc/opencv-doc/examples/data/messi5.jpg");
}

inline cv::Mat toBgr(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    cv::Mat wrapped(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar *>(rgb.constBits()),
                    size_t(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(wrapped, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

inline cv::Mat facePicture()
{
    QImage image(facePicturePath());
    if (image.isNull())
        return cv::Mat();
    return toBgr(image.scaled(image.width() * 2, image.height() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

struct ModelEntry {
    QString name;
    int width = 8;
    int height = 8;
    double scale = 2.7;
    bool orgResize = false;
};

inline QJsonObject toJson(const ModelEntry &m)
{
    return QJsonObject{{QStringLiteral("name"), m.name},           {QStringLiteral("width"), m.width},
                       {QStringLiteral("height"), m.height},       {QStringLiteral("scale"), m.scale},
                       {QStringLiteral("shift_x"), 0.0},           {QStringLiteral("shift_y"), 0.0},
                       {QStringLiteral("org_resize"), m.orgResize}};
}

// Writes root/live/config.json naming the models and copies the generated networks beside it.
// Returns the data folder with its trailing slash.
inline QString layOut(const QString &root, const QList<ModelEntry> &models)
{
    QDir(root).mkpath(QStringLiteral("live"));
    QJsonArray list;
    for (const ModelEntry &m : models) {
        list.append(toJson(m));
        for (const char *suffix : {".param", ".bin"}) {
            const QString to = root + QStringLiteral("/live/") + m.name + QLatin1String(suffix);
            QFile::remove(to);
            QFile::copy(NnFixtures::path(m.name, suffix), to);
        }
    }
    QFile f(root + QStringLiteral("/live/config.json"));
    if (f.open(QIODevice::WriteOnly))
        f.write(QJsonDocument(list).toJson());
    return root + QLatin1Char('/');
}

} // namespace FaceFixtures
