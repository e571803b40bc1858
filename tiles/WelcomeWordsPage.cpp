/*
 * Builds the form for editing a short welcome text and its look, and keeps the widgets, the
 * SettingInfo record and the outgoing signals in step. loadSetting copies the record into the
 * widgets and the cached size, colour and style values; the click and text handlers then work the
 * other way, from widget to record to signal. Text size and colour reach the editor through a
 * style sheet, while family, weight, italic and underline go through its QFont. After loadSetting,
 * updateEditStyle or updateStyles has to run before the loaded size and colour show.
 */
#include "tiles/WelcomeWordsPage.h"

#include "core/PublicUtils.h"
#include "core/SettingInfo.h"
#include "core/ui/CanvasScaler.h"
#include "tiles/ListItemColor.h"
#include "tiles/ListItemFont.h"
#include "tiles/TouchList.h"
#include "tiles/WelcomeFontTables.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextEdit>

namespace
{

// A function-local static is built on first use, so a source can be set before a page exists. It
// is shared by all instances.
WelcomeWordsPage::FontFamilySource &fontFamilySource()
{
    static WelcomeWordsPage::FontFamilySource source;
    return source;
}

// The position in this array is the size index kept in the record, so reordering the names would
// change what stored settings mean. The bytes are UTF-8 and are read with fromUtf8.
const char *const kSizeNames[WelcomeFontTables::kSizeCount] = {"小", "中", "大"};

// %1 is the widget's object name. The id selector keeps the border and background from spreading
// to child widgets.
const QString kPopupListStyle =
    QStringLiteral("#%1{background:#FFFFFF;border-radius:6px;border:1px solid #CCCCCC;}");
const QString kDropBoxStyle =
    QStringLiteral("#%1{background:#FFFFFF;border-radius:6px;border:1px solid #CCCCCC;}");

} // namespace

void WelcomeWordsPage::setFontFamilySource(FontFamilySource source)
{
    // An empty function is accepted here; on_btnTextArrow_clicked tests for it and then asks
    // PublicUtils instead.
    fontFamilySource() = std::move(source);
}

QStringList WelcomeWordsPage::listedFamilies(QStringList families)
{
    // removeOne drops only the first exact match, and a name that is absent changes nothing. The
    // list came by value, so the caller's copy stays whole.
    for (const char *name : {"System", "Terminal", "Fixedsys"})
        families.removeOne(QLatin1String(name));
    return families;
}

QString WelcomeWordsPage::limitedText(const QString &text)
{
    if (text.size() <= kMaxLength)
        return text;
    // Reading at(cut) is in range because the text is longer than kMaxLength here. With the limit
    // at 20, a pair in units 19 and 20 moves the cut to 19, so the result has 19 units; otherwise
    // it has 20.
    int cut = kMaxLength;
    // A character outside the basic plane takes two units; it goes whole or not at all.
    if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        --cut;
    return text.left(cut);
}

// The canvas and the record are kept as plain pointers and not owned, so both must outlive this
// object. The widgets belong to page and backdrop through Qt's parent links, not to this object.
// No setting is read yet; loadSetting does that.
WelcomeWordsPage::WelcomeWordsPage(QWidget *page, QGroupBox *backdrop, SettingInfo *settingInfo,
                                   const CanvasScaler *canvas, QObject *parent)
    : QObject(parent), m_canvas(canvas), m_settingInfo(settingInfo)
{
    buildForm(page, backdrop);
}

void WelcomeWordsPage::buildForm(QWidget *page, QGroupBox *backdrop)
{
    gbWelcome = new QGroupBox(page);
    gbWelcome->setObjectName(QStringLiteral("gbWelcome"));
    // The geometries in this method are design-canvas units; scaledWidgets hands out the same
    // widgets for fitting to the real window.
    gbWelcome->setGeometry(30, 26, 1192, 300);
    editWeicome = new QTextEdit(gbWelcome);
    editWeicome->setObjectName(QStringLiteral("editWeicome"));
    editWeicome->setGeometry(30, 30, 1090, 230);
    editWeicome->setPlaceholderText(QStringLiteral("请编辑欢迎语内容"));
    editWeicome->setFrameShape(QFrame::NoFrame);
    // Pasted text loses its formatting, so the editor's own font and style sheet decide how
    // everything looks.
    editWeicome->setAcceptRichText(false);
    editWeicome->setContextMenuPolicy(Qt::NoContextMenu);

    // The name serves twice, as object name and as the selector in the style sheet, so the two
    // can't drift apart.
    const auto dropBox = [page](const QString &name, const QRect &rect) {
        auto *box = new QGroupBox(page);
        box->setObjectName(name);
        box->setGeometry(rect);
        box->setStyleSheet(kDropBoxStyle.arg(name));
        return box;
    };
    const auto arrow = [](QWidget *parent, const QString &name, const QRect &rect) {
        auto *b = new QPushButton(parent);
        b->setObjectName(name);
        b->setGeometry(rect);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            QStringLiteral("#%1{image: url(:/res/image/btn_drop_down.png);border:none;background:transparent;}")
                .arg(name));
        return b;
    };
    gbTextStyle = dropBox(QStringLiteral("gbTextStyle"), {30, 350, 360, 50});
    lbTypeface = new QLabel(QStringLiteral("黑体"), gbTextStyle);
    lbTypeface->setObjectName(QStringLiteral("lbTypeface"));
    lbTypeface->setGeometry(10, 8, 300, 34);
    lbTypeface->setCursor(Qt::PointingHandCursor);
    btnTextArrow = arrow(gbTextStyle, QStringLiteral("btnTextArrow"), {315, 16, 40, 20});
    gbTextSize = dropBox(QStringLiteral("gbTextSize"), {410, 350, 180, 50});
    lbTextSize = new QLabel(gbTextSize);
    lbTextSize->setObjectName(QStringLiteral("lbTextSize"));
    lbTextSize->setGeometry(10, 8, 120, 34);
    lbTextSize->setCursor(Qt::PointingHandCursor);
    btnSizeArrow = arrow(gbTextSize, QStringLiteral("btnSizeArrow"), {138, 16, 40, 20});

    const auto toolButton = [page](const QString &name, int x) {
        auto *b = new QPushButton(page);
        b->setObjectName(name);
        b->setGeometry(x, 352, 48, 48);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    btnColor = toolButton(QStringLiteral("btnColor"), 620);
    btnColor->setStyleSheet(
        QStringLiteral("#btnColor{image: url(:/res/image/btn_font_color.png);border:none;background:transparent;}"
                       "#btnColor:pressed,#btnColor:hover{image: url(:/res/image/btn_font_color_select.png);}"));
    // These three get no picture here, because theirs depends on the style flags; styleButton sets
    // it when loadSetting runs.
    btnBold = toolButton(QStringLiteral("btnBold"), 688);
    btnLtalics = toolButton(QStringLiteral("btnLtalics"), 756);
    btnUnderline = toolButton(QStringLiteral("btnUnderline"), 824);

    // The lists are children of the page rather than of the drop boxes, which are 50 high and
    // would clip them. Each starts at its box's x, and 20 below its bottom edge: 350 + 50 + 20 =
    // 420.
    listTypeFace = addPopupList(page, QStringLiteral("listTypeFace"), {30, 420, 360, 280});
    listTextSize = addPopupList(page, QStringLiteral("listTextSize"), {410, 420, kSizeListWidth, 160});

    // The colour popup hangs on the backdrop, so its position is relative to that and it isn't
    // confined to the page's area.
    gbColor = new QGroupBox(backdrop);
    gbColor->setObjectName(QStringLiteral("gbColor"));
    gbColor->setGeometry(2055, 1068, 514, 614);
    gbColor->setStyleSheet(QStringLiteral("#gbColor{background:#FFFFFF;border-radius:10px;border:1px solid #CCCCCC;}"));
    gbColor->hide();
    listColor = new QListWidget(gbColor);
    listColor->setObjectName(QStringLiteral("listColor"));
    listColor->setGeometry(47, 47, 420, 500);
    setUpTouchList(listColor, 8);
    listColor->setAttribute(Qt::WA_TranslucentBackground);
    listColor->setStyleSheet(QStringLiteral("#listColor{background:transparent;border:none;}"));
}

QListWidget *WelcomeWordsPage::addPopupList(QWidget *parent, const QString &name, const QRect &rect)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->setGeometry(rect);
    setUpTouchList(list, 3);
    list->setStyleSheet(kPopupListStyle.arg(name));
    list->hide();
    return list;
}

QList<QWidget *> WelcomeWordsPage::scaledWidgets() const
{
    // A widget added in buildForm must be added here too, or the caller that scales this list will
    // miss it.
    return {gbWelcome, editWeicome, gbTextStyle, lbTypeface, btnTextArrow, gbTextSize, lbTextSize,  btnSizeArrow,
            btnColor,  btnBold,     btnLtalics,  btnUnderline, listTypeFace, listTextSize, gbColor,  listColor};
}

QSize WelcomeWordsPage::rowSize(int width, int height) const
{
    // Width and height go through separate ratios, so a row may change its proportions when the
    // window does.
    return QSize(m_canvas->sx(width), m_canvas->sy(height));
}

void WelcomeWordsPage::loadSetting()
{
    // The flags are only OR-ed in below, so without this reset a style from an earlier load would
    // stay on.
    m_styleFlags = 0;
    // setPlainText makes the editor emit textChanged, so a slot that hands over to
    // on_editWeicome_textChanged also runs during a load.
    editWeicome->setPlainText(m_settingInfo->getContent());
    editWeicome->moveCursor(QTextCursor::End);
    QFont font = editWeicome->font();
    font.setFamily(m_settingInfo->getFont());
    // 75 stands for bold and 50 for not bold, the same pair that toggleStyle uses.
    font.setWeight(m_settingInfo->isBold() ? 75 : 50);
    font.setItalic(m_settingInfo->isItalic());
    font.setUnderline(m_settingInfo->isUnderline());
    editWeicome->setFont(font);
    QFont labelFont = lbTypeface->font();
    labelFont.setFamily(m_settingInfo->getFont());
    lbTypeface->setFont(labelFont);
    lbTypeface->setText(m_settingInfo->getFont());
    m_fontSizeIndex = m_settingInfo->getFontSize();
    // The stored index is checked before it is used on kSizeNames. An index outside the range
    // leaves the label empty, but m_fontSizeIndex still keeps the stored value.
    const bool knownSize = m_fontSizeIndex >= 0 && m_fontSizeIndex < WelcomeFontTables::kSizeCount;
    lbTextSize->setText(knownSize ? QString::fromUtf8(kSizeNames[m_fontSizeIndex]) : QString());
    m_fontColorIndex = m_settingInfo->getFontColor();
    if (m_settingInfo->isBold())
        m_styleFlags |= Bold;
    if (m_settingInfo->isItalic())
        m_styleFlags |= Italic;
    if (m_settingInfo->isUnderline())
        m_styleFlags |= Underline;
    // All three buttons are drawn, including those that are off, since the plain picture comes
    // from here as well.
    for (const StyleButton &b : {StyleButton{btnBold, Bold, "btn_bold"}, StyleButton{btnLtalics, Italic, "btn_ltalics"},
                                 StyleButton{btnUnderline, Underline, "btn_underline"}})
        styleButton(b);
}

void WelcomeWordsPage::styleButton(const StyleButton &b)
{
    // The picture follows m_styleFlags, so the flag must be changed before this call. For
    // "btn_bold" the result is btn_bold_select.png when on and btn_bold.png when off.
    const bool on = m_styleFlags & b.flag;
    b.button->setStyleSheet(QStringLiteral("#%1{image: url(:/res/image/%2%3.png);border:none;background:transparent;}")
                                .arg(b.button->objectName(), QLatin1String(b.image),
                                     on ? QStringLiteral("_select") : QString()));
}

void WelcomeWordsPage::updateEditStyle()
{
    // Index 0 is white on the desktop; on the white page it is drawn dark.
    const bool white = m_fontColorIndex <= 0 || m_fontColorIndex >= WelcomeFontTables::kColorCount;
    // Only the drawing changes: m_fontColorIndex and the record keep their value. Index 0, a
    // negative index and one at or past kColorCount all give #333333.
    const QString colour = white ? QStringLiteral("#333333") : WelcomeFontTables::colorAt(m_fontColorIndex);
    // The first arg fills %1 with the scaled pixel size; the second call fills %2 and %3 together.
    editWeicome->setStyleSheet(QStringLiteral("font-size: %1px;                color: %2;                background: "
                                              "%3;                border:none;                border-radius: 0px;")
                                   .arg(m_canvas->sx(WelcomeFontTables::sizeAt(m_fontSizeIndex)))
                                   .arg(colour, QStringLiteral("#00000000")));
}

void WelcomeWordsPage::updateStyles()
{
    const QString label = QStringLiteral("font-size:%1px;color:#333333;background:#00000000;border:none;"
                                         "border-radius:0px;");
    lbTypeface->setStyleSheet(label.arg(m_canvas->sx(24)));
    lbTextSize->setStyleSheet(label.arg(m_canvas->sx(24)));
    gbWelcome->setStyleSheet(QStringLiteral("#gbWelcome{background:#FFFFFF;border-radius:%1px;border:1px solid "
                                            "#999999;}")
                                 .arg(m_canvas->sx(10)));
    // Rows made before a rescale take the new size.
    for (QListWidget *list : {listTypeFace, listTextSize})
        for (int i = 0; i < list->count(); ++i) {
            // Item and row widget are both resized: the hint sets the space in the list, the
            // widget's own size what is drawn and pressed in it.
            list->item(i)->setSizeHint(textRowSize(list));
            if (QWidget *row = list->itemWidget(list->item(i)))
                row->resize(list->item(i)->sizeHint());
        }
    for (int i = 0; i < listColor->count(); ++i) {
        listColor->item(i)->setSizeHint(rowSize(ListItemColor::DesignSize.width(), ListItemColor::DesignSize.height()));
        if (QWidget *swatch = listColor->itemWidget(listColor->item(i)))
            swatch->resize(listColor->item(i)->sizeHint());
    }
    updateEditStyle();
}

void WelcomeWordsPage::hidePopups()
{
    listTypeFace->hide();
    listTextSize->hide();
    // Focus goes back to the editor only if the colour popup was really open, so a press elsewhere
    // doesn't pull focus there each time.
    if (gbColor->isVisible()) {
        gbColor->hide();
        editWeicome->setFocus();
    }
}

// True tells the caller that the press was used up. The labels share the arrow buttons' handlers,
// so a second press closes the list again.
bool WelcomeWordsPage::filterPress(QObject *watched)
{
    if (watched == lbTypeface) {
        on_btnTextArrow_clicked();
        return true;
    }
    if (watched == lbTextSize) {
        on_btnSizeArrow_clicked();
        return true;
    }
    return false;
}

void WelcomeWordsPage::on_editWeicome_textChanged()
{
    QString text = editWeicome->toPlainText();
    if (text.size() > kMaxLength) {
        // A long paste is cut back once, from the end, and reported once.
        const QString kept = limitedText(text);
        // Removing the tail would emit textChanged and enter this slot again. The blocker lasts to
        // the end of this block, so the record and the signal below see the shortened text once.
        const QSignalBlocker block(editWeicome);
        QTextCursor cursor = editWeicome->textCursor();
        cursor.clearSelection();
        // For 25 units with no pair at the limit, positions 20 to 25 are selected and removed. The
        // tail goes even when the new text was put in the middle, and the cursor ends up after the
        // kept text.
        cursor.setPosition(kept.size());
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        editWeicome->setTextCursor(cursor);
        text = editWeicome->toPlainText();
    }
    m_settingInfo->setContent(text);
    Q_EMIT signalWelcomWordsChanged(text);
}

QSize WelcomeWordsPage::textRowSize(const QListWidget *list) const
{
    // The size list is narrower than a font row: its rows take its width, so that all of a row
    // can be pressed.
    const int width = list == listTextSize ? kSizeListWidth : ListItemFont::DesignSize.width();
    return rowSize(width, ListItemFont::DesignSize.height());
}

void WelcomeWordsPage::addTextRow(QListWidget *list, const QString &text)
{
    // Passing the list to the constructor appends the item, so no addItem is needed.
    auto *item = new QListWidgetItem(list);
    item->setSizeHint(textRowSize(list));
    // The row can't be selected, so the list draws no selection over the row widget; clicks on the
    // item are still reported.
    item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
    auto *row = new ListItemFont(list);
    row->setFontName(text);
    list->setItemWidget(item, row);
    row->resize(item->sizeHint());
}

void WelcomeWordsPage::on_btnTextArrow_clicked()
{
    if (listTypeFace->isVisible()) {
        listTypeFace->hide();
        return;
    }
    // Going from the last row down keeps the remaining indexes valid as rows are taken out. The
    // row widget is found through its item, so it is deleted first; takeItem then gives up
    // ownership, hence the second delete.
    for (int i = listTypeFace->count() - 1; i >= 0; --i) {
        QListWidgetItem *item = listTypeFace->item(i);
        delete listTypeFace->itemWidget(item);
        delete listTypeFace->takeItem(i);
    }
    // The names are fetched anew at each opening, so a source set in the meantime takes effect.
    m_fontFamilies = listedFamilies(fontFamilySource() ? fontFamilySource()() : PublicUtils::getFontFamilies());
    for (const QString &family : qAsConst(m_fontFamilies))
        addTextRow(listTypeFace, family);
    listTypeFace->setCurrentRow(0);
    listTypeFace->show();
    listTypeFace->raise();
}

void WelcomeWordsPage::on_listTypeFace_itemClicked(QListWidgetItem *item)
{
    // The family name lives in the row widget, not in the item's text. A null item, or one without
    // a ListItemFont, ends the call with nothing changed.
    auto *row = item ? qobject_cast<ListItemFont *>(listTypeFace->itemWidget(item)) : nullptr;
    if (!row)
        return;
    const QString family = row->getText();
    QFont labelFont = lbTypeface->font();
    labelFont.setFamily(family);
    lbTypeface->setFont(labelFont);
    lbTypeface->setText(family);
    QFont font = editWeicome->font();
    font.setFamily(family);
    editWeicome->setFont(font);
    // The record is written before the signal goes out, so a listener that reads it finds the new
    // family.
    m_settingInfo->setFont(family);
    Q_EMIT signalFontNameChanged(family);
    listTypeFace->hide();
}

void WelcomeWordsPage::on_btnSizeArrow_clicked()
{
    if (listTextSize->isVisible()) {
        listTextSize->hide();
        return;
    }
    // The size names are fixed, so the rows are made once, at the first opening. m_sizeNames gets
    // them in the order of kSizeNames, which makes a position in it a size index.
    if (m_sizeNames.isEmpty()) {
        for (const char *name : kSizeNames) {
            m_sizeNames << QString::fromUtf8(name);
            addTextRow(listTextSize, m_sizeNames.last());
        }
    }
    listTextSize->setCurrentRow(0);
    listTextSize->show();
    listTextSize->raise();
}

void WelcomeWordsPage::on_listTextSize_itemClicked(QListWidgetItem *item)
{
    auto *row = item ? qobject_cast<ListItemFont *>(listTextSize->itemWidget(item)) : nullptr;
    if (!row)
        return;
    const QString name = row->getText();
    lbTextSize->setText(name);
    // The name is turned back into its index: "中" gives 1. A name not in the list leaves the
    // earlier index, which is then stored and sent again.
    const int index = m_sizeNames.indexOf(name);
    if (index >= 0)
        m_fontSizeIndex = index;
    m_settingInfo->setFontSize(m_fontSizeIndex);
    updateEditStyle();
    Q_EMIT siganlFontSizeChanged(m_fontSizeIndex);
    listTextSize->hide();
}

void WelcomeWordsPage::on_btnColor_clicked()
{
    listTextSize->hide();
    listTypeFace->hide();
    if (gbColor->isVisible()) {
        gbColor->hide();
        editWeicome->setFocus();
        return;
    }
    // The swatches are made afresh at each opening, so they take the cell size of the current
    // ratios and don't pile up.
    listColor->clear();
    const QSize cell = rowSize(ListItemColor::DesignSize.width(), ListItemColor::DesignSize.height());
    for (int i = 0; i < WelcomeFontTables::kColorCount; ++i) {
        auto *item = new QListWidgetItem(listColor);
        item->setSizeHint(cell);
        item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
        auto *swatch = new ListItemColor(listColor, WelcomeFontTables::colorAt(i));
        // The swatch carries its place in the colour table, the same number that the record stores
        // and updateEditStyle looks up.
        swatch->setColorIndex(i);
        connect(swatch, &ListItemColor::onItemClick, this, &WelcomeWordsPage::onFontColorChange);
        listColor->setItemWidget(item, swatch);
        swatch->resize(cell);
    }
    listColor->setCurrentRow(0);
    listColor->show();
    gbColor->show();
    gbColor->raise();
}

// Only the index is used, as the colour is looked up again from the table. The popup isn't closed
// here, so several colours can be tried in a row.
void WelcomeWordsPage::onFontColorChange(const QString &color, int colorIndex)
{
    Q_UNUSED(color)
    m_fontColorIndex = colorIndex;
    m_settingInfo->setFontColor(colorIndex);
    updateEditStyle();
    Q_EMIT signalFontColorChanged(colorIndex);
}

void WelcomeWordsPage::toggleStyle(const StyleButton &b)
{
    listTextSize->hide();
    listTypeFace->hide();
    gbColor->hide();
    // XOR flips just this style's bit: with bold on (2), toggling italic (4) gives 6, and toggling
    // it again gives 2.
    m_styleFlags ^= b.flag;
    const bool on = m_styleFlags & b.flag;
    QFont font = editWeicome->font();
    // Each case changes one property on a copy of the editor's font, so the family and the other
    // two styles survive when the copy is set back below.
    switch (b.flag) {
    case Bold:
        font.setWeight(on ? 75 : 50);
        m_settingInfo->setBold(on);
        Q_EMIT signalFontBoldChanged(on);
        break;
    case Italic:
        font.setItalic(on);
        m_settingInfo->setItalic(on);
        Q_EMIT signalFontItalicChanged(on);
        break;
    case Underline:
        font.setUnderline(on);
        m_settingInfo->setUnderline(on);
        Q_EMIT signalFontUnderlineChanged(on);
        break;
    }
    styleButton(b);
    editWeicome->setFont(font);
}

void WelcomeWordsPage::on_btnBold_clicked()
{
    // The flag and the picture name must match the entry for this button in loadSetting, or the
    // picture would change after the first click.
    toggleStyle({btnBold, Bold, "btn_bold"});
}

void WelcomeWordsPage::on_btnLtalics_clicked()
{
    toggleStyle({btnLtalics, Italic, "btn_ltalics"});
}

void WelcomeWordsPage::on_btnUnderline_clicked()
{
    toggleStyle({btnUnderline, Underline, "btn_underline"});
}
