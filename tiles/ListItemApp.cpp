/*
 * Draws one panel entry and turns mouse input into requests: the button emits an add or delete
 * signal and changes only when the receiver agrees, and a left drag hands a picture and mime data
 * to a replaceable runner. The constructor records the children's design geometry, which
 * resizeEvent scales on each size change. Icon and name are also filled in there, so they stay
 * empty until the first resize event. The entry pointer is stored but never deleted here, so the
 * entry must outlive the row.
 */
#include "tiles/ListItemApp.h"

#include "core/DesktopItemInfo.h"
#include "tiles/BaseItemView.h"
#include "tiles/LumoraEnum.h"
#include "tiles/TwoLineName.h"

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWindow>
#include <cmath>

namespace
{
// One runner is shared by all rows. It is returned by reference so that setDragRunner can replace
// it in place.
ListItemApp::DragRunner &dragRunner()
{
    static ListItemApp::DragRunner runner = [](QDrag *drag) { drag->exec(Qt::MoveAction); };
    return runner;
}

QPixmap faded(const QPixmap &picture)
{
    QPixmap out(picture.size());
    // Set before painting starts, so that the painter works in logical units on a high-density
    // picture.
    out.setDevicePixelRatio(picture.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawPixmap(0, 0, picture);
    // DestinationIn keeps the picture's colours and multiplies its alpha by the fill's: 192 of 255
    // leaves about 75 percent, and transparent parts stay transparent.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.fillRect(QRectF(QPointF(0, 0), QSizeF(picture.size()) / picture.devicePixelRatio()), QColor(0, 0, 0, 192));
    p.end();
    return out;
}
} // namespace

ListItemApp::ListItemApp(QWidget *parent, DesktopItemInfo *info, bool added, int index)
    : QWidget(parent), desktopItemInfo(info), rowIndex(index)
{
    setObjectName(QStringLiteral("ListItemApp"));
    resize(kDesignWidth, kDesignHeight);
    tlItemIcon = new QLabel(this);
    tlItemIcon->setObjectName(QStringLiteral("tlItemIcon"));
    tlItemIcon->setGeometry(25, 30, 140, 140);
    tlItemIcon->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
    tlItemIcon->setAlignment(Qt::AlignCenter);
    tlItemName = new QLabel(this);
    tlItemName->setObjectName(QStringLiteral("tlItemName"));
    tlItemName->setGeometry(10, 178, 170, 76);
    tlItemName->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    tlItemName->setWordWrap(false);
    // Names come from desktop entries and the Android side: never rich text.
    tlItemName->setTextFormat(Qt::PlainText);
    btnOp = new QPushButton(this);
    btnOp->setObjectName(QStringLiteral("btnOp"));
    btnOp->setGeometry(145, 10, 40, 40);
    btnOp->setFocusPolicy(Qt::NoFocus);
    connect(btnOp, &QPushButton::clicked, this, &ListItemApp::on_btnOp_clicked);
    setAdded(added);
    // The two lists run in parallel: resizeEvent pairs them by index, so a widget added here needs
    // its design geometry set before this point.
    scaledWidgets = {btnOp, tlItemIcon, tlItemName};
    for (QWidget *w : qAsConst(scaledWidgets))
        designRects.append(w->geometry());
}

void ListItemApp::setAdded(bool added)
{
    // Changes only the state and the button picture and emits nothing, so calling it cannot
    // trigger another request.
    addedToDesktop = added;
    btnOp->setStyleSheet(added ? QStringLiteral("border-image:url(:/res/image/btn_del_app.png);")
                               : QStringLiteral("border-image:url(:/res/image/btn_add_app.png);"));
}

QString ListItemApp::shownName() const
{
    return tlItemName->text();
}

void ListItemApp::on_btnOp_clicked()
{
    if (addedToDesktop) {
        // The receiver's answer comes back as the signal's return value. With no receiver it is
        // false and the button keeps its state.
        if (Q_EMIT signalListItemDeleted(desktopItemInfo))
            setAdded(false);
    } else if (Q_EMIT signalListItemAdded(desktopItemInfo)) {
        setAdded(true);
    }
}

void ListItemApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    xScale = float(width()) / kDesignWidth;
    yScale = float(height()) / kDesignHeight;
    for (int i = 0; i < scaledWidgets.size(); ++i) {
        const QRect &d = designRects.at(i);
        // Scaled from the design rectangle, not the current one, so rounding does not pile up.
        // Sizes round up and positions down: at half width the button's x goes from 145 to 72 and
        // its width from 40 to 20.
        scaledWidgets.at(i)->setGeometry(int(d.x() * xScale), int(d.y() * yScale), int(std::ceil(d.width() * xScale)),
                                         int(std::ceil(d.height() * yScale)));
    }
    const int px = int(yScale * 28);
    tlItemName->setStyleSheet(
        QStringLiteral("border-image:none;font-weight:500;color:#ffffff;font-size:%1px;").arg(px));
    if (!desktopItemInfo)
        return;
    const QPixmap icon = desktopItemInfo->getIcon();
    if (!icon.isNull())
        tlItemIcon->setPixmap(icon.scaled(int(xScale * 140), int(yScale * 140), Qt::KeepAspectRatio,
                                          Qt::SmoothTransformation));
    // The same pixel size and weight as in the style sheet, so that the name is split and measured
    // with the font it is drawn in.
    QFont font = tlItemName->font();
    font.setPixelSize(px);
    font.setWeight(QFont::Medium);
    tlItemName->setFont(font);
    tlItemName->setText(TwoLineName::split(desktopItemInfo->getName(), QFontMetrics(font), int(yScale * 170), px));
    // Two lines of this font are taller than the design box: the box grows down to the row's
    // edge, then up, so neither line is cut.
    const int needed = 2 * QFontMetrics(font).lineSpacing();
    // At the design size the box ends at 253 and is stretched to 254, which makes it 77 high. If
    // two lines need 80, the top moves up to 254 + 1 - 80 = 175; the + 1 is there because QRect's
    // bottom is inclusive.
    QRect box = tlItemName->geometry();
    box.setBottom(qMax(box.bottom(), height() - 1));
    if (box.height() < needed)
        box.setTop(qMax(0, box.bottom() + 1 - needed));
    tlItemName->setGeometry(box);
}

QString ListItemApp::sketchFor(int type)
{
    switch (type) {
    case LumoraEnum::Schedule: return QStringLiteral(":/res/image/sketch_map_schedule.png");
    case LumoraEnum::RecommendApps: return QStringLiteral(":/res/image/sketch_map_recommend_app.png");
    case LumoraEnum::WelcomeWords: return QStringLiteral(":/res/image/sketch_map_welcome_words.png");
    case LumoraEnum::Weather: return QStringLiteral(":/res/image/sketch_map_weather.png");
    case LumoraEnum::Calendar: return QStringLiteral(":/res/image/sketch_map_calendar.png");
    case LumoraEnum::FamousQuotes: return QStringLiteral(":/res/image/sketch_map_motto.png");
    case LumoraEnum::Clock: return QStringLiteral(":/res/image/sketch_map_clock.png");
    default: return QString();
    }
}

QPixmap ListItemApp::dragPicture(qreal ratio)
{
    const QString sketch = desktopItemInfo ? sketchFor(desktopItemInfo->getType()) : QString();
    if (!sketch.isEmpty()) {
        const QPixmap image(sketch);
        // Sized in logical pixels like the tile it becomes, sharp on any screen.
        const QSize logical(int(image.width() * xScale), int(image.height() * yScale));
        // Scaled to device pixels, then tagged with the ratio: a logical width of 200 at ratio 2
        // gives 400 pixels that still show as 200.
        QPixmap scaled = image.scaled(logical * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        return faded(scaled);
    }
    // The button must not appear in the snapshot of the row; its earlier visibility is put back
    // afterwards.
    const bool shown = btnOp->isVisible();
    btnOp->hide();
    const QPixmap picture = BaseItemView::dragPicture(this, ratio);
    btnOp->setVisible(shown);
    return picture;
}

void ListItemApp::setDragRunner(const DragRunner &runner)
{
    // An empty function restores the default, since calling an empty std::function would throw.
    dragRunner() = runner ? runner : [](QDrag *drag) { drag->exec(Qt::MoveAction); };
}

void ListItemApp::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pressPos = event->pos();
    QWidget::mousePressEvent(event);
}

void ListItemApp::mouseMoveEvent(QMouseEvent *event)
{
    // Small movements during a click stay below the start distance, so they do not become a drag.
    if ((event->buttons() & Qt::LeftButton) && desktopItemInfo &&
        (event->pos() - pressPos).manhattanLength() > QApplication::startDragDistance())
        startDrag();
    QWidget::mouseMoveEvent(event);
}

void ListItemApp::startDrag()
{
    // A window without a native handle yet gives null; the widget's own ratio then stands in.
    QWindow *handle = window()->windowHandle();
    const qreal ratio = handle ? handle->devicePixelRatio() : devicePixelRatioF();
    const QPixmap picture = dragPicture(ratio);
    const QSize logical = (QSizeF(picture.size()) / picture.devicePixelRatio()).toSize();
    auto *drag = new QDrag(this);
    drag->setMimeData(BaseItemView::dragMimeData(desktopItemInfo, logical, pressPos, rowIndex));
    drag->setPixmap(picture);
    // The picture hangs from the point that was pressed, not from where the pointer was when the
    // drag began.
    drag->setHotSpot(pressPos);
    // The default runner blocks in exec until the drag ends, so the drag is released only after
    // that.
    dragRunner()(drag);
    drag->deleteLater();
}
