/*
 * Builds the desktop window's widgets at fixed design coordinates and later resizes them from
 * those coordinates. setupUi comes first because the other builders parent their widgets to
 * centralwidget, and the container precedes the bottom bar because later siblings are stacked on
 * top. collectScaled records the rectangles once everything it lists exists, including loginView,
 * which is set from outside. After that, rescale can run for any new scale.
 */
#include "desktop/DesktopForm.h"

#include "core/DesignCanvas.h"
#include "desktop/DesktopPages.h"
#include "desktop/MoveView.h"
#include "login/ui/LoginView.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

namespace
{

// Centred under btnLogout: both have their middle at x = 100 (52 + 48 and 50 + 50).
const QRect kUserNameRect(52, 1994, 96, 34);

QPushButton *addBottomButton(QWidget *parent, const QString &name, const QString &picture, const QPoint &pos,
                             bool shown)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setGeometry(QRect(pos, QSize(100, 100)));
    button->setFocusPolicy(Qt::NoFocus);
    // Both %1 take the same picture name. border-image stretches the picture to the button, so it
    // follows a rescale.
    button->setStyleSheet(
        QStringLiteral("QPushButton{border-image: url(:/res/image/%1_normal.png);}"
                       "QPushButton:pressed, QPushButton:hover{border-image: url(:/res/image/%1_press.png);}")
            .arg(picture));
    button->setVisible(shown);
    return button;
}

} // namespace

void DesktopForm::setupUi(QMainWindow *window)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("DesktopWindow"));
    window->resize(DesktopPages::kDesignWidth, DesktopPages::kDesignHeight);
    window->setMaximumSize(DesktopPages::kDesignWidth, DesktopPages::kDesignHeight);
    window->setFocusPolicy(Qt::StrongFocus);
    window->setWindowIcon(QIcon(QStringLiteral(":/res/icon/app.png")));
    window->setStyleSheet(QString());
    centralwidget = new QWidget(window);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    frame = new QFrame(centralwidget);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setGeometry(0, 0, DesktopPages::kDesignWidth, DesktopPages::kDesignHeight);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    window->setCentralWidget(centralwidget);
}

void DesktopForm::buildContainer()
{
    container = new QWidget(centralwidget);
    container->setObjectName(QStringLiteral("container"));
    container->setGeometry(0, 0, DesktopPages::kDesignWidth, DesktopPages::kDesignHeight);
}

void DesktopForm::buildBottomBar()
{
    // Buttons stand 130 apart, 100 wide with a gap of 30. The right group ends at 3790 and the
    // left one starts at 50, which leaves 50 at either edge.
    btnSetting =
        addBottomButton(centralwidget, QStringLiteral("btnSetting"), QStringLiteral("btn_setting"), {3430, 1890}, true);
    btnMin = addBottomButton(centralwidget, QStringLiteral("btnMin"), QStringLiteral("btn_min"), {3560, 1890}, true);
    btnMax = addBottomButton(centralwidget, QStringLiteral("btnMax"), QStringLiteral("btn_max"), {3690, 1890}, true);
    btnLogout =
        addBottomButton(centralwidget, QStringLiteral("btnLogout"), QStringLiteral("btn_logout"), {50, 1890}, false);
    userNameLabel = new QLabel(centralwidget);
    userNameLabel->setObjectName(QStringLiteral("userNameLabel"));
    userNameLabel->setGeometry(kUserNameRect);
    userNameLabel->setAlignment(Qt::AlignCenter);
    userNameLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    userNameLabel->setTextFormat(Qt::PlainText);
    userNameLabel->hide();
    btnApps = addBottomButton(centralwidget, QStringLiteral("btnApps"), QStringLiteral("btn_apps"), {180, 1890}, false);
    btnPageManager = addBottomButton(centralwidget, QStringLiteral("btnPageManager"), QStringLiteral("btn_pages"),
                                     {310, 1890}, false);
    moveView = new MoveView(centralwidget);
    moveView->setGeometry(440, 1890, 100, 100);
    moveView->hide();
}

void DesktopForm::collectScaled(QWidget *pageStack)
{
    // Each entry is dereferenced below, so none may be null. A second call after a rescale would
    // take the scaled rectangles as the design.
    scaledWidgets = {frame,    container,     pageStack,  btnLogout, btnApps, btnPageManager,
                     moveView, userNameLabel, btnSetting, btnMin,    btnMax,  loginView};
    designRects.clear();
    for (QWidget *w : qAsConst(scaledWidgets))
        designRects.append(w->geometry());
}

void DesktopForm::rescale(float xScale, float yScale)
{
    // Scaling starts from the design rectangle each time, so rounding does not add up over many
    // resizes. Before collectScaled the list is empty and nothing happens.
    for (int i = 0; i < scaledWidgets.size(); ++i)
        scaledWidgets.at(i)->setGeometry(
            DesignCanvas::scaledRect(designRects.at(i), DesignCanvas::Ratios{xScale, yScale}));
}

void DesktopForm::showSignedIn(bool signedIn)
{
    // These are the widgets buildBottomBar leaves hidden, apart from moveView, which is not
    // switched here.
    btnLogout->setVisible(signedIn);
    btnApps->setVisible(signedIn);
    btnPageManager->setVisible(signedIn);
    userNameLabel->setVisible(signedIn);
}
