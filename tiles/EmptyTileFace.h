#pragma once

class QWidget;

// The plain face of a tile whose own content is not drawn yet: a faint rounded panel, so that its
// place on the page shows.
void paintEmptyTileFace(QWidget *tile);
