#pragma once

#include <QDialog>

class QPushButton;

// The small sign-out popup above the logout button.
class LogoutDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogoutDialog)
public:
    static constexpr QSize DesignSize{176, 87};

    explicit LogoutDialog(QWidget *parent = nullptr);

    // (x, y) is the desktop window's top-left corner.
    void setScaledPosition(int x, int y, float xScale, float yScale);

Q_SIGNALS:
    void signalOnLogout();
    void signalOnLogoutClose();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPushButton *btnLogout = nullptr;
};
