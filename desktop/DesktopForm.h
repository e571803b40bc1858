#pragma once

#include <QList>
#include <QRect>

class LoginView;
class MoveView;
class QFrame;
class QLabel;
class QMainWindow;
class QPushButton;
class QWidget;

// The desktop window's form: the central widget and the background frame, the design-canvas
// container the page stack fills, the bottom buttons, the drag handle, the user-name label and
// the login view, each with its rectangle on the 3840 x 2040 design canvas. The widgets are Qt
// children of the window; the window connects them.
struct DesktopForm {
    QWidget *centralwidget = nullptr;
    QFrame *frame = nullptr;
    QWidget *container = nullptr;
    QPushButton *btnPageManager = nullptr;
    QPushButton *btnApps = nullptr;
    QPushButton *btnLogout = nullptr;
    QPushButton *btnSetting = nullptr;
    QPushButton *btnMin = nullptr;
    QPushButton *btnMax = nullptr;
    MoveView *moveView = nullptr;
    QLabel *userNameLabel = nullptr;
    LoginView *loginView = nullptr;
    // The widgets that follow the design canvas, and their design rectangles in the same order.
    QList<QWidget *> scaledWidgets;
    QList<QRect> designRects;

    // The window's size, title and icon, the central widget and the frame.
    void setupUi(QMainWindow *window);
    void buildContainer();
    // The buttons and the label over the pages; shown are those of the signed-out desktop.
    void buildBottomBar();
    // Takes the widgets' present rectangles as their design rectangles.
    void collectScaled(QWidget *pageStack);
    void rescale(float xScale, float yScale);
    // The buttons and the label of a signed-in teacher.
    void showSignedIn(bool signedIn);
};
