/*
 * Lays a dialog out on a design canvas and stretches it to the primary screen. A derived class
 * creates and records its widgets first and then calls followScreen, which runs the layout once
 * and connects it to the screen's geometry changes. Each run ends in applyStyles, so the style
 * sheets see the new scales.
 */
#include "login/ui/ScaledDialog.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

namespace
{
constexpr int kDesignWidth = 3840;
constexpr int kScaleHeight = 2040;
} // namespace

ScaledDialog::ScaledDialog(QWidget *parent, int heightCanvas) : QDialog(parent), m_heightCanvas(heightCanvas)
{
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::NoDropShadowWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_TranslucentBackground);
    setContentsMargins(0, 0, 0, 0);
}

void ScaledDialog::followScreen()
{
    // Buttons and frames take no focus; text fields must, or nothing can be typed into them.
    for (QWidget *w : scaled.widgets()) {
        if (!qobject_cast<QLineEdit *>(w))
            w->setFocusPolicy(Qt::NoFocus);
    }
    if (QScreen *screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::geometryChanged, this, &ScaledDialog::resolutionRatioChanged);
    resolutionRatioChanged();
}

void ScaledDialog::resolutionRatioChanged()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->geometry().size() : QSize(kDesignWidth, kScaleHeight);
    screenWidth = size.width();
    screenHeight = size.height();
    xScale = float(screenWidth) / kDesignWidth;
    yScale = float(screenHeight) / kScaleHeight;
    const int w = int(xScale * kDesignWidth);
    // yScale rests on 2040, whatever the canvas height. On a 1920 x 1080 screen it is about 0.529,
    // so a 2160 canvas becomes 1143 pixels high and is moved to y = -31, hanging over the top and
    // bottom about equally.
    const int h = int(yScale * m_heightCanvas);
    setFixedSize(w, h);
    move((screenWidth - w) / 2, (screenHeight - h) / 2);
    for (int i = 0; i < scaled.widgets().size(); ++i) {
        // Scaling starts from the recorded design rectangle and not from the current geometry, so
        // rounding does not add up over several changes.
        const QRect &r = scaled.rects().at(i);
        scaled.widgets().at(i)->setGeometry(int(r.x() * xScale), int(r.y() * yScale), int(r.width() * xScale),
                                            int(r.height() * yScale));
    }
    applyStyles();
}
