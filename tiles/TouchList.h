#pragma once

class QListWidget;

// The lists of the settings windows: no frame, items wrapping left to right in place, scrolled
// per pixel by dragging with the finger or the left button, without scroll bars.
void setUpTouchList(QListWidget *list, int spacing);
