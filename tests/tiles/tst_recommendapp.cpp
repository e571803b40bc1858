/*
 * Presses the application views of the recommended-apps tile and records what follows: a program
 * started, a web page opened, a sign-in toast, or a request for the not-installed hint. Programs
 * are shell scripts that write their row to a log, the registry is kept in a temporary directory,
 * and UrlRecorder collects the addresses that are opened. Each test starts signed out, with no
 * program registered and an empty log, and then sets up the state it needs. The log is read
 * through launchedRows, which waits for a last script of its own before it looks. The remaining
 * tests check layout, the reuse of entries, and the hint dialog.
 */
#include "core/AppSettings.h"
#include "core/CloudSettings.h"
#include "core/DesktopItemInfo.h"
#include "core/PortalAddress.h"
#include "core/ProcessUtils.h"
#include "core/PublicUtils.h"
#include "core/RecommendAppInfo.h"
#include "core/ui/Toast.h"
#include "platform/Registry.h"
#include "support/LinkFixture.h"
#include "support/ProgramRecorder.h"
#include "support/UrlRecorder.h"
#include "tiles/NotInstallAppDialog.h"
#include "tiles/RecommendApp.h"
#include "tiles/RecommendAppTable.h"
#include "tiles/RecommendItemView.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Points at the local machine, so a page that was really opened by mistake would not reach an
// outside site.
const QString kWebRoot = QStringLiteral("https://127.0.0.1:9");
// Holds characters with a meaning of their own in an address. Unless they are percent-encoded, the
// & would end the value early and the # would start a fragment.
const QString kToken = QStringLiteral("tk&1#2/3");
// Ends in a backslash so that a program's key name can be appended directly.
const QString kAppPaths = QString::fromLatin1(Registry::kAppPathsKey) + QLatin1Char('\\');

// What a click did, as the test sees it.
enum class Outcome { Nothing, Launched, SignInToast, PageOpened, NotInstalled };

} // namespace
// Needed for a test data column of this type. It has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Outcome)

// The recommended-apps tile driven by presses on its application views: each row by sign-in
// state and by whether its sibling program is installed; its layout at another size; and the
// not-installed hint it leads to.
namespace {
// Two scalings of one picture: no channel apart by more than a few steps on average.
bool imagesAlike(const QImage &a, const QImage &b)
{
    // Past this check both images have the same size and at least one pixel, so the loop stays in
    // range and the division for the mean is never by zero.
    if (a.size() != b.size() || a.isNull())
        return false;
    // One common format for both, so that alpha is stored the same way and a difference in the
    // files' own formats does not count as a difference in colour.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    // A pixel can add up to 4 * 255 = 1020, so a 32-bit sum could overflow from about two million
    // pixels on.
    qint64 diff = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            diff += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q))
                    + qAbs(qAlpha(p) - qAlpha(q));
        }
    // The average is per channel, out of 255. For 100 by 100 pixels a total of 160000 gives 160000
    // / 40000 = 4.0, which still passes.
    const double mean = double(diff) / (4.0 * x.width() * x.height());
    if (mean > 4.0)
        qWarning("mean channel difference %.2f", mean);
    return mean <= 4.0;
}
} // namespace

class TestRecommendApp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void tableRows();
    void clicks_data();
    void clicks();
    void hiddenRows();
    void halfSize();
    void releaseOutsideStillClicks();
    void entriesAreMadeOnce();
    void hint_data();
    void hint();
    void hintLinkAndClose();

private:
    void registerSiblings(bool installed);
    // The launcher rows started since the last call.
    void launchedRows(QStringList *rows);
    void pressView(int row);

    QTemporaryDir dir;
    QWidget *host = nullptr;
    RecommendApp *tile = nullptr;
    // Has no parent, unlike the tile, which belongs to host, so cleanup deletes it separately.
    DesktopItemInfo *info = nullptr;
    QString log;
    // Counts the end marks over the whole run and is not reset, so a mark from an earlier call
    // cannot be taken for the current one.
    int sentinel = 0;
};

void TestRecommendApp::initTestCase()
{
    QVERIFY(dir.isValid());
    Registry::setDirectory(dir.filePath(QStringLiteral("registry")));
    // The root is stored with a slash at its end, while the addresses expected below have just one
    // slash at that point. The tests thereby check that the join does not double it.
    writeLinkSettings({{QStringLiteral("Cloud/webRoot"), kWebRoot + QStringLiteral("/")}});
    log = dir.filePath(QStringLiteral("launched.log"));
}

void TestRecommendApp::init()
{
    PublicUtils::getInstance()->clearUserInfo();
    // The registry directory is shared by all tests. Programs registered by the previous one would
    // otherwise still count as installed.
    Registry::removeKey(QString::fromLatin1(Registry::kAppPathsKey));
    QFile::remove(log);
    host = new QWidget;
    host->resize(1440, 1020);
    info = new DesktopItemInfo;
    tile = new RecommendApp(host, info);
    // This is the size at which the layout has a scale of 1. The positions in tableRows hold for
    // it, and halfSize halves both sides.
    tile->setGeometry(0, 0, 1440, 1020);
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host));
}

void TestRecommendApp::cleanup()
{
    // Takes the tile with it as its child. The record goes afterwards, so that the tile does not
    // hold a dead pointer while it is being destroyed.
    delete host;
    host = nullptr;
    delete info;
    info = nullptr;
}

void TestRecommendApp::registerSiblings(bool installed)
{
    const auto &table = ProcessUtils::recommendAppLaunchTable();
    for (int row = 0; row < table.size(); ++row) {
        const QString script = dir.filePath(QStringLiteral("sibling%1.sh").arg(row));
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Each script appends its launcher row to the log, for example row6, so the log tells
        // which programs ran and how many times.
        f.write(QStringLiteral("#!/bin/sh\necho 'row%1' >> '%2'\n").arg(row).arg(log).toUtf8());
        // Closed before anything can start it: the text has to be on disk, and Linux refuses to
        // run a file that is still open for writing.
        f.close();
        QVERIFY(f.setPermissions(f.permissions() | QFile::ExeOwner));
        // The scripts are written either way. Only the registry entry makes a program installed,
        // so the missing case tests the lookup and not the absence of a file.
        if (installed)
            Registry::setValue(kAppPaths + QLatin1String(table.at(row).appPathsKey), QStringLiteral("Name"), script);
    }
}

// The result goes out through a pointer because the Qt test macros leave with a bare return, which
// needs a void function.
void TestRecommendApp::launchedRows(QStringList *rows)
{
    // A program started last writes its mark; by the time the mark is there, every sibling
    // started before it has been given its turn to write.
    const QString mark = QStringLiteral("end%1").arg(++sentinel);
    const QString script = dir.filePath(QStringLiteral("sentinel.sh"));
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\necho '%1' >> '%2'\n").arg(mark, log).toUtf8());
    f.close();
    QVERIFY(f.setPermissions(f.permissions() | QFile::ExeOwner));
    QVERIFY(QProcess::startDetached(script, {}));
    // The script runs detached, so the log has to be polled. If the mark does not come within ten
    // seconds the test fails here and the caller's list is left as it was.
    QTRY_VERIFY_WITH_TIMEOUT(readLines(log).contains(mark), 10000);
    rows->clear();
    for (const QString &line : readLines(log))
        if (line.startsWith(QLatin1String("row")))
            *rows << line;
    // Removing the log makes the next call report new starts alone. The scripts append with >>,
    // which creates the file again.
    QFile::remove(log);
}

void TestRecommendApp::pressView(int row)
{
    RecommendItemView *view = tile->itemViews().at(row);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->rect().center());
}

void TestRecommendApp::tableRows()
{
    QCOMPARE(tile->itemViews().size(), RecommendAppTable::kRowCount);
    for (int i = 0; i < RecommendAppTable::kRowCount; ++i) {
        RecommendItemView *view = tile->itemViews().at(i);
        QCOMPARE(view->objectName(), QStringLiteral("wd%1").arg(i + 1));
        QCOMPARE(view->appInfo()->getIndex(), i);
        QCOMPARE(view->nameLabel()->text(), RecommendAppTable::nameOf(i));
        QVERIFY(!view->nameLabel()->text().isEmpty());
        QVERIFY2(!QPixmap(RecommendAppTable::iconPath(i)).isNull(), qPrintable(RecommendAppTable::iconPath(i)));
        QCOMPARE(view->iconPath(), RecommendAppTable::iconPath(i));
        // The picture is shown read at the label's size, aspect kept, as a style sheet image would be.
        const QLabel *icon = view->iconLabel();
        QVERIFY(icon->pixmap() && !icon->pixmap()->isNull());
        const QImage source(RecommendAppTable::iconPath(i));
        const QSize fitted = source.size().scaled(icon->size(), Qt::KeepAspectRatio);
        // A picture wider than the label is shrunk to fit, a narrower one keeps its own size. In a
        // label of 140 by 140, one of 280 by 140 would become 140 by 70, and one of 100 by 100
        // would stay as it is.
        QCOMPARE(icon->pixmap()->size(), source.width() > icon->width() ? fitted : source.size());
        // The expected picture is scaled here from the full image, while the view reads its own at
        // the smaller size. The two ways may round differently, so they are compared with a
        // tolerance.
        QVERIFY2(imagesAlike(icon->pixmap()->toImage(),
                             source.scaled(icon->pixmap()->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
                 qPrintable(RecommendAppTable::iconPath(i)));
        // The first six rows are shown. The later ones exist as views but stay hidden.
        QCOMPARE(view->isVisibleTo(tile), i < 6);
        QCOMPARE(view->geometry(), QRect(QList<int>{259, 612, 980}.at(i % 3), QList<int>{190, 454, 718}.at(i / 3), 140, 187));
    }
    QCOMPARE(tile->titleLabel()->text(), QStringLiteral("推荐应用"));
    // Download pages for three rows; the others ask for after-sales.
    for (int i = 0; i < RecommendAppTable::kRowCount; ++i) {
        const QString page = QList<int>{0, 1, 4}.contains(i)
                                 ? kWebRoot + QStringLiteral("/static/staticpage.jspx?type=static&page=")
                                 : QString();
        // For a row without a download page the prefix is empty and this comparison holds
        // trivially. It is the next line that then requires the address to be empty.
        QCOMPARE(RecommendAppTable::downloadAddress(i).left(page.size()), page);
        QCOMPARE(RecommendAppTable::downloadAddress(i).isEmpty(), page.isEmpty());
    }
}

void TestRecommendApp::clicks_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("detail"); // the launcher row or the page's path
    // Indexed by the tile's row. The empty entries belong to rows that start a program and are not
    // read.
    const QStringList pages{QString(), QString(), QString(), QStringLiteral("/tutornest/#/front/home"), QString(),
                            QStringLiteral("/jk/#/halomar/centralizedControl")};
    // Two sign-in states, each with the programs present and missing, for six visible rows: 24
    // cases.
    for (bool in : {false, true})
        for (bool installed : {false, true}) {
            const char *state = in ? "signed in" : "signed out";
            const char *has = installed ? "installed" : "missing";
            for (int row : {0, 1, 2}) {
                // Sign-in is checked before the program is looked for. Signed out, these rows give
                // the toast whether or not the program is there, and no hint about a missing one.
                const Outcome o = !in ? Outcome::SignInToast : installed ? Outcome::Launched : Outcome::NotInstalled;
                QTest::addRow("row %d %s %s", row, state, has) << row << in << installed << o << QString::number(row);
            }
            // Row 4 starts the live lessons without a teacher.
            QTest::addRow("row 4 %s %s", state, has)
                << 4 << in << installed << (installed ? Outcome::Launched : Outcome::NotInstalled) << "6";
            // These rows open web pages, so whether a program is installed must make no difference
            // to the outcome.
            for (int row : {3, 5})
                QTest::addRow("row %d %s %s", row, state, has)
                    << row << in << installed << (in ? Outcome::PageOpened : Outcome::SignInToast) << pages.at(row);
        }
}

void TestRecommendApp::clicks()
{
    QFETCH(int, row);
    QFETCH(bool, signedIn);
    QFETCH(bool, installed);
    QFETCH(Outcome, outcome);
    QFETCH(QString, detail);
    registerSiblings(installed);
    if (signedIn)
        PublicUtils::getInstance()->setUserInfo(kToken, QStringLiteral("uuid"), QStringLiteral("王老师"),
                                                QStringLiteral("teacher"), QStringLiteral("pw"), QString(), QString(),
                                                QString(), QString(), false);
    // Has to exist before the press so that the address lands in its list.
    UrlRecorder browser;
    QSignalSpy missing(tile, &RecommendApp::signalShowNotIntsallDialog);
    QSignalSpy login(tile, &RecommendApp::showLogin);

    pressView(row);

    QStringList launched;
    // Called even when no start is expected: waiting for the end mark is what gives an unwanted
    // program time to show up in the log.
    launchedRows(&launched);
    // Comparing whole lists also catches a second start. The launcher's rows are not the tile's
    // rows: a press on row 4 has to log row6.
    QCOMPARE(launched, outcome == Outcome::Launched ? QStringList{QStringLiteral("row") + detail} : QStringList());
    QCOMPARE(missing.count(), outcome == Outcome::NotInstalled ? 1 : 0);
    if (outcome == Outcome::NotInstalled)
        QCOMPARE(missing.at(0).at(0).toInt(), row);
    QList<QUrl> opened;
    // The key follows the # of the page's path, so QUrl counts it as part of the fragment. The
    // token's own &, # and / appear percent-encoded.
    if (outcome == Outcome::PageOpened)
        opened << QUrl(kWebRoot + detail + QStringLiteral("?key=tk%261%232%2F3"));
    QCOMPARE(browser.urls, opened);
    QCOMPARE(tile->tileToast()->isVisible(), outcome == Outcome::SignInToast);
    if (outcome == Outcome::SignInToast)
        QCOMPARE(tile->tileToast()->text(), QStringLiteral("请先登录禾朗学堂"));
    // A press while signed out shows the toast and goes no further: the tile does not ask for the
    // login window by itself.
    QCOMPARE(login.count(), 0);
}

void TestRecommendApp::hiddenRows()
{
    // Everything a row might wait for is granted, programs and sign-in alike, so if rows 7 and 8
    // do nothing it is because they have no action. The signal is emitted directly, as a hidden
    // view cannot be clicked by a user.
    registerSiblings(true);
    PublicUtils::getInstance()->setUserInfo(kToken, QStringLiteral("uuid"), QStringLiteral("王老师"),
                                            QStringLiteral("teacher"), QStringLiteral("pw"), QString(), QString(),
                                            QString(), QString(), false);
    UrlRecorder browser;
    QSignalSpy missing(tile, &RecommendApp::signalShowNotIntsallDialog);
    // The hidden views still answer a click of their own: row 6 its page, rows 7 and 8 nothing.
    for (int row : {6, 7, 8})
        Q_EMIT tile->itemViews().at(row)->onItemClick(row);
    QCOMPARE(browser.urls, QList<QUrl>{QUrl(kWebRoot + QStringLiteral("/tutornest/#/group/cloudres?key=tk%261%232%2F3"))});
    QStringList launched;
    launchedRows(&launched);
    QCOMPARE(launched, QStringList());
    QCOMPARE(missing.count(), 0);
    QVERIFY(!tile->tileToast()->isVisible());
}

void TestRecommendApp::halfSize()
{
    tile->setGeometry(0, 0, 720, 510);
    QVERIFY(tile->titleLabel()->styleSheet().contains(QStringLiteral("font-size:32px;")));
    RecommendItemView *view = tile->itemViews().at(1);
    // Half of 187 is 93.5 and comes out as 94, so heights are rounded here and not cut off.
    QCOMPARE(view->size(), QSize(70, 94));
    QVERIFY(view->nameLabel()->styleSheet().contains(QStringLiteral("font-size:14px;")));
    const QRect rest = view->geometry();
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // While pressed, the view draws in by five pixels on each side, from 70 by 94 to 60 by 84,
    // around the same centre.
    QCOMPARE(view->geometry(), rest.adjusted(5, 5, -5, -5));
    // Attached after the press, so the one click it counts can only have come from the release.
    QSignalSpy clicked(view, &RecommendItemView::onItemClick);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(view->geometry(), rest);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), 1);
}

void TestRecommendApp::releaseOutsideStillClicks()
{
    RecommendItemView *view = tile->itemViews().at(4);
    QSignalSpy clicked(view, &RecommendItemView::onItemClick);
    const QRect rest = view->geometry();
    // Through the window, the way the pointer goes: pressed on the view, let go far from it.
    const QPoint on = view->mapTo(host, view->rect().center());
    // Events given to the window are routed by Qt itself: the view that took the press holds the
    // mouse until the release and gets it even at (5, 5). Sent to the view directly, they would
    // not test that.
    QTest::mousePress(host->windowHandle(), Qt::LeftButton, Qt::NoModifier, on);
    QVERIFY(view->geometry().width() < rest.width());
    QTest::mouseMove(host->windowHandle(), QPoint(5, 5));
    QTest::mouseRelease(host->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), 4);
    QCOMPARE(view->geometry(), rest);
    // A right press is no click.
    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
    // The count from the left click is unchanged, and the view is back at its resting size after
    // the right button too.
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(view->geometry(), rest);
}

void TestRecommendApp::entriesAreMadeOnce()
{
    const QList<RecommendAppInfo *> entries = tile->entries();
    QCOMPARE(entries.size(), RecommendAppTable::kRowCount);
    // Each new size makes the tile lay itself out again, and the last one returns to where it
    // began.
    for (const QSize &size : {QSize(720, 510), QSize(1080, 765), QSize(1440, 1020)}) {
        tile->resize(size);
        // The lists hold pointers, so this demands the same objects and not just equal ones. The
        // child count on the next line catches extra entries left behind unused.
        QCOMPARE(tile->entries(), entries);
        QCOMPARE(tile->findChildren<RecommendAppInfo *>().size(), RecommendAppTable::kRowCount);
        for (int i = 0; i < entries.size(); ++i)
            QCOMPARE(tile->itemViews().at(i)->appInfo(), entries.at(i));
    }
}

void TestRecommendApp::hint_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("link");
    const QString download = QString::fromUtf8(NotInstallAppDialog::kDownloadHint);
    const QString contact = QString::fromUtf8(NotInstallAppDialog::kContactHint);
    const QString page = kWebRoot + QStringLiteral("/static/staticpage.jspx?type=static&page=");
    // Three of these rows have a page to download from and show it as the link. Row 2 has none, so
    // it gets the contact hint and an empty link. Rows 3 and 5 are absent because they open web
    // pages and do not lead to this dialog.
    QTest::newRow("row 0") << 0 << download << page + QStringLiteral("smartdesk");
    QTest::newRow("row 1") << 1 << download << page + QStringLiteral("farlink");
    QTest::newRow("row 2") << 2 << contact << "";
    QTest::newRow("row 4") << 4 << download << page + QStringLiteral("lessoncast");
}

void TestRecommendApp::hint()
{
    QFETCH(int, row);
    QFETCH(QString, hint);
    QFETCH(QString, link);
    auto *dialog = new NotInstallAppDialog(host, row);
    // Turns null if the dialog is deleted by other means, so the delete at the end cannot hit it
    // twice. After an early failure the dialog goes with its parent, host.
    const QPointer<NotInstallAppDialog> alive(dialog);
    dialog->setDownloadUrl(RecommendAppTable::downloadAddress(row));
    dialog->show();
    QCOMPARE(dialog->hintLabel()->text(), hint);
    QCOMPARE(dialog->addressButton()->text(), link);
    QCOMPARE(dialog->nameLabel()->text(), RecommendAppTable::nameOf(row));
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const float x = screen.width() / 3840.0f;
    // Heights are divided by 2040, while the dialog's design height is 2160, so it comes out
    // taller than the screen. At 1920 by 1080 the scales are 0.5 and about 0.529, and the dialog
    // is 1920 by 1143.
    const float y = screen.height() / 2040.0f;
    QCOMPARE(dialog->size(), QSize(int(3840 * x), int(2160 * y)));
    QCOMPARE(dialog->iconLabel()->pixmap()->width(), int(280 * x));
    QCOMPARE(dialog->findChild<QGroupBox *>(QStringLiteral("gbGroup"))->geometry(),
             QRect(int(1326 * x), int(636 * y), int(1200 * x), int(888 * y)));
    // The font follows the horizontal scale and is cut to whole pixels: 23 * 0.5 gives 11.
    QVERIFY(dialog->addressButton()->styleSheet().contains(QStringLiteral("font-size:%1px;").arg(int(23 * x))));
    delete alive.data();
}

void TestRecommendApp::hintLinkAndClose()
{
    UrlRecorder browser;
    for (int row : {2, 4}) {
        // Becomes null when the dialog is destroyed, which is how the loop sees that closing also
        // deletes it. The deletion may wait for the event loop, hence the polling below.
        QPointer<NotInstallAppDialog> dialog = new NotInstallAppDialog(host, row);
        dialog->setDownloadUrl(RecommendAppTable::downloadAddress(row));
        dialog->show();
        QTest::mouseClick(dialog->addressButton(), Qt::LeftButton);
        // Looked up after the link was clicked, so the dialog has to stay open when its page is
        // opened.
        auto *close = dialog->findChild<QPushButton *>(QStringLiteral("pushButton"));
        QTest::mouseClick(close, Qt::LeftButton, Qt::NoModifier, close->rect().center());
        // Closed, the hint is gone: one per click would pile up otherwise.
        QTRY_VERIFY(!dialog);
    }
    // The empty link of row 2 opens nothing; row 4's opens its page.
    QCOMPARE(browser.urls, QList<QUrl>{QUrl(RecommendAppTable::downloadAddress(4))});
}

// Supplies a main with a QApplication, which widgets need. The moc include below has to follow the
// class, since Q_OBJECT is used in a source file and not in a header.
QTEST_MAIN(TestRecommendApp)
#include "tst_recommendapp.moc"
