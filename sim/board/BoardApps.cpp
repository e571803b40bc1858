/*
 * Keeps the app list as a JSON array of records and draws icons for apps that have none. The
 * constructor fills the array from built-in entries or a file; install and uninstall then change
 * it in memory only, and the file is never written back. Icons depend on the package name alone,
 * so the same package looks the same in every run.
 */
#include "sim/board/BoardApps.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>

namespace
{

QJsonObject app(const QString &name, const QString &package, const QString &icon)
{
    return QJsonObject{
        {QStringLiteral("appname"), name}, {QStringLiteral("packagename"), package}, {QStringLiteral("appicon"), icon}};
}

} // namespace

BoardApps::BoardApps(const QString &file)
{
    if (file.isEmpty()) {
        const QString paint = QStringLiteral("com.example.paint");
        const QString files = QStringLiteral("com.example.files");
        m_apps = QJsonArray{app(QStringLiteral("画板"), paint, drawnIcon(paint)),
                            app(QStringLiteral("文件浏览"), files, drawnIcon(files))};
        return;
    }
    QFile f(file);
    // A file that can't be opened leaves the list empty; the built-in apps appear only when no
    // file name was given.
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QJsonArray read = QJsonDocument::fromJson(f.readAll()).array();
    for (const QJsonValue &v : read) {
        QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("appicon")).toString().isEmpty())
            o.insert(QStringLiteral("appicon"), drawnIcon(o.value(QStringLiteral("packagename")).toString()));
        m_apps.append(o);
    }
}

QJsonObject BoardApps::install(const QString &packageName, const QString &appName)
{
    const QJsonObject o = app(appName, packageName, drawnIcon(packageName));
    // Installing a package twice leaves two records, and one uninstall then removes just the
    // earlier one.
    m_apps.append(o);
    return o;
}

bool BoardApps::uninstall(const QString &packageName)
{
    for (int i = 0; i < m_apps.size(); ++i) {
        if (m_apps.at(i).toObject().value(QStringLiteral("packagename")).toString() == packageName) {
            m_apps.removeAt(i);
            return true;
        }
    }
    return false;
}

QString BoardApps::drawnIcon(const QString &packageName)
{
    const QByteArray digest = QCryptographicHash::hash(packageName.toUtf8(), QCryptographicHash::Md5);
    // The first two digest bytes form a number from 0 to 65535, reduced to a hue from 0 to 359:
    // bytes 0x12 and 0x34 give 4660, hence hue 340. The quint8 casts keep bytes above 127 from
    // turning negative.
    const int hue = (quint8(digest.at(0)) << 8 | quint8(digest.at(1))) % 360;
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromHsv(hue, 150, 225));
        p.drawRoundedRect(QRectF(4, 4, 88, 88), 20, 20);
        p.setBrush(QColor(255, 255, 255, 220));
        p.drawEllipse(QRectF(28, 28, 40, 40));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}
