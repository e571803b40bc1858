/*
 * Shows one centred line of welcome words whose font size and corner radius follow the view's
 * width scale. Text, colour and font come from the user's settings record, which is read again on
 * every resize; setWelcomeWords can put in other words in between. Both ways end in updateStyle,
 * which turns the stored design size into screen pixels.
 */
#include "tiles/WelcomeWordView.h"

#include "core/DataBase.h"
#include "core/PublicUtils.h"
#include "core/SettingInfo.h"
#include "tiles/WelcomeFontTables.h"

#include <QGroupBox>
#include <QLabel>
#include <QResizeEvent>

// Only builds and records the widgets; the label stays empty until loadSetting or setWelcomeWords
// runs.
WelcomeWordView::WelcomeWordView(QWidget *parent, DesktopItemInfo *info) : BaseItemView(parent, info)
{
    setupUi();
    scaledWidgets.record(groupBox);
    scaledWidgets.record(gbGroup);
    scaledWidgets.record(lbContent);
}

void WelcomeWordView::setupUi()
{
    setObjectName(QStringLiteral("WelcomeWordView"));
    setWindowTitle(QStringLiteral("Form"));
    resize(DesignSize);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setGeometry(30, 46, 3300, 180);
    groupBox->setStyleSheet(QStringLiteral("background: #99000000;\nborder-radius: 15px;"));
    gbGroup = new QGroupBox(groupBox);
    gbGroup->setObjectName(QStringLiteral("gbGroup"));
    gbGroup->setGeometry(0, 0, 3300, 180);
    gbGroup->setStyleSheet(QStringLiteral("background: #00000000;\nborder-radius: 0px;"));
    lbContent = new QLabel(gbGroup);
    lbContent->setObjectName(QStringLiteral("lbContent"));
    // Centred in the 3300 by 180 group: 138 pixels stay free left and right, 40 above and below.
    lbContent->setGeometry(138, 40, 3024, 100);
    lbContent->setStyleSheet(QStringLiteral("font-size: 72px;\ncolor: #FFFFFF;"));
    lbContent->setAlignment(Qt::AlignCenter);
    // The teacher's own words, shown as they were typed.
    lbContent->setTextFormat(Qt::PlainText);
}

// Values given here last until the next resize, when loadSetting replaces them with the stored
// ones.
void WelcomeWordView::setWelcomeWords(QString text, int fontPx, QString color)
{
    welcomeText = std::move(text);
    welcomeFontPx = fontPx;
    welcomeColor = std::move(color);
    lbContent->setText(welcomeText);
    updateStyle();
}

void WelcomeWordView::updateStyle()
{
    lbContent->setStyleSheet(QStringLiteral("font-size: %1px;                color:%2;")
                                 .arg(TileLayout::scaledPixels(welcomeFontPx, xScale))
                                 .arg(welcomeColor));
}

void WelcomeWordView::loadSetting()
{
    // One record per read, freed here: the view is laid out again at every rescale.
    SettingInfo setting;
    DataBase::getInstance()->selectSetting(PublicUtils::getInstance()->getUserInfo()->getUuid(), &setting);
    welcomeColor = WelcomeFontTables::colorAt(setting.getFontColor());
    welcomeFontPx = WelcomeFontTables::sizeAt(setting.getFontSize());
    welcomeText = setting.getContent();
    lbContent->setText(welcomeText);
    updateStyle();
    // The style sheet sets only size and colour, so family, weight and slant have to come from the
    // label's font. In Qt 5's weight scale 75 is bold and 50 normal.
    QFont font = lbContent->font();
    font.setFamily(setting.getFont());
    font.setWeight(setting.isBold() ? 75 : 50);
    font.setItalic(setting.isItalic());
    font.setUnderline(setting.isUnderline());
    lbContent->setFont(font);
}

QString WelcomeWordView::wordsShown() const
{
    return lbContent->text();
}

// Repeats the calculation of updateStyle, so the two must change together.
int WelcomeWordView::fontPxShown() const
{
    return TileLayout::scaledPixels(welcomeFontPx, xScale);
}

// Returning false lets every watched event go on to its target.
bool WelcomeWordView::eventFilter(QObject *, QEvent *)
{
    return false;
}

void WelcomeWordView::resizeEvent(QResizeEvent *event)
{
    BaseItemView::resizeEvent(event);
    // Comes before the styles below, which read xScale.
    scaledWidgets.apply(size(), DesignSize, xScale, yScale);
    groupBox->setStyleSheet(
        QStringLiteral("background:#99000000;border-radius: %1px;").arg(TileLayout::scaledPixels(15, xScale)));
    updateStyle();
    loadSetting();
}
