#pragma once

#include "tiles/BaseItemView.h"

// The welcome-words band across a page.
class WelcomeWordView final : public BaseItemView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WelcomeWordView)
public:
    static constexpr QSize DesignSize{3360, 255};

    WelcomeWordView(QWidget *parent, DesktopItemInfo *info);

protected:
    void paintEvent(QPaintEvent *event) override;
};
