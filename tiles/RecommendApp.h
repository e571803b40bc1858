#pragma once

#include "tiles/BaseItemView.h"
#include "tiles/TileLayout.h"

#include <QList>

class QGroupBox;
class QLabel;
class RecommendAppInfo;
class RecommendItemView;
class Toast;

// The recommended-apps tile: six of the maker's applications on a dark translucent panel. A click
// starts a sibling program installed on the PC, or opens a page of the cloud's portal with the
// signed-in teacher's token; a sibling that does not start is reported for the not-installed hint.
class RecommendApp final : public BaseItemView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecommendApp)
public:
    static constexpr QSize DesignSize{1440, 1020};
    static constexpr const char *kPleaseSignIn = "请先登录禾朗学堂";

    RecommendApp(QWidget *parent, DesktopItemInfo *info);

    // wd1 to wd9, in table order.
    const QList<RecommendItemView *> &itemViews() const { return views; }
    const QList<RecommendAppInfo *> &entries() const { return appInfos; }
    QLabel *titleLabel() const { return lbTitle; }
    Toast *tileToast() const { return toast; }

Q_SIGNALS:
    // Declared for the desktop's login page; the tile itself never asks for it.
    void showLogin();
    // The sibling program of table row index did not start.
    void signalShowNotIntsallDialog(int index);

public Q_SLOTS:
    void onItemClick(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    void loadApps();
    void openWebPage(const QString &address);
    void askToSignIn();

    QGroupBox *groupBox = nullptr;
    QGroupBox *gbGroup = nullptr;
    QLabel *lbTitle = nullptr;
    QList<RecommendItemView *> views;
    TileLayout::Children scaledWidgets;
    float xScale = 1.0f;
    float yScale = 1.0f;
    QList<RecommendAppInfo *> appInfos;
    Toast *toast = nullptr;
};
