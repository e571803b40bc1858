#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

class QGroupBox;
class QLabel;

// A text row of the font-family and font-size lists; red under the pointer and while pressed.
class ListItemFont final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListItemFont)
public:
    static constexpr QSize DesignSize{360, 38};

    explicit ListItemFont(QWidget *parent = nullptr);

    // The row shows name in the family of that name (the default family when there is none).
    void setFontName(const QString &name);
    QString getText() const;
    QLabel *textLabel() const { return tlFont; }

    // The text size and left padding for a row of the given height.
    static int textPixelSize(int height) { return int(24 * (float(height) / DesignSize.height())); }
    static int padding(int height) { return int(6 * (float(height) / DesignSize.height())); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QGroupBox *groupBox = nullptr;
    QGroupBox *gbGroup = nullptr;
    QLabel *tlFont = nullptr;
    QList<QWidget *> scaledWidgets;
    QList<QRect> designRects;
};
