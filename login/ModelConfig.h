#pragma once

#include <QByteArray>

#include <vector>

// One liveness model of "live/config.json": how its input is cut from the frame and which files
// hold it. A key missing from the file reads as 0, false or empty.
struct ModelConfig {
    float scale = 0.0f;   // the crop is at most this much larger than the face box
    float shift_x = 0.0f; // crop shift, as a fraction of the box width
    float shift_y = 0.0f; // and of its height
    int height = 0;       // model input size in pixels
    int width = 0;
    QByteArray name;         // file stem under "live/"
    bool org_resize = false; // the whole frame is resized instead of a crop

    // The configs of a JSON array of model objects, in file order; none for anything else.
    // The caller owns the objects.
    static std::vector<ModelConfig *> listFromJson(const QByteArray &json);
};
