#pragma once

#include "tiles/TileLayout.h"

#include <QRect>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The sign-in tile on the first desktop page while nobody is signed in.
class LoginView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginView)
public:
    static constexpr QSize DesignSize{2400, 1530};

    explicit LoginView(QWidget *parent = nullptr);

    // How far the desktop window stands from its full-size position.
    void setWindowOffset(int dx, int dy);
    QPoint windowOffset() const { return QPoint(m_dx, m_dy); }
    // Where the page's toasts and loading overlay appear, in the parent's coordinates.
    QRect toastArea() const { return m_toastArea; }

    void validateTgt(const QString &tgt);
    void ssoLogout();
    void clearLoginInputs();

Q_SIGNALS:
    void signalLoginSuccess();
    void signalForgetPassword();
    void signalOrganizationLogin();
    void signalOrganizationLoginFailed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    void applyStyles();
    void updateToastArea();

    QGroupBox *groupBox = nullptr;
    QLabel *lbTitle = nullptr;
    QLineEdit *editPhone = nullptr;
    QLineEdit *editPassword = nullptr;
    QPushButton *btnLogin = nullptr;
    QLabel *lbForget = nullptr;
    QLabel *lbMechanism = nullptr;

    TileLayout::Children m_children;
    float xScale = 1.0f;
    float yScale = 1.0f;
    int m_dx = 0;
    int m_dy = 0;
    QRect m_toastArea;
    QString m_tgt;
};
