/*
 * Draws one desktop entry and opens it on a left click. The constructor builds the children at
 * design size and records them, and resizeEvent then scales them, the fonts and the picture to the
 * real size. A press shrinks the icon, and the release restores it and calls openItem unless a
 * drag has begun. openItem gathers the facts about the entry, lets ItemOpenRule choose an action
 * and carries it out through the opener that all icons share, or by a toast or signalItemClicked.
 */
#include "tiles/DesktopItemView.h"

#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/ui/Toast.h"
#include "platform/ProgramRunner.h"
#include "tiles/ItemOpenRule.h"
#include "tiles/LumoraEnum.h"
#include "tiles/TwoLineName.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>

namespace
{
// One opener serves the whole process; it starts as the default on first use and setOpener
// replaces it.
DesktopItemView::Opener &currentOpener()
{
    static DesktopItemView::Opener opener = DesktopItemView::defaultOpener();
    return opener;
}

// Gives an empty rectangle when there is no primary screen, for instance when none is connected.
QRect primaryArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}
} // namespace

DesktopItemView::Opener DesktopItemView::defaultOpener()
{
    Opener o;
    // The path is a program or a desktop entry, never a command line: no shell ever reads it.
    o.startProgram = [](const QString &program) { ProgramRunner::startPath(program); };
    o.activateWindow = [](const QString &exeName) { PublicUtils::getInstance()->activateProcessWindow(exeName); };
    o.openDocument = [](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    o.startAndroidApp = [](const QRect &area, QObject *toast, const QString &packageName) {
        PublicUtils::getInstance()->startAndroidApp(area, toast, packageName);
    };
    o.openResource = [](const QRect &area, QObject *toast, int itemType) {
        PublicUtils::getInstance()->openResource(area, toast, itemType);
    };
    return o;
}

// Fills each empty member from the defaults, so openItem can call any of them unchecked; calling
// an empty std::function would throw. Passing Opener{} therefore restores all the defaults, and
// the change reaches icons that already exist.
void DesktopItemView::setOpener(const Opener &opener)
{
    const Opener d = defaultOpener();
    Opener o = opener;
    if (!o.startProgram)
        o.startProgram = d.startProgram;
    if (!o.activateWindow)
        o.activateWindow = d.activateWindow;
    if (!o.openDocument)
        o.openDocument = d.openDocument;
    if (!o.startAndroidApp)
        o.startAndroidApp = d.startAndroidApp;
    if (!o.openResource)
        o.openResource = d.openResource;
    currentOpener() = o;
}

DesktopItemView::DesktopItemView(QWidget *parent, DesktopItemInfo *info) : BaseItemView(parent, info)
{
    setupUi();
    // Created without a parent, so no object tree frees it; the destructor has to.
    toast = new Toast;
    // Recorded while the children still have the geometry from setupUi, which is the base that
    // later scaling starts from.
    for (QWidget *w :
         {static_cast<QWidget *>(gbBackground), static_cast<QWidget *>(tlItemIcon), static_cast<QWidget *>(tlItemLink),
          static_cast<QWidget *>(tlItemAndroid), static_cast<QWidget *>(tlItemName), static_cast<QWidget *>(lbRedDot)})
        scaledWidgets.record(w);

    const int type = info ? info->getType() : -1;
    tlItemLink->setVisible(type == LumoraEnum::AppLink);
    tlItemAndroid->setVisible(type == LumoraEnum::AndroidApp || type == LumoraEnum::AndroidFile ||
                              type == LumoraEnum::AndroidFolder);
    lbRedDot->hide();
}

DesktopItemView::~DesktopItemView()
{
    delete toast;
}

// All positions here are design pixels in the 240 by 255 tile; resizeEvent adapts them later.
void DesktopItemView::setupUi()
{
    setObjectName(QStringLiteral("DesktopItemView"));
    setWindowTitle(QStringLiteral("Form"));
    resize(DesignSize);

    gbBackground = new QGroupBox(this);
    gbBackground->setObjectName(QStringLiteral("gbBackground"));
    gbBackground->setGeometry(0, 0, 240, 255);
    gbBackground->setStyleSheet(QStringLiteral("border: none;"));
    gbBackground->setTitle(QString());

    tlItemIcon = new QLabel(gbBackground);
    tlItemIcon->setObjectName(QStringLiteral("tlItemIcon"));
    tlItemIcon->setGeometry(50, 30, 140, 140);
    tlItemIcon->setStyleSheet(QStringLiteral("background-color: #00000000;\nborder: none;"));
    tlItemIcon->setAlignment(Qt::AlignCenter);

    tlItemName = new QLabel(gbBackground);
    tlItemName->setObjectName(QStringLiteral("tlItemName"));
    tlItemName->setGeometry(10, 178, 220, 76);
    tlItemName->setStyleSheet(
        QStringLiteral("font-size: 28px;\nfont-weight: 400;\ncolor: #FFFFFF;\nline-height: 33px;"));
    tlItemName->setAlignment(Qt::AlignCenter);
    tlItemName->setWordWrap(false);
    // Names come from files, the cloud and the Android side: never read them as markup.
    tlItemName->setTextFormat(Qt::PlainText);

    tlItemLink = new QLabel(gbBackground);
    tlItemLink->setObjectName(QStringLiteral("tlItemLink"));
    // Both badges take the same place, the lower left corner of the picture (x 50 to 80, y 140 to
    // 170). They do not collide because the constructor shows them for different types.
    tlItemLink->setGeometry(50, 140, 30, 30);
    tlItemLink->setStyleSheet(QStringLiteral("border-image: url(:/res/icon/link.png);"));

    tlItemAndroid = new QLabel(gbBackground);
    tlItemAndroid->setObjectName(QStringLiteral("tlItemAndroid"));
    tlItemAndroid->setGeometry(50, 140, 30, 30);
    tlItemAndroid->setStyleSheet(QStringLiteral("border-image: url(:/res/icon/android.png);"));

    lbRedDot = new QLabel(gbBackground);
    lbRedDot->setObjectName(QStringLiteral("lbRedDot"));
    // The dot's centre, (175 + 15, 15 + 15) = (190, 30), lies on the upper right corner of the
    // picture.
    lbRedDot->setGeometry(175, 15, 30, 30);
    lbRedDot->setStyleSheet(QStringLiteral("background: #E23535;\nborder-radius:15px;"));
}

QString DesktopItemView::nameText() const
{
    return tlItemName->text();
}

// Opens the entry according to its type and, for links and desktop files, what its path leads to.
// Without an info object it does nothing.
void DesktopItemView::openItem()
{
    DesktopItemInfo *info = desktopItemInfo;
    if (!info)
        return;
    const int type = info->getType();
    const QString path = info->getPath();
    const bool local = type == LumoraEnum::AppLink || type == LumoraEnum::DesktopFile;
    ProgramRunner::Launch launch;
    // Only these two types have a path on this machine to look at; for an Android app the same
    // field holds the package name.
    if (local)
        launch = ProgramRunner::launchFor(path);
    ItemOpenRule::LocalKind kind = launch.kind == ProgramRunner::Launch::Program    ? ItemOpenRule::LocalKind::Program
                                   : launch.kind == ProgramRunner::Launch::Document ? ItemOpenRule::LocalKind::Document
                                                                                    : ItemOpenRule::LocalKind::Missing;
    // Received, synced and downloaded items all land below the data root. A desktop entry is
    // refused even as a document: the desktop's default handler would start it.
    if (kind != ItemOpenRule::LocalKind::Missing &&
        (kind == ItemOpenRule::LocalKind::Program || ProgramRunner::isDesktopEntry(path)) &&
        ProgramRunner::arrivedFromPeer(path, {PublicUtils::getDataRoot()}))
        kind = ItemOpenRule::LocalKind::ProgramFromPeer;
    // The rule gets the kind after the check above, so a program that came from a peer reaches it
    // as ProgramFromPeer and not as Program.
    const ItemOpenAction action = ItemOpenRule::actionFor(type, path, info->getName(), kind);
    const Opener &o = currentOpener();
    switch (action.kind) {
    case ItemOpenAction::StartProgram:
        o.startProgram(path);
        // Windows are looked up by file name alone: a program "/usr/bin/editor" is passed as
        // "editor". The name comes from launch and not from path, since path may be a desktop
        // entry.
        o.activateWindow(QFileInfo(launch.program).fileName());
        break;
    case ItemOpenAction::OpenDocument:
        o.openDocument(path);
        break;
    case ItemOpenAction::ShowToast:
        toast->showMessage(primaryArea(), action.text, 0);
        break;
    case ItemOpenAction::StartAndroidApp:
        o.startAndroidApp(primaryArea(), toast, path);
        break;
    case ItemOpenAction::OpenResource:
        o.openResource(primaryArea(), toast, type);
        break;
    case ItemOpenAction::EmitClicked:
        Q_EMIT signalItemClicked(info);
        break;
    case ItemOpenAction::Nothing:
        break;
    }
}

void DesktopItemView::setRedDotVisible(bool visible)
{
    // Kept apart from the label, because a child widget reports itself as not visible while its
    // parent is hidden.
    redDotVisible = visible;
    lbRedDot->setVisible(visible);
}

void DesktopItemView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        clickPressPoint = event->pos();
        // Saved before the icon shrinks, since the move and release handlers put exactly this
        // rectangle back.
        normalGeometry = geometry();
        m_pressed = true;
        // Ten design pixels go from each side: at a scale of 0.5 that is 5, so a width of 120
        // becomes 110. Both insets are computed before setGeometry, which can run resizeEvent and
        // with it the scaling.
        const int d = int(10 * xScale);
        const int e = int(10 * yScale);
        setGeometry(normalGeometry.x() + d, normalGeometry.y() + e, normalGeometry.width() - 2 * d,
                    normalGeometry.height() - 2 * e);
    }
    BaseItemView::mousePressEvent(event);
}

// Once the pointer has gone further than the drag distance the press no longer counts as a plain
// click, so the icon gets its full size back before the base class handles the move.
void DesktopItemView::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && m_pressed &&
        (event->pos() - clickPressPoint).manhattanLength() > QApplication::startDragDistance())
        setGeometry(normalGeometry);
    BaseItemView::mouseMoveEvent(event);
}

void DesktopItemView::mouseReleaseEvent(QMouseEvent *event)
{
    // m_pressed makes sure that a release without a left press on this icon opens nothing and does
    // not apply an old normalGeometry.
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        setGeometry(normalGeometry);
        // The drag loop normally takes the release; should one still arrive, a dragged icon stays shut.
        if (!dragStarted())
            openItem();
    }
    BaseItemView::mousePressEvent(event);
}

// Also runs for the shrink and restore of a click, so whatever is set here has to bear being
// repeated. The name comes last, because its line breaks depend on the new font size.
void DesktopItemView::resizeEvent(QResizeEvent *event)
{
    BaseItemView::resizeEvent(event);
    scaledWidgets.apply(size(), DesignSize, xScale, yScale);

    const int px = TileLayout::scaledPixels(28, yScale);
    tlItemName->setStyleSheet(QStringLiteral("font-size: %1px;font-weight: 400;background-color: #00000000;"
                                             "border: none;color: #FFFFFFFF;")
                                  .arg(px));
    // A new effect for each size does not pile up: setGraphicsEffect deletes the one installed
    // before.
    auto *shadow = new QGraphicsDropShadowEffect(tlItemName);
    shadow->setOffset(2 * xScale, 2 * xScale);
    shadow->setColor(Qt::black);
    shadow->setBlurRadius(10 * xScale);
    tlItemName->setGraphicsEffect(shadow);

    lbRedDot->setStyleSheet(
        QStringLiteral("border-radius: %1px;background: #E23535;").arg(TileLayout::scaledPixels(8, xScale)));

    if (desktopItemInfo) {
        // Scaled from the entry's own picture and not from the pixmap on show, so repeated
        // resizing does not blur it further. The proportions stay: in a 140 by 140 box a 200 by
        // 100 picture becomes 140 by 70.
        const QPixmap icon = desktopItemInfo->getIcon();
        if (!icon.isNull())
            tlItemIcon->setPixmap(icon.scaled(TileLayout::scaledPixels(140, xScale),
                                              TileLayout::scaledPixels(140, yScale), Qt::KeepAspectRatio,
                                              Qt::SmoothTransformation));
        else
            tlItemIcon->clear();
    }
    layoutName();
}

// Splits the name for the current size. The font is given the same pixel size as the style sheet
// in resizeEvent, so that the metrics measure the text as it is drawn; change the two together.
void DesktopItemView::layoutName()
{
    if (!desktopItemInfo)
        return;
    const int px = TileLayout::scaledPixels(28, yScale);
    QFont font = tlItemName->font();
    // QFont refuses a pixel size of zero or less, which a very small tile could otherwise ask for.
    font.setPixelSize(qMax(1, px));
    tlItemName->setFont(font);
    tlItemName->setText(
        TwoLineName::split(desktopItemInfo->getName(), QFontMetrics(font), TileLayout::scaledPixels(220, yScale), px));
}
