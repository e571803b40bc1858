/*
 * Holds appearance choices as plain values. Setters store what they are given without range checks
 * or change signals, so code that changes a value must also refresh what shows it. The defaults
 * below apply until a setter runs, and as copying is disabled the object is passed by pointer.
 */
#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>

// The teacher's desktop appearance: background, welcome words and their font.
class SettingInfo final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingInfo)
public:
    explicit SettingInfo(QObject *parent = nullptr);

    int getBgType() const { return bgType; }
    void setBgType(int v) { bgType = v; }
    QString getBackground() const { return background; }
    // Stores the text only; the pixmap in image stays as it is until setImage() is called.
    void setBackground(const QString &v) { background = v; }
    QString getContent() const { return content; }
    void setContent(const QString &v) { content = v; }
    QString getFont() const { return font; }
    void setFont(const QString &v) { font = v; }
    int getFontColor() const { return fontColor; }
    void setFontColor(int v) { fontColor = v; }
    bool isBold() const { return bold; }
    void setBold(bool v) { bold = v; }
    bool isItalic() const { return italic; }
    void setItalic(bool v) { italic = v; }
    bool isUnderline() const { return underline; }
    void setUnderline(bool v) { underline = v; }
    int getFontSize() const { return fontSize; }
    void setFontSize(int v) { fontSize = v; }
    // QPixmap is implicitly shared, so returning it by value copies no pixels.
    QPixmap getImage() const { return image; }
    void setImage(const QPixmap &v) { image = v; }

private:
    int bgType = 0;
    QString background;
    QString content = QStringLiteral("禾朗学堂欢迎您");
    QString font = QStringLiteral("Source Han Sans CN Regular");
    int fontColor = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int fontSize = 1;
    QPixmap image;
};
