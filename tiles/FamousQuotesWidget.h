#pragma once

#include "tiles/BaseItemView.h"

// The famous-quotes tile.
class FamousQuotesWidget final : public BaseItemView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FamousQuotesWidget)
public:
    static constexpr QSize DesignSize{960, 510};

    FamousQuotesWidget(QWidget *parent, DesktopItemInfo *info);

protected:
    void paintEvent(QPaintEvent *event) override;
};
