#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QVector>

#include <vector>

// The small networks scripts/make-tiny-models.py writes, with the input picture and the
// output each must give (computed there with numpy).
namespace NnFixtures
{

inline QString dir()
{
    return qEnvironmentVariable("LUMORA_SOURCE_DIR") + QStringLiteral("/tests/fixtures/nn/");
}

inline QString path(const QString &name, const char *suffix)
{
    return dir() + name + QLatin1String(suffix);
}

struct Expected {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels; // rows of B, G, R
    QVector<double> softmax;
};

inline Expected expected(const QString &name)
{
    QFile f(dir() + QStringLiteral("expected.json"));
    Expected e;
    if (!f.open(QIODevice::ReadOnly))
        return e;
    const QJsonObject m = QJsonDocument::fromJson(f.readAll()).object().value(name).toObject();
    e.width = m.value(QStringLiteral("width")).toInt();
    e.height = m.value(QStringLiteral("height")).toInt();
    for (const QJsonValue &v : m.value(QStringLiteral("pixels")).toArray())
        e.pixels.push_back((unsigned char)v.toInt());
    for (const QJsonValue &v : m.value(QStringLiteral("softmax")).toArray())
        e.softmax.append(v.toDouble());
    return e;
}

} // namespace NnFixtures
