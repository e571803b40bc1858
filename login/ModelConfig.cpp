/*
 * Turns the JSON text of the model list into heap-allocated ModelConfig objects, reading each
 * field by its key.
 */
#include "login/ModelConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

std::vector<ModelConfig *> ModelConfig::listFromJson(const QByteArray &json)
{
    std::vector<ModelConfig *> configs;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return configs;
    for (const QJsonValue &value : doc.array()) {
        // An element that is not an object reads as an empty one and still adds a config, with
        // zero fields.
        const QJsonObject o = value.toObject();
        auto *c = new ModelConfig;
        c->scale = float(o.value(QLatin1String("scale")).toDouble());
        c->shift_x = float(o.value(QLatin1String("shift_x")).toDouble());
        c->shift_y = float(o.value(QLatin1String("shift_y")).toDouble());
        // toInt() gives 0 for a number with a fraction, so 80.5 would read as 0.
        c->height = o.value(QLatin1String("height")).toInt();
        c->width = o.value(QLatin1String("width")).toInt();
        c->name = o.value(QLatin1String("name")).toString().toLocal8Bit();
        c->org_resize = o.value(QLatin1String("org_resize")).toBool();
        configs.push_back(c);
    }
    return configs;
}
