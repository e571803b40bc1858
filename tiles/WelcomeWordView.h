#pragma once

#include "tiles/BaseItemView.h"
#include "tiles/TileLayout.h"

class QGroupBox;
class QLabel;

// The welcome-words band across a page: one line in the teacher's chosen text, font, size,
// colour, bold, italic and underline, read from the stored appearance settings.
class WelcomeWordView final : public BaseItemView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WelcomeWordView)
public:
    static constexpr QSize DesignSize{3360, 255};

    WelcomeWordView(QWidget *parent, DesktopItemInfo *info);

    QLabel *getContentLabel() const { return lbContent; }
    void setWelcomeWords(QString text, int fontPx, QString color);
    void updateStyle();
    void loadSetting();

    QString wordsShown() const;
    int fontPxShown() const;
    QString colorShown() const { return welcomeColor; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();

    QGroupBox *groupBox = nullptr;
    QGroupBox *gbGroup = nullptr;
    QLabel *lbContent = nullptr;
    TileLayout::Children scaledWidgets;
    float xScale = 1.0f;
    float yScale = 1.0f;
    QString welcomeText;
    int welcomeFontPx = 72;
    QString welcomeColor = QStringLiteral("#ffffff");
};
