#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class CanvasScaler;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTextEdit;
class QWidget;
class SettingInfo;

// The welcome-words page of the settings window: the text of the welcome band and its font
// family, size, colour, bold, italic and underline. Every change goes into the edited record at
// once and out by its own signal; the window's named slots hand over to this.
class WelcomeWordsPage final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WelcomeWordsPage)
public:
    // The longest welcome text, in UTF-16 units.
    static constexpr int kMaxLength = 20;
    enum StyleFlag { Bold = 2, Italic = 4, Underline = 8 };

    // The families the font list offers; an empty source puts back the system's.
    using FontFamilySource = std::function<QStringList()>;
    static void setFontFamilySource(FontFamilySource source);
    // What the font list shows for the families given: the first "System", "Terminal" and
    // "Fixedsys" left out.
    static QStringList listedFamilies(QStringList families);
    // text cut to kMaxLength units without splitting a surrogate pair.
    static QString limitedText(const QString &text);

    // Builds the page's widgets on page and the colour popup on backdrop; canvas gives the
    // window's ratios.
    WelcomeWordsPage(QWidget *page, QGroupBox *backdrop, SettingInfo *settingInfo, const CanvasScaler *canvas,
                     QObject *parent);

    // The widgets that follow the design canvas, in form order.
    QList<QWidget *> scaledWidgets() const;
    QTextEdit *editor() const { return editWeicome; }
    QLabel *typefaceLabel() const { return lbTypeface; }
    QLabel *textSizeLabel() const { return lbTextSize; }
    QListWidget *familyList() const { return listTypeFace; }
    QListWidget *sizeList() const { return listTextSize; }
    QGroupBox *colorPopup() const { return gbColor; }
    QListWidget *colorList() const { return listColor; }
    int fontSizeIndex() const { return m_fontSizeIndex; }
    int fontColorIndex() const { return m_fontColorIndex; }
    int styleFlags() const { return m_styleFlags; }

    void loadSetting();
    void updateEditStyle();
    // The labels' sizes follow the window's ratios.
    void updateStyles();
    // A press on the window outside its controls: the open popups close.
    void hidePopups();
    // Left presses on the family and size labels open their lists.
    bool filterPress(QObject *watched);

    void on_editWeicome_textChanged();
    void on_btnTextArrow_clicked();
    void on_btnSizeArrow_clicked();
    void on_listTypeFace_itemClicked(QListWidgetItem *item);
    void on_listTextSize_itemClicked(QListWidgetItem *item);
    void on_btnColor_clicked();
    void onFontColorChange(const QString &color, int colorIndex);
    void on_btnBold_clicked();
    void on_btnLtalics_clicked();
    void on_btnUnderline_clicked();

Q_SIGNALS:
    void signalWelcomWordsChanged(const QString &welcomeWords);
    void siganlFontSizeChanged(int sizeIndex);
    void signalFontColorChanged(int fontColorIndex);
    void signalFontNameChanged(const QString &fontName);
    void signalFontBoldChanged(bool isBold);
    void signalFontItalicChanged(bool isItalic);
    void signalFontUnderlineChanged(bool isUnderline);

private:
    struct StyleButton {
        QPushButton *button;
        StyleFlag flag;
        const char *image;
    };
    void buildForm(QWidget *page, QGroupBox *backdrop);
    QListWidget *addPopupList(QWidget *parent, const QString &name, const QRect &rect);
    void addTextRow(QListWidget *list, const QString &text);
    void styleButton(const StyleButton &b);
    // Toggles one style: flag, font, picture, record and signal.
    void toggleStyle(const StyleButton &b);
    QSize rowSize(int width, int height) const;
    QSize textRowSize(const QListWidget *list) const;

    static constexpr int kSizeListWidth = 180;

    const CanvasScaler *m_canvas;
    SettingInfo *m_settingInfo;
    int m_styleFlags = 0;
    QStringList m_fontFamilies;
    QStringList m_sizeNames;
    int m_fontSizeIndex = 1;
    int m_fontColorIndex = 0;

    QGroupBox *gbWelcome = nullptr;
    QTextEdit *editWeicome = nullptr;
    QGroupBox *gbTextStyle = nullptr;
    QLabel *lbTypeface = nullptr;
    QPushButton *btnTextArrow = nullptr;
    QGroupBox *gbTextSize = nullptr;
    QLabel *lbTextSize = nullptr;
    QPushButton *btnSizeArrow = nullptr;
    QPushButton *btnColor = nullptr;
    QPushButton *btnBold = nullptr;
    QPushButton *btnLtalics = nullptr;
    QPushButton *btnUnderline = nullptr;
    QListWidget *listTypeFace = nullptr;
    QListWidget *listTextSize = nullptr;
    QGroupBox *gbColor = nullptr;
    QListWidget *listColor = nullptr;
};
