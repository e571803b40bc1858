#pragma once

#include "tiles/BaseItemView.h"
#include "tiles/TileLayout.h"

#include <QRect>

#include <functional>

class QGroupBox;
class QLabel;
class Toast;

// The icon of one desktop entry: its picture, a two-line name, a link or Android badge and a
// red dot. A left click opens the entry; kinds it cannot open itself go to signalItemClicked.
class DesktopItemView final : public BaseItemView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopItemView)
public:
    static constexpr QSize DesignSize{240, 255};

    // What the icon uses to open entries; tests put fakes in its place.
    struct Opener {
        std::function<void(const QString &program)> startProgram;
        std::function<void(const QString &exeName)> activateWindow;
        std::function<void(const QString &path)> openDocument;
        std::function<void(const QRect &area, QObject *toast, const QString &packageName)> startAndroidApp;
        std::function<void(const QRect &area, QObject *toast, int itemType)> openResource;
    };
    static Opener defaultOpener();
    // An empty member of opener falls back to the default one.
    static void setOpener(const Opener &opener);

    DesktopItemView(QWidget *parent, DesktopItemInfo *info);
    ~DesktopItemView() override;

    void openItem();
    void setRedDotVisible(bool visible);
    bool isRedDotVisible() const { return redDotVisible; }

    Toast *itemToast() const { return toast; }
    QString nameText() const;

Q_SIGNALS:
    bool signalItemClicked(DesktopItemInfo *desktopItemInfo);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    void layoutName();

    QGroupBox *gbBackground = nullptr;
    QLabel *tlItemIcon = nullptr;
    QLabel *tlItemName = nullptr;
    QLabel *tlItemLink = nullptr;
    QLabel *tlItemAndroid = nullptr;
    QLabel *lbRedDot = nullptr;

    TileLayout::Children scaledWidgets;
    float xScale = 1.0f;
    float yScale = 1.0f;
    Toast *toast = nullptr;
    QRect normalGeometry;
    bool redDotVisible = false;
    QPoint clickPressPoint;
    bool m_pressed = false;
};
