/*
 * Shows a grid of recommended applications and acts on a click according to the application table.
 * The constructor first creates the views, then records the widgets for scaling, and finally fills
 * each view from the table. A click carries the table row, which decides between nothing, a portal
 * page and a launch. Missing sign-in leads to a toast, and a failed launch to a signal.
 */
#include "tiles/RecommendApp.h"

#include "core/PortalAddress.h"
#include "core/PublicUtils.h"
#include "core/RecommendAppInfo.h"
#include "core/ui/Toast.h"
#include "tiles/RecommendAppTable.h"
#include "tiles/RecommendItemView.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace
{
// Columns and rows of the nine views, in design pixels.
constexpr int kViewX[3] = {259, 612, 980};
// With three columns and three rows, the table may have at most nine rows, or the lookup in
// setupUi() runs past the end.
constexpr int kViewY[3] = {190, 454, 718};
} // namespace

RecommendApp::RecommendApp(QWidget *parent, DesktopItemInfo *info) : BaseItemView(parent, info)
{
    // Must come first, since the recording below and loadApps() rely on the views it creates.
    setupUi();
    toast = new Toast(this);
    scaledWidgets.record(groupBox);
    scaledWidgets.record(gbGroup);
    scaledWidgets.record(lbTitle);
    for (RecommendItemView *view : qAsConst(views)) {
        scaledWidgets.record(view);
        connect(view, &RecommendItemView::onItemClick, this, &RecommendApp::onItemClick);
    }
    // The entries are made once; a resize only lays the tile out again.
    loadApps();
}

void RecommendApp::setupUi()
{
    setObjectName(QStringLiteral("RecommendApp"));
    setWindowTitle(QStringLiteral("Form"));
    resize(DesignSize);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setGeometry(31, 29, 1378, 962);
    gbGroup = new QGroupBox(groupBox);
    gbGroup->setObjectName(QStringLiteral("gbGroup"));
    gbGroup->setGeometry(0, 0, 1440, 1020);
    gbGroup->setStyleSheet(QStringLiteral("#gbGroup{background:#00000000;border:none;border-radius:0px;}"));
    lbTitle = new QLabel(QStringLiteral("推荐应用"), gbGroup);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    lbTitle->setGeometry(562, 38, 256, 90);
    lbTitle->setAlignment(Qt::AlignCenter);
    for (int i = 0; i < RecommendAppTable::kRowCount; ++i) {
        auto *view = new RecommendItemView(gbGroup);
        view->setObjectName(QStringLiteral("wd%1").arg(i + 1));
        // View 5 goes to column 5 % 3 = 2 and row 5 / 3 = 1, which is (980, 454).
        view->setGeometry(kViewX[i % 3], kViewY[i / 3], RecommendItemView::DesignSize.width(),
                          RecommendItemView::DesignSize.height());
        views.append(view);
    }
}

void RecommendApp::loadApps()
{
    for (int i = 0; i < RecommendAppTable::kRowCount; ++i) {
        // Owned by the tile through its parent, so the entries are freed with it.
        auto *entry = new RecommendAppInfo(this);
        entry->setName(RecommendAppTable::nameOf(i));
        entry->setIcon(QString::fromLatin1(RecommendAppTable::row(i).icon));
        entry->setIndex(i);
        appInfos.append(entry);
        views.at(i)->setAppInfo(entry);
        // Rows from kShownRows on still get a view and an entry, but stay hidden.
        views.at(i)->setVisible(i < RecommendAppTable::kShownRows);
    }
}

void RecommendApp::resizeEvent(QResizeEvent *event)
{
    BaseItemView::resizeEvent(event);
    scaledWidgets.apply(size(), DesignSize, xScale, yScale);
    // The radius is worked out again for every size; the #groupBox selector keeps this style off
    // the child widgets.
    groupBox->setStyleSheet(QStringLiteral("#groupBox{background:#99000000;border:none;border-radius:%1px;}")
                                .arg(TileLayout::scaledPixels(30, xScale)));
    lbTitle->setStyleSheet(QStringLiteral("font-size:%1px;color:#ffffff;background:transparent;")
                               .arg(TileLayout::scaledPixels(64, xScale)));
}

void RecommendApp::askToSignIn()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen the toast is given an empty rectangle.
    toast->showMessage(screen ? screen->geometry() : QRect(), QString::fromUtf8(kPleaseSignIn));
}

void RecommendApp::onItemClick(int index)
{
    const RecommendAppTable::Click click = RecommendAppTable::clickFor(index);
    switch (click.action) {
    case RecommendAppTable::Action::None:
        return;
    case RecommendAppTable::Action::OpenPortalPage:
        openWebPage(RecommendAppTable::pageAddress(index));
        return;
    case RecommendAppTable::Action::LaunchSibling:
        // Sign-in is checked before the launch, and only for rows that ask for it.
        if (click.needsSignIn && !PublicUtils::getInstance()->isLogin()) {
            askToSignIn();
            return;
        }
        // The launch uses the launcher's own row number, while the signal reports the clicked row
        // of the recommendation table.
        if (!PublicUtils::launchSiblingApp(this, click.launcherRow))
            Q_EMIT signalShowNotIntsallDialog(index);
        return;
    }
}

void RecommendApp::openWebPage(const QString &address)
{
    PublicUtils *utils = PublicUtils::getInstance();
    // Portal pages need a sign-in whatever the table says, because the address is opened with the
    // user's token. The token is read only after this check.
    if (!utils->isLogin()) {
        askToSignIn();
        return;
    }
    PortalAddress::openWithToken(address, utils->getUserInfo()->token);
}
