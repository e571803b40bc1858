#pragma once

#include "tiles/BaseItemView.h"

// The recommended-apps tile: the sibling programs and the cloud's pages.
class RecommendApp final : public BaseItemView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecommendApp)
public:
    static constexpr QSize DesignSize{1440, 1020};

    RecommendApp(QWidget *parent, DesktopItemInfo *info);

Q_SIGNALS:
    // A row that needs a signed-in teacher was pressed while nobody is signed in.
    void showLogin();
    // The sibling program of row index is not installed.
    void signalShowNotIntsallDialog(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
};
