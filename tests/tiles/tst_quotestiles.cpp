/*
 * Checks the quotation tile and the welcome banner against a settings store kept in a temporary
 * folder. The folder is set once for the run; after that each test signs in as a user of its own,
 * opens the store, and closes it again at the end. Quotations are made predictable by a row picker
 * that counts upwards, and its counter, next, tells the tests which row was picked last. The tiles
 * are driven by mouse events, timers and resizes, and judged by the text and style their labels
 * carry.
 */
#include "support/LinkFixture.h"
#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/SettingInfo.h"
#include "tiles/FamousQuotesTable.h"
#include "tiles/FamousQuotesWidget.h"
#include "tiles/LumoraEnum.h"
#include "tiles/WelcomeFontTables.h"
#include "tiles/WelcomeWordView.h"

#include <QDrag>
#include <QGroupBox>
#include <QLabel>
#include <QSet>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

namespace
{
// Counts the timer events a widget gets from one timer.
class TimerCounter : public QObject
{
public:
    explicit TimerCounter(int id) : m_id(id) {}
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // The type has to be tested first, because the cast to QTimerEvent is valid for timer
        // events alone.
        if (e->type() == QEvent::Timer && static_cast<QTimerEvent *>(e)->timerId() == m_id)
            ++count;
        // Returning false lets the event go on to the tile. Swallowing it would keep the tile from
        // seeing the foreign timer, and otherTimersKeepQuote would prove nothing.
        return false;
    }

private:
    int m_id;
};
} // namespace

class TestQuotesTiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void tableRowsFitTheirSlots();
    void freshTileShowsDefaultQuote();
    void swipeChangesQuote_data();
    void swipeChangesQuote();
    void clickElsewhereKeepsQuote();
    void swipeStillLetsTheTileDrag();
    void quoteTimerChangesQuote();
    void otherTimersKeepQuote();
    void welcomeWithStoredSetting();
    void welcomeWithoutStoredSetting();
    void welcomeClampsIndexes();
    void welcomeSetWordsFollowsScale();

private:
    QTemporaryDir dir;
    // The count the row picker hands out next. It is ahead of the row shown by one once a pick has
    // been made.
    int next = 0;
    // Numbers the users. It is not reset between tests, so no two tests share a uuid.
    int run = 0;
};

void TestQuotesTiles::initTestCase()
{
    QVERIFY(dir.isValid());
    writeLinkSettings({});
    // Has to come before the first ensureOpen, which init calls ahead of every test, so that the
    // store is opened in the temporary folder.
    DataBase::getInstance()->setFolder(dir.path());
}

void TestQuotesTiles::init()
{
    // Every change shows the next row, so a change is always visible.
    next = 1;
    // The first pick is row 1, because a fresh tile already shows row 0 and picking that would
    // look like no change. The modulo brings the count back to 0 after the last of the n rows.
    FamousQuotesWidget::setRowPicker([this](int n) { return next++ % n; });
    // All tests share one folder, so the fresh uuid is what keeps them apart:
    // welcomeWithoutStoredSetting finds no record although the test before it stored one.
    PublicUtils::getInstance()->setUserInfo(QStringLiteral("tok"), QStringLiteral("uuid-%1").arg(++run),
                                            QStringLiteral("李老师"), QStringLiteral("quotes%1").arg(run),
                                            QStringLiteral("pw"), QString(), QString(), QString(), QString(), false);
    QVERIFY(DataBase::getInstance()->ensureOpen());
}

void TestQuotesTiles::cleanup()
{
    FamousQuotesWidget::setRowPicker({});
    DataBase::getInstance()->closeDatabases();
    PublicUtils::getInstance()->clearUserInfo();
}

void TestQuotesTiles::tableRowsFitTheirSlots()
{
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    QVERIFY(gbk);
    QSet<QString> seen;
    for (int row = 0; row < kFamousQuoteCount; ++row) {
        const QString q = famousQuote(row);
        QVERIFY2(!q.isEmpty(), qPrintable(QString::number(row)));
        QVERIFY2(gbk->canEncode(q), qPrintable(q));
        // The slot is measured in GBK bytes, not characters: a Chinese character takes two, so ten
        // of them need 20. The strict comparison leaves at least one byte of the slot free.
        QVERIFY2(gbk->fromUnicode(q).size() < kFamousQuoteSlotBytes, qPrintable(q));
        QVERIFY2(q.contains(QStringLiteral("——")) || q.endsWith(QStringLiteral("）")), qPrintable(q));
        // Two equal rows would make a change from one to the other invisible, and the tests here
        // detect a change by comparing the text.
        QVERIFY2(!seen.contains(q), qPrintable(q));
        seen.insert(q);
    }
    // Valid rows run from 0 to kFamousQuoteCount - 1. The nearest values on either side give an
    // empty string, so a caller with a bad row gets no text.
    QCOMPARE(famousQuote(-1), QString());
    QCOMPARE(famousQuote(kFamousQuoteCount), QString());
}

void TestQuotesTiles::freshTileShowsDefaultQuote()
{
    FamousQuotesWidget tile(nullptr, nullptr);
    QCOMPARE(tile.quoteShown(), famousQuote(FamousQuotesWidget::kDefaultQuoteRow));
    // The counter has not moved, so the first quotation comes from the fixed default row without
    // asking the picker.
    QCOMPARE(next, 1);
}

void TestQuotesTiles::swipeChangesQuote_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<bool>("changes");
    // A swipe needs more than ten pixels of sideways travel, in either direction: 111 - 100 = 11
    // changes the quotation, while exactly 10 in the third row does not.
    QTest::newRow("11 px right") << QPoint(100, 100) << QPoint(111, 100) << true;
    QTest::newRow("11 px left") << QPoint(200, 100) << QPoint(189, 100) << true;
    QTest::newRow("10 px") << QPoint(100, 100) << QPoint(110, 100) << false;
    // The pointer travels 210 pixels, but none of them sideways, so this shows that vertical
    // movement does not count.
    QTest::newRow("vertical") << QPoint(100, 10) << QPoint(100, 220) << false;
    QTest::newRow("long swipe") << QPoint(20, 100) << QPoint(700, 120) << true;
}

void TestQuotesTiles::swipeChangesQuote()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(bool, changes);
    FamousQuotesWidget tile(nullptr, nullptr);
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    QLabel *label = tile.quoteLabel();
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, release);
    // One swipe makes one pick, and the picker starts at 1, so a change shows row 1. Row 0 is the
    // default and means that nothing was picked.
    QCOMPARE(tile.quoteShown(), changes ? famousQuote(1) : famousQuote(0));
}

void TestQuotesTiles::clickElsewhereKeepsQuote()
{
    FamousQuotesWidget tile(nullptr, nullptr);
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    auto *background = tile.findChild<QGroupBox *>(QStringLiteral("gbGroup"));
    QVERIFY(background);
    // A swipe-long press and release beside the quotation, then a plain click on it.
    QTest::mousePress(background, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(background, Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
    QTest::mouseClick(&tile, Qt::LeftButton, Qt::NoModifier, QPoint(900, 480));
    QTest::mouseClick(tile.quoteLabel(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QCOMPARE(tile.quoteShown(), famousQuote(0));
}

void TestQuotesTiles::swipeStillLetsTheTileDrag()
{
    int drags = 0;
    // Counts drags instead of running them, since a real drag would block the test in its own
    // event loop.
    BaseItemView::setDragRunner([&drags](QDrag *) { ++drags; });
    // Declared before the tile so that it is destroyed after it: the tile is given a pointer to
    // this record.
    DesktopItemInfo info;
    info.setType(LumoraEnum::FamousQuotes);
    FamousQuotesWidget tile(nullptr, &info);
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    QLabel *label = tile.quoteLabel();
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    // A move changes no button, hence NoButton, but carries the left one as held. The global
    // position is filled in as well, so the 40 pixels of travel are the same in either coordinate
    // system.
    QMouseEvent move(QEvent::MouseMove, QPointF(140, 100), label->mapToGlobal(QPoint(140, 100)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(label, &move);
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, QPoint(140, 100));
    // Reset ahead of the comparisons, which leave the function when they fail. The hook is static
    // and its lambda refers to the local counter.
    BaseItemView::setDragRunner({});
    // The press reached the tile under the label: the move became a tile drag.
    QCOMPARE(drags, 1);
    QCOMPARE(tile.quoteShown(), famousQuote(1));
}

void TestQuotesTiles::quoteTimerChangesQuote()
{
    writeLinkSettings({{QStringLiteral("Desktop/quoteIntervalMs"), 50}});
    FamousQuotesWidget tile(nullptr, nullptr);
    // The interval is taken when the tile is built, so the short value can be put back at once.
    // The tile above keeps its 50 ms and tiles made later get the usual pace.
    writeLinkSettings({{QStringLiteral("Desktop/quoteIntervalMs"), FamousQuotesWidget::kQuoteIntervalMs}});
    // The timer may fire more than once between two looks, so each look checks that the quote
    // shown is the row picked last.
    for (int change = 0; change < 2; ++change) {
        const QString before = tile.quoteShown();
        QTRY_VERIFY(tile.quoteShown() != before);
        // The picker adds one after handing out a row, so next - 1 is the last pick. The modulo
        // repeats the wrap done inside the picker.
        QCOMPARE(tile.quoteShown(), famousQuote((next - 1) % kFamousQuoteCount));
    }
}

void TestQuotesTiles::otherTimersKeepQuote()
{
    FamousQuotesWidget tile(nullptr, nullptr);
    // A timer id of 0 would mean that none was started, and the test would then pass without
    // having two timers to tell apart.
    QVERIFY(tile.quoteTimer() != 0);
    const int other = tile.startTimer(5);
    TimerCounter counter(other);
    // The filter sees the events before the tile does. Once five ticks are counted, the tile has
    // had its chance to mistake them for its own timer.
    tile.installEventFilter(&counter);
    QTRY_VERIFY(counter.count >= 5);
    tile.killTimer(other);
    QCOMPARE(tile.quoteShown(), famousQuote(0));
}

void TestQuotesTiles::welcomeWithStoredSetting()
{
    SettingInfo s;
    s.setContent(QStringLiteral("同学们早上好"));
    // Colour and size are stored as indexes into the font tables, not as values: 8 stands for
    // #DA001B and size 1 for 66 pixels at full scale.
    s.setFontColor(8);
    s.setFontSize(1);
    s.setFont(QStringLiteral("Noto Serif CJK SC"));
    s.setBold(true);
    s.setItalic(true);
    s.setUnderline(true);
    // Stored under the signed-in user's uuid, and before the view is made, so that the view finds
    // it when it reads the settings.
    QVERIFY(DataBase::getInstance()->insertSetting(PublicUtils::getInstance()->getUserInfo()->getUuid(), &s));

    WelcomeWordView view(nullptr, nullptr);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QLabel *label = view.getContentLabel();
    QCOMPARE(label->text(), QStringLiteral("同学们早上好"));
    QVERIFY(label->styleSheet().contains(QStringLiteral("font-size: 66px;")));
    QVERIFY(label->styleSheet().contains(QStringLiteral("color:#DA001B;")));
    QCOMPARE(label->font().family(), QStringLiteral("Noto Serif CJK SC"));
    // Qt 5 counts font weights from 0 to 99, where 75 is bold and 50, expected further down, is
    // normal.
    QCOMPARE(label->font().weight(), 75);
    QVERIFY(label->font().italic());
    QVERIFY(label->font().underline());

    view.resize(2016, 153); // 0.6 of the design size
    // 66 * 0.6 = 39.6, and the fraction is cut off, not rounded. Resizing alone has to renew the
    // style sheet.
    QVERIFY(label->styleSheet().contains(QStringLiteral("font-size: 39px;")));
    QCOMPARE(view.fontPxShown(), 39);
    // The settings are read afresh each time without piling up records on the view.
    QVERIFY(view.findChildren<SettingInfo *>().isEmpty());
}

void TestQuotesTiles::welcomeWithoutStoredSetting()
{
    WelcomeWordView view(nullptr, nullptr);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QLabel *label = view.getContentLabel();
    // With no record stored, the view falls back on the content of a default SettingInfo. The next
    // line pins down what that text is.
    QCOMPARE(label->text(), SettingInfo().getContent());
    QCOMPARE(label->text(), QStringLiteral("禾朗学堂欢迎您"));
    QVERIFY(label->styleSheet().contains(QStringLiteral("font-size: 66px;")));
    QVERIFY(label->styleSheet().contains(QStringLiteral("color:#FFFFFF;")));
    QCOMPARE(label->font().weight(), 50);
    QVERIFY(!label->font().italic());
}

void TestQuotesTiles::welcomeClampsIndexes()
{
    SettingInfo s;
    s.setContent(QStringLiteral("欢迎"));
    // Both indexes lie outside their tables, one above and one below. The text of the same record
    // must still be used.
    s.setFontColor(25);
    s.setFontSize(-1);
    QVERIFY(DataBase::getInstance()->insertSetting(PublicUtils::getInstance()->getUserInfo()->getUuid(), &s));
    WelcomeWordView view(nullptr, nullptr);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.getContentLabel()->text(), QStringLiteral("欢迎"));
    QCOMPARE(view.colorShown(), QStringLiteral("#FFFFFF"));
    QCOMPARE(view.fontPxShown(), 66);

    QCOMPARE(WelcomeFontTables::colorAt(19), QStringLiteral("#8401FF"));
    // An index out of range falls back to the default instead of the nearest entry: 20 gives white
    // and not the #8401FF of 19, and size 3 gives 66 and not the 72 of 2.
    QCOMPARE(WelcomeFontTables::colorAt(20), QStringLiteral("#FFFFFF"));
    QCOMPARE(WelcomeFontTables::sizeAt(0), 60);
    QCOMPARE(WelcomeFontTables::sizeAt(2), 72);
    QCOMPARE(WelcomeFontTables::sizeAt(3), 66);
}

void TestQuotesTiles::welcomeSetWordsFollowsScale()
{
    WelcomeWordView view(nullptr, nullptr);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Half the design size, set before the words are. The setter therefore has to apply the
    // current scale itself: 72 becomes 36.
    view.resize(1680, 128);
    // A live preview from the settings window, as rich-looking text shown as typed.
    view.setWelcomeWords(QStringLiteral("<b>你好</b>"), 72, QStringLiteral("#123456"));
    QLabel *label = view.getContentLabel();
    QCOMPARE(label->text(), QStringLiteral("<b>你好</b>"));
    // Left to guess the format, a QLabel would take this text for rich text, hide the tags and
    // show the words in bold.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(label->styleSheet().contains(QStringLiteral("font-size: 36px;")));
    QVERIFY(label->styleSheet().contains(QStringLiteral("color:#123456;")));
}

QTEST_MAIN(TestQuotesTiles)
#include "tst_quotestiles.moc"
