#pragma once

#include "tiles/BaseItemView.h"
#include "tiles/TileLayout.h"

#include <functional>

class QGroupBox;
class QLabel;

// The famous-quotes tile: one quotation, changed for a random one every two hours and whenever
// the teacher swipes across it.
class FamousQuotesWidget final : public BaseItemView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FamousQuotesWidget)
public:
    static constexpr QSize DesignSize{960, 510};
    // "Desktop"/"quoteIntervalMs" shortens it.
    static constexpr int kQuoteIntervalMs = 7200000;
    // A release further than this from its press, across, is a swipe.
    static constexpr int kSwipePx = 10;
    static constexpr int kDefaultQuoteRow = 0;

    FamousQuotesWidget(QWidget *parent, DesktopItemInfo *info);

    void showRandomQuote();
    QString quoteShown() const;
    QLabel *quoteLabel() const { return textEdit; }
    int quoteTimer() const { return quoteTimerId; }

    // Picks a row below n; PublicUtils::getRandom unless tests set one (empty: back to it).
    using RowPicker = std::function<int(int n)>;
    static void setRowPicker(const RowPicker &picker);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();

    QGroupBox *gbBackground = nullptr;
    QGroupBox *gbGroup = nullptr;
    QLabel *textEdit = nullptr;
    TileLayout::Children scaledWidgets;
    float xScale = 1.0f;
    float yScale = 1.0f;
    int quoteTimerId = 0;
    int swipePressX = 0;
};
