#pragma once

// A face candidate handed to the liveness scorer, in frame pixels; the scorer writes its score
// into confidence.
struct LiveFaceBox {
    float confidence = 0.0f;
    float x1 = 0.0f; // left
    float y1 = 0.0f; // top
    float x2 = 0.0f; // right: x + width of the found rectangle
    float y2 = 0.0f; // bottom: y + height
};
