/*
 * Sends mouse events straight to a tile and checks when a drag starts and what it carries. A drag
 * runner installed before each test records the drag's text, image flag and hot spot in one shared
 * record and returns at once, so no real drag takes over the event loop. The static helpers that
 * build the drag's data and its faded picture are also called directly. The item shown by the
 * tiles is made anew for each test and deleted after it.
 */
#include "core/DesktopItemInfo.h"
#include "tiles/BaseItemView.h"
#include "tiles/DesktopItemMimeText.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QPainter>
#include <QtTest>

namespace
{

// A tile that paints itself opaque, so its drag picture can be checked pixel by pixel.
class SolidTile : public BaseItemView
{
public:
    using BaseItemView::BaseItemView;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::red); }
};

struct Recorded {
    int drags = 0;
    QString text;
    bool hasImage = false;
    QPoint hotSpot;
};

// Returns whether the event is still accepted afterwards. A new QMouseEvent starts out accepted,
// so false means that a handler ignored it.
bool send(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
    return event.isAccepted();
}

} // namespace

class TestBaseItemView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void dragThreshold();
    void rightButtonNeverDrags();
    void dragTextCentresTile();
    void nullIconStillImage();
    void pictureIsFaded_data();
    void pictureIsFaded();
    void eventsStayUnaccepted();

private:
    Recorded rec;
    DesktopItemInfo *info = nullptr;
};

void TestBaseItemView::init()
{
    rec = Recorded();
    // The values are copied out of the drag while the runner is being called, so the tests need
    // not touch the drag afterwards.
    BaseItemView::setDragRunner([this](QDrag *drag) {
        ++rec.drags;
        rec.text = drag->mimeData()->text();
        rec.hasImage = drag->mimeData()->hasImage();
        rec.hotSpot = drag->hotSpot();
    });
    // A new item for each test keeps changes apart, such as the icon that nullIconStillImage()
    // clears.
    info = new DesktopItemInfo;
    info->setType(15);
    info->setName(QStringLiteral("天气"));
    info->setPath(QStringLiteral("天气"));
    QPixmap icon(16, 16);
    icon.fill(Qt::blue);
    info->setIcon(icon);
}

void TestBaseItemView::cleanup()
{
    // The runner captures this test object, so it is taken out again before the object can go
    // away.
    BaseItemView::setDragRunner({});
    // The tiles that point to the item are locals of the test functions and are gone by now.
    delete info;
}

void TestBaseItemView::dragThreshold()
{
    SolidTile tile(nullptr, info);
    tile.resize(240, 255);
    const int d = QApplication::startDragDistance();
    send(&tile, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    // The distance must exceed startDragDistance(), not just reach it. With a distance of 10, the
    // move to (20, 10) starts nothing and the one to (20, 11) starts the drag.
    send(&tile, QEvent::MouseMove, QPoint(10 + d, 10), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(rec.drags, 0);
    send(&tile, QEvent::MouseMove, QPoint(10 + d, 11), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(rec.drags, 1);
    QCOMPARE(rec.hotSpot, QPoint(10, 10));
}

void TestBaseItemView::rightButtonNeverDrags()
{
    SolidTile tile(nullptr, info);
    tile.resize(240, 255);
    send(&tile, QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton, Qt::RightButton);
    send(&tile, QEvent::MouseMove, QPoint(200, 200), Qt::NoButton, Qt::RightButton);
    QCOMPARE(rec.drags, 0);

    // The right press did not move the press point: a left drag now measures from the left press.
    send(&tile, QEvent::MouseButtonPress, QPoint(20, 30), Qt::LeftButton, Qt::LeftButton);
    send(&tile, QEvent::MouseButtonPress, QPoint(200, 200), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    // The move is far enough from either press point, 40 pixels from the left one and 310 from the
    // right one, so it is the hot spot that tells which was used.
    send(&tile, QEvent::MouseMove, QPoint(60, 30), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(rec.drags, 1);
    QCOMPARE(rec.hotSpot, QPoint(20, 30));
}

void TestBaseItemView::dragTextCentresTile()
{
    SolidTile tile(nullptr, info);
    tile.resize(960, 510);
    send(&tile, QEvent::MouseButtonPress, QPoint(0, 0), Qt::LeftButton, Qt::LeftButton);
    send(&tile, QEvent::MouseMove, QPoint(40, 40), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(rec.drags, 1);
    QVERIFY(rec.hasImage);
    // The two numbers after the type are half the tile's size less the hot spot: 960 / 2 - 0 = 480
    // and 510 / 2 - 0 = 255.
    QCOMPARE(rec.text, QStringLiteral("15|480|255|天气|天气|-1"));
}

void TestBaseItemView::nullIconStillImage()
{
    info->setIcon(QPixmap());
    // The caller owns the returned data. Pressed at its middle, the tile gives offsets of 240 / 2
    // - 120 = 0 and 255 / 2 - 127 = 0 in whole numbers, and the last argument ends the text.
    std::unique_ptr<QMimeData> mime(BaseItemView::dragMimeData(info, QSize(240, 255), QPoint(120, 127), 4));
    // hasImage() asks whether an image entry is present, not whether it has pixels, so a null icon
    // must still be put in.
    QVERIFY(mime->hasImage());
    QCOMPARE(mime->text(), QStringLiteral("15|0|0|天气|天气|4"));
}

void TestBaseItemView::pictureIsFaded_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("ratio 1") << 1.0;
    QTest::newRow("ratio 2") << 2.0;
    // The fractional ratio tests the rounding: 255 * 1.5 = 382.5 becomes 383 pixels, and 383 / 1.5
    // = 255.33 rounds back to 255.
    QTest::newRow("ratio 1.5") << 1.5;
}

void TestBaseItemView::pictureIsFaded()
{
    QFETCH(qreal, ratio);
    SolidTile tile(nullptr, info);
    tile.resize(240, 255);
    const QPixmap picture = BaseItemView::dragPicture(&tile, ratio);
    QCOMPARE(picture.size(), QSize(qRound(240 * ratio), qRound(255 * ratio)));
    // Logical size stays the tile's, so offsets and the hot spot match what the teacher sees.
    QCOMPARE(picture.devicePixelRatio(), ratio);
    QCOMPARE((QSizeF(picture.size()) / ratio).toSize(), QSize(240, 255));
    const QImage image = picture.toImage();
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    // An alpha of 192 is about three quarters opaque, and one step either way is left for
    // rounding.
    QVERIFY2(qAbs(c.alpha() - 192) <= 1, qPrintable(QString::number(c.alpha())));
    // pixelColor() gives the colour without the alpha multiplied in, so the red stays strong
    // although the picture is faded.
    QVERIFY(c.red() > 200 && c.green() < 20);
}

void TestBaseItemView::eventsStayUnaccepted()
{
    SolidTile tile(nullptr, info);
    tile.resize(240, 255);
    // Press, move and release must all be left unaccepted, because Qt hands an unaccepted mouse
    // event on to the parent widget. The one-pixel move is too short for a drag.
    QVERIFY(!send(&tile, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton));
    QVERIFY(!send(&tile, QEvent::MouseMove, QPoint(6, 5), Qt::NoButton, Qt::LeftButton));
    QVERIFY(!send(&tile, QEvent::MouseButtonRelease, QPoint(6, 5), Qt::LeftButton, Qt::NoButton));
}

QTEST_MAIN(TestBaseItemView)
#include "tst_baseitemview.moc"
