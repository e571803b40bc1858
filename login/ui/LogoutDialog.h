#pragma once

#include "tiles/TileLayout.h"

#include <QDialog>

class QPushButton;

// The small sign-out popup above the desktop's logout button.
class LogoutDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogoutDialog)
public:
    static constexpr QSize DesignSize{176, 87};

    explicit LogoutDialog(QWidget *parent = nullptr);

    // (x, y) is the desktop window's top-left corner; the scales are its design-canvas factors.
    void setScaledPosition(int x, int y, float xScale, float yScale);

Q_SIGNALS:
    // The button was clicked; the popup has hidden itself and stays for the next show.
    void signalOnLogout();
    // A press outside dismissed the popup; the owner deletes it after this returns.
    void signalOnLogoutClose();

private Q_SLOTS:
    void on_btnLogout_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPushButton *btnLogout = nullptr;
    TileLayout::Children scaled;
    float xScale = 1.0f;
    float yScale = 1.0f;
};
