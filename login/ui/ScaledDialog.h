#pragma once

#include "tiles/TileLayout.h"

#include <QDialog>
#include <QSize>

// The full-screen dialogs of the sign-in page: frameless, application-modal, translucent, laid out
// on a design canvas and rescaled with the primary screen.
class ScaledDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScaledDialog)
public:
    // heightCanvas is the design height the dialog's own height follows (2160 or 2040).
    ScaledDialog(QWidget *parent, int heightCanvas);

    float xScaleFactor() const { return xScale; }
    float yScaleFactor() const { return yScale; }

public Q_SLOTS:
    void resolutionRatioChanged();

protected:
    void record(QWidget *w) { scaled.record(w); }
    // Re-applies the style sheets with the current scales.
    virtual void applyStyles() = 0;
    // Connects the screen's size changes; call once the form is built.
    void followScreen();

    TileLayout::Children scaled;
    int screenWidth = 0;
    int screenHeight = 0;
    float xScale = 1.0f;
    float yScale = 1.0f;

private:
    int m_heightCanvas;
};
