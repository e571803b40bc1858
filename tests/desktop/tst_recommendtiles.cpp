/*
 * Clicks rows of the recommended-apps tile inside a real desktop window and checks what answers: a
 * hint window, or a toast when the row needs a sign-in. One test takes the tile from the
 * signed-out set; the other writes a desktop row to the database and lets the window build the
 * tile from it. Both make their own window in the shared pointer, and cleanup() destroys it.
 * Environment, registry folder, link settings and database folder are set once, before a window
 * exists.
 */
#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/ui/Toast.h"
#include "desktop/DesktopWindow.h"
#include "platform/Registry.h"
#include "support/LinkFixture.h"
#include "tiles/LumoraEnum.h"
#include "tiles/NotInstallAppDialog.h"
#include "tiles/RecommendApp.h"
#include "tiles/RecommendAppTable.h"
#include "tiles/RecommendItemView.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
const QString kUuid = QStringLiteral("uuid-recommend-tiles");

// Gives the first tile whose real type is RecommendApp, or null when the list holds none, so
// callers check the result before passing it to pressRow().
RecommendApp *recommendTile(const QList<BaseItemView *> &tiles)
{
    for (BaseItemView *t : tiles)
        if (auto *r = qobject_cast<RecommendApp *>(t))
            return r;
    return nullptr;
}
} // namespace

// The recommended-apps tile on the desktop, signed out (the fixed tile of the second page) and
// signed in (a tile of the teacher's stored desktop): a program that is not installed opens the
// window's hint for its row, one per press, each gone when closed.
class TestRecommendTiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void fixedTileOpensTheHint();
    void storedTileOpensTheHint();

private:
    // Searches the window's whole child tree on each call, so a hidden hint still counts until its
    // object is destroyed.
    QList<NotInstallAppDialog *> hints() const { return window->findChildren<NotInstallAppDialog *>(); }
    // Rows count from zero, and the click point is in the row view's own coordinates, not the
    // tile's.
    void pressRow(RecommendApp *tile, int row)
    {
        RecommendItemView *view = tile->itemViews().at(row);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->rect().center());
    }

    QTemporaryDir dir;
    DesktopWindow *window = nullptr;
};

void TestRecommendTiles::initTestCase()
{
    QVERIFY(dir.isValid());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("xdg")).toUtf8());
    // No sibling program is installed.
    Registry::setDirectory(dir.filePath(QStringLiteral("registry")));
    // Both cloud addresses name this machine, so requests built on them stay local.
    writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), freeTcpPort()},
                       {QStringLiteral("Setting/dataRoot"), dir.filePath(QStringLiteral("data"))},
                       {QStringLiteral("Cloud/gatewayBase"),
                        QStringLiteral("https://127.0.0.1:%1/gateway").arg(freeTcpPort())},
                       {QStringLiteral("Cloud/webRoot"), QStringLiteral("https://127.0.0.1:9")}});
    DataBase::getInstance()->setFolder(dir.path());
}

void TestRecommendTiles::cleanup()
{
    // Runs after a failed test too. The window's children, open hints included, go with it while
    // the database is still open.
    delete window;
    window = nullptr;
    DataBase::getInstance()->closeDatabases();
    PublicUtils::getInstance()->clearUserInfo();
}

void TestRecommendTiles::fixedTileOpensTheHint()
{
    window = new DesktopWindow;
    window->show();
    RecommendApp *tile = recommendTile(window->signedOutTiles());
    QVERIFY(tile);
    QCOMPARE(tile->getDesktopItemInfo()->getPage(), 1);

    // Signed out, the lessons' row still tries its program; the others ask for a sign-in.
    pressRow(tile, 0);
    QVERIFY(tile->tileToast()->isVisible());
    // Row 0 must answer with the toast alone: not even a hidden hint may exist.
    QVERIFY(hints().isEmpty());
    pressRow(tile, 4);
    QCOMPARE(hints().size(), 1);
    // Turns null by itself once the hint is destroyed, which the last check of this test relies
    // on.
    QPointer<NotInstallAppDialog> first = hints().first();
    QVERIFY(first->isVisible());
    QCOMPARE(first->appIndex(), 4);
    QCOMPARE(first->addressButton()->text(), RecommendAppTable::downloadAddress(4));
    QCOMPARE(first->hintLabel()->text(), QString::fromUtf8(NotInstallAppDialog::kDownloadHint));
    // Each press makes its own.
    pressRow(tile, 4);
    QCOMPARE(hints().size(), 2);
    // The list is a copy taken before the loop, so hints destroyed on the way do not disturb the
    // iteration. The wait inside lets a deletion queued in the event loop take place.
    for (NotInstallAppDialog *hint : hints()) {
        QPointer<NotInstallAppDialog> alive(hint);
        auto *close = hint->findChild<QPushButton *>(QStringLiteral("pushButton"));
        QTest::mouseClick(close, Qt::LeftButton, Qt::NoModifier, close->rect().center());
        QTRY_VERIFY(!alive);
    }
    QVERIFY(!first);
}

void TestRecommendTiles::storedTileOpensTheHint()
{
    PublicUtils::getInstance()->setUserInfo(QStringLiteral("tok"), kUuid, QStringLiteral("王老师"),
                                            QStringLiteral("recommend"), QStringLiteral("pw"), QString(), QString(),
                                            QString(), QString(), false);
    QVERIFY(DataBase::getInstance()->ensureOpen());
    QVERIFY(DataBase::getInstance()->insertEditInfo(kUuid));
    DesktopItemInfo row;
    row.setType(LumoraEnum::RecommendApps);
    row.setX(240);
    row.setY(255);
    row.setWidth(1440);
    row.setHeight(1020);
    row.setPage(0);
    row.setId(7);
    row.setName(QStringLiteral("推荐应用"));
    row.setPath(QStringLiteral("推荐应用"));
    // The test hands the window no tile directly, so the one pressed below has to come from this
    // stored row.
    QVERIFY(DataBase::getInstance()->insertDesktopItem(kUuid, &row));
    window = new DesktopWindow;
    window->show();
    window->onSyncSuccess();
    RecommendApp *tile = recommendTile(window->signedInTiles());
    QVERIFY(tile);

    pressRow(tile, 2);
    QCOMPARE(hints().size(), 1);
    NotInstallAppDialog *hint = hints().first();
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->appIndex(), 2);
    QCOMPARE(hint->nameLabel()->text(), RecommendAppTable::nameOf(2));
    // Row 2 takes the other branch from row 4 above: a contact hint with an empty address button,
    // where row 4 shows a download address.
    QCOMPARE(hint->hintLabel()->text(), QString::fromUtf8(NotInstallAppDialog::kContactHint));
    QCOMPARE(hint->addressButton()->text(), QString());
    QVERIFY(!tile->tileToast()->isVisible());
}

QTEST_MAIN(TestRecommendTiles)
#include "tst_recommendtiles.moc"
