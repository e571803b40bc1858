/*
 * Drives the welcome-words page with clicks and key presses, then looks for the same change
 * wherever it should show: in the page's own state, the editor's look, the record the dialog is
 * editing and the dialog's signals. Settings and database live in a temporary folder, and the font
 * families come from a list the tests control. Apart from limitedText(), each test opens the page
 * with openWelcome(), so whatever the dialog has to find on opening, such as a stored record, must
 * be in place before that call. Signal spies are created after the set-up steps, so they count
 * just the action under test.
 */
#include "core/DataBase.h"
#include "core/PublicUtils.h"
#include "core/SettingInfo.h"
#include "support/LinkFixture.h"
#include "tiles/ListItemColor.h"
#include "tiles/ListItemFont.h"
#include "tiles/SettingDialog.h"
#include "tiles/WelcomeFontTables.h"
#include "tiles/WelcomeWordsPage.h"

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace
{

// Scales a length from a 3840-wide design to the primary screen and drops the fraction: on a
// 1920-wide screen 72 becomes 36, on a 1366-wide one 66 gives 23.48 and so 23. The size checks
// search the style sheet for this exact number, so the page has to scale and truncate the same
// way.
int xPixels(int design)
{
    return int(design * (float(QGuiApplication::primaryScreen()->geometry().width()) / 3840));
}

// The rows of a popup list as they read.
QStringList rowTexts(QListWidget *list)
{
    // The text comes from the widget set on each item, not from the item, so every row must carry
    // a ListItemFont.
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << qobject_cast<ListItemFont *>(list->itemWidget(list->item(i)))->getText();
    return out;
}

// Presses the label inside the row's widget instead of the row's rectangle in the list, because
// the label is what receives the click here. The row is scrolled into view first, as a user would
// have to do in a long list.
void clickRow(QListWidget *list, int row)
{
    list->scrollToItem(list->item(row));
    QLabel *text = qobject_cast<ListItemFont *>(list->itemWidget(list->item(row)))->textLabel();
    QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, text->rect().center());
}

} // namespace

// The welcome-words page of the settings window, driven through its widgets: the text limit, the
// font family, size and colour popups, the three style buttons, and what reaches the record and
// the signals.
class TestWelcomeWords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs these slots by name: initTestCase() once, then init() and cleanup() around each
    // test. A slot ending in _data fills a table for the slot without that ending, which then runs
    // once per row, with init() and cleanup() around every row.
    void initTestCase();
    void init();
    void cleanup();

    void limitedText_data();
    void limitedText();
    void pasteIsCutOnce_data();
    void pasteIsCutOnce();
    void typingPastTheLimit();
    void storedRecordFillsThePage();
    void colourChoice_data();
    void colourChoice();
    void colourPopupOpensAndCloses();
    void sizeChoice_data();
    void sizeChoice();
    void familyList();
    void styleButtons_data();
    void styleButtons();
    void pressOutsideClosesPopups();

private:
    // The returned pointer is the same object as the dialog member. The test class keeps
    // ownership, so callers must not delete it.
    SettingDialog *openWelcome();
    // Searches the current dialog by object name at any depth, so openWelcome() must have run. An
    // unknown name gives null, which press() can't take.
    QPushButton *button(const char *name) const { return dialog->findChild<QPushButton *>(QLatin1String(name)); }
    WelcomeWordsPage *page() const { return dialog->welcomeWordsPage(); }
    // The click is sent straight to this widget, without the window working out what lies under
    // the pointer. pressOutsideClosesPopups() needs that step and therefore clicks on the window
    // handle instead.
    void press(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); }

    QTemporaryDir dir;
    SettingDialog *dialog = nullptr;
    // What the page is told are the system's font families. The source installed in initTestCase()
    // reads this member at each call, so a test can change it even while a dialog is open.
    QStringList families;
};

void TestWelcomeWords::initTestCase()
{
    QVERIFY(dir.isValid());
    // The data root is pointed into the temporary folder, as is the database folder below, so the
    // tests leave the user's own files alone.
    writeLinkSettings({{QStringLiteral("Setting/dataRoot"), dir.filePath(QStringLiteral("data"))}});
    DataBase::getInstance()->setFolder(dir.path());
    // The lambda captures this, not a copy of the list, which is what lets familyList() append a
    // family between two openings of the popup.
    WelcomeWordsPage::setFontFamilySource([this] { return families; });
}

void TestWelcomeWords::init()
{
    // The counter is static because init() runs again for each data row. A new user id each time
    // means that a record saved in one row is not found under the next row's user.
    static int run = 0;
    PublicUtils::getInstance()->setUserInfo(QStringLiteral("tok"), QStringLiteral("uuid-welcome%1").arg(++run),
                                            QStringLiteral("陈老师"), QStringLiteral("welcome%1").arg(run),
                                            QStringLiteral("pw"), QString(), QString(), QString(), QString(), false);
    QVERIFY(DataBase::getInstance()->ensureOpen());
    // Reset for every row, since familyList() replaces the list and would otherwise leave its own
    // families to the tests after it.
    families = QStringList{QStringLiteral("Source Han Sans CN Regular"), QStringLiteral("DejaVu Sans"),
                QStringLiteral("Noto Sans CJK SC")};
}

void TestWelcomeWords::cleanup()
{
    // Runs after a failed check too, so a dialog never outlives its row. The pointer is cleared
    // because openWelcome() deletes whatever it finds there, and deleting null does nothing.
    delete dialog;
    dialog = nullptr;
}

SettingDialog *TestWelcomeWords::openWelcome()
{
    // A dialog from an earlier call is dropped first, so the page starts from the stored record
    // and not from edits left in an old window.
    delete dialog;
    dialog = new SettingDialog;
    dialog->showPage(0, true);
    press(button("btnWelcome"));
    return dialog;
}

void TestWelcomeWords::limitedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    const QString twenty = QStringLiteral("一二三四五六七八九十一二三四五六七八九十");
    // One character outside the basic plane, which QString holds as two UTF-16 units. The limit
    // counts units, so this pair takes two of the twenty places.
    const QString pair = QString::fromUcs4(U"\U0001F600");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("exactly twenty") << twenty << twenty;
    QTest::newRow("one over") << twenty + QStringLiteral("x") << twenty;
    // 18 units plus the pair make exactly 20, so nothing is cut.
    QTest::newRow("a pair ending at twenty") << twenty.left(18) + pair << twenty.left(18) + pair;
    // 19 units plus the pair make 21. A plain cut at 20 would keep the first half of the pair, so
    // the whole pair goes and 19 units remain.
    QTest::newRow("a pair across the limit") << twenty.left(19) + pair << twenty.left(19);
    QTest::newRow("a pair after the limit") << twenty + pair << twenty;
    // 19 units plus half a pair make 20, which is within the limit. Text that fits is returned as
    // it is, even when it ends in an unpaired surrogate.
    QTest::newRow("a lone high surrogate at the end") << twenty.left(19) + pair.at(0) << twenty.left(19) + pair.at(0);
}

void TestWelcomeWords::limitedText()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    QCOMPARE(WelcomeWordsPage::limitedText(text), kept);
}

void TestWelcomeWords::pasteIsCutOnce_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxy");
    const QString pair = QString::fromUcs4(U"\U0001F600");
    QTest::newRow("25 characters") << letters << letters.left(20);
    // A very long paste must give the same single report as a short one, so the cut can't work by
    // removing one character at a time with a signal for each.
    QTest::newRow("100000 characters") << QString(100000, QLatin1Char('w')) << QString(20, QLatin1Char('w'));
    QTest::newRow("a pair across the limit") << letters.left(19) + pair + QStringLiteral("z") << letters.left(19);
    QTest::newRow("twenty fits") << letters.left(20) << letters.left(20);
}

void TestWelcomeWords::pasteIsCutOnce()
{
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    openWelcome();
    QTextEdit *editor = page()->editor();
    // The editor is emptied by key press before the spy exists, so the change signal from the
    // deletion is not counted below.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QSignalSpy words(dialog, &SettingDialog::signalWelcomWordsChanged);
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->toPlainText(), kept);
    // Cutting the text changes the editor a second time within the same paste. Listeners must
    // still hear just once, and with the cut text, never with the full one.
    QCOMPARE(words.count(), 1);
    QCOMPARE(words.at(0).at(0).toString(), kept);
    QCOMPARE(dialog->editedSetting()->getContent(), kept);
    // The cursor stays at the end, so typing goes on from there.
    QCOMPARE(editor->textCursor().position(), kept.size());
}

void TestWelcomeWords::typingPastTheLimit()
{
    openWelcome();
    QTextEdit *editor = page()->editor();
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QSignalSpy words(dialog, &SettingDialog::signalWelcomWordsChanged);
    // 22 letters are typed, a to v. The first 20 stay, while u and v are refused but still
    // reported, which makes 22 signals with the last two carrying the same text.
    QTest::keyClicks(editor, QStringLiteral("abcdefghijklmnopqrstuv"));
    QCOMPARE(editor->toPlainText(), QStringLiteral("abcdefghijklmnopqrst"));
    // Every keystroke reports the text as it stands.
    QCOMPARE(words.count(), 22);
    QCOMPARE(words.last().at(0).toString(), QStringLiteral("abcdefghijklmnopqrst"));
    // After the refused letters the editor must still accept edits at its end: one Backspace takes
    // the t away and leaves 19 letters.
    QTest::keyClick(editor, Qt::Key_Backspace);
    QCOMPARE(words.last().at(0).toString(), QStringLiteral("abcdefghijklmnopqrs"));
    QCOMPARE(dialog->editedSetting()->getContent(), QStringLiteral("abcdefghijklmnopqrs"));
}

void TestWelcomeWords::storedRecordFillsThePage()
{
    SettingInfo stored;
    stored.setBackground(QStringLiteral("3"));
    stored.setContent(QStringLiteral("早上好"));
    stored.setFont(QStringLiteral("DejaVu Sans"));
    stored.setFontSize(2);
    stored.setFontColor(8);
    stored.setBold(true);
    stored.setUnderline(true);
    // The record is written under the current user's id before the dialog is made, as the dialog
    // is expected to show it on opening.
    QVERIFY(DataBase::getInstance()->insertSetting(PublicUtils::getInstance()->getUserInfo()->getUuid(), &stored));
    openWelcome();
    QTextEdit *editor = page()->editor();
    QCOMPARE(editor->toPlainText(), QStringLiteral("早上好"));
    QCOMPARE(editor->textCursor().position(), 3);
    QCOMPARE(editor->font().family(), QStringLiteral("DejaVu Sans"));
    // 75 is QFont::Bold on the Qt 5 weight scale. Italic was not set in the record, so the next
    // check makes sure that the flags are not mixed up.
    QCOMPARE(editor->font().weight(), 75);
    QVERIFY(!editor->font().italic());
    QVERIFY(editor->font().underline());
    QCOMPARE(page()->typefaceLabel()->text(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(page()->textSizeLabel()->text(), QStringLiteral("大"));
    QCOMPARE(page()->fontSizeIndex(), 2);
    QCOMPARE(page()->fontColorIndex(), 8);
    QCOMPARE(page()->styleFlags(), WelcomeWordsPage::Bold | WelcomeWordsPage::Underline);
    QVERIFY(button("btnBold")->styleSheet().contains(QStringLiteral("btn_bold_select.png")));
    QVERIFY(button("btnLtalics")->styleSheet().contains(QStringLiteral("btn_ltalics.png")));
    QVERIFY(button("btnUnderline")->styleSheet().contains(QStringLiteral("btn_underline_select.png")));
    // Size index 2 stands for 72 design pixels, as in sizeChoice_data(), and colour index 8 for
    // #DA001B, as in colourChoice_data().
    QVERIFY(editor->styleSheet().contains(QStringLiteral("font-size: %1px;").arg(xPixels(72))));
    QVERIFY(editor->styleSheet().contains(QStringLiteral("color: #DA001B;")));
}

void TestWelcomeWords::colourChoice_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("editorColour");
    // White would vanish on the white page: the editor draws it dark, the record keeps 0.
    QTest::newRow("index 0") << 0 << "#333333";
    QTest::newRow("index 8") << 8 << "#DA001B";
    QTest::newRow("last") << 19 << "#8401FF";
}

void TestWelcomeWords::colourChoice()
{
    QFETCH(int, index);
    QFETCH(QString, editorColour);
    openWelcome();
    // Start from another colour, so the choice shows.
    page()->onFontColorChange(QString(), 12);
    // Created after the switch to colour 12, so that change is not counted and the single signal
    // expected below is the one from the swatch.
    QSignalSpy colours(dialog, &SettingDialog::signalFontColorChanged);
    press(button("btnColor"));
    QListWidget *list = page()->colorList();
    QVERIFY(page()->colorPopup()->isVisible());
    QCOMPARE(list->count(), WelcomeFontTables::kColorCount);
    list->scrollToItem(list->item(index));
    auto *swatch = qobject_cast<ListItemColor *>(list->itemWidget(list->item(index)));
    QCOMPARE(swatch->getColor(), WelcomeFontTables::colorAt(index));
    // The press goes to the button inside the swatch, the child that stands for the colour, not to
    // the swatch widget around it.
    press(swatch->findChild<QPushButton *>(QStringLiteral("pushButton")));
    QCOMPARE(colours.count(), 1);
    QCOMPARE(colours.at(0).at(0).toInt(), index);
    QCOMPARE(dialog->editedSetting()->getFontColor(), index);
    QCOMPARE(page()->fontColorIndex(), index);
    QVERIFY2(page()->editor()->styleSheet().contains(QStringLiteral("color: %1;").arg(editorColour)),
             qPrintable(page()->editor()->styleSheet()));
    // A choice leaves the popup open for the next one.
    QVERIFY(page()->colorPopup()->isVisible());
}

void TestWelcomeWords::colourPopupOpensAndCloses()
{
    openWelcome();
    // Opens the family list first, so that the colour button has something to close. The button
    // then works as a toggle: the next press hides the popup and a third shows it again.
    press(page()->typefaceLabel());
    QVERIFY(page()->familyList()->isVisible());
    press(button("btnColor"));
    // The colour popup takes the place of the lists.
    QVERIFY(page()->colorPopup()->isVisible());
    QVERIFY(!page()->familyList()->isVisible());
    QListWidget *list = page()->colorList();
    QWidget *first = list->itemWidget(list->item(0));
    press(button("btnColor"));
    QVERIFY(!page()->colorPopup()->isVisible());
    // Opened again, the swatches are made anew.
    press(button("btnColor"));
    QVERIFY(page()->colorPopup()->isVisible());
    QCOMPARE(list->count(), WelcomeFontTables::kColorCount);
    QVERIFY(list->itemWidget(list->item(0)) != first);
}

void TestWelcomeWords::sizeChoice_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("designPx");
    QTest::newRow("small") << 0 << "小" << 60;
    QTest::newRow("medium") << 1 << "中" << 66;
    QTest::newRow("large") << 2 << "大" << 72;
}

void TestWelcomeWords::sizeChoice()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(int, designPx);
    openWelcome();
    QSignalSpy sizes(dialog, &SettingDialog::siganlFontSizeChanged);
    // A press on the size's caption opens the list, like its arrow.
    press(page()->textSizeLabel());
    QListWidget *list = page()->sizeList();
    QVERIFY(list->isVisible());
    // The captions are checked in order because the row number itself is what the signal sends and
    // the record stores: row 2 is 大 and is saved as 2.
    QCOMPARE(rowTexts(list), (QStringList{QStringLiteral("小"), QStringLiteral("中"), QStringLiteral("大")}));
    // Kept to compare after the list is opened again: the same widget pointer shows that the rows
    // were reused, unlike the swatches of the colour popup.
    QWidget *firstRow = list->itemWidget(list->item(0));
    clickRow(list, row);
    QVERIFY(!list->isVisible());
    QCOMPARE(sizes.count(), 1);
    QCOMPARE(sizes.at(0).at(0).toInt(), row);
    QCOMPARE(page()->textSizeLabel()->text(), name);
    QCOMPARE(dialog->editedSetting()->getFontSize(), row);
    QVERIFY2(page()->editor()->styleSheet().contains(QStringLiteral("font-size: %1px;").arg(xPixels(designPx))),
             qPrintable(page()->editor()->styleSheet()));
    // Its rows are made once per window.
    press(button("btnSizeArrow"));
    QVERIFY(list->isVisible());
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->itemWidget(list->item(0)), firstRow);
    press(button("btnSizeArrow"));
    QVERIFY(!list->isVisible());
}

void TestWelcomeWords::familyList()
{
    // Seven families with System in twice. The first System, Terminal and Fixedsys are dropped, so
    // four remain and the second System stays between DejaVu Sans and Noto Sans CJK SC.
    families = QStringList{QStringLiteral("Source Han Sans CN Regular"), QStringLiteral("System"),
                           QStringLiteral("DejaVu Sans"),
                QStringLiteral("Terminal"), QStringLiteral("System"), QStringLiteral("Fixedsys"),
                QStringLiteral("Noto Sans CJK SC")};
    openWelcome();
    QSignalSpy names(dialog, &SettingDialog::signalFontNameChanged);
    press(button("btnTextArrow"));
    QListWidget *list = page()->familyList();
    QVERIFY(list->isVisible());
    // Only the first of each of the three is left out.
    const QStringList shown{QStringLiteral("Source Han Sans CN Regular"), QStringLiteral("DejaVu Sans"),
                            QStringLiteral("System"), QStringLiteral("Noto Sans CJK SC")};
    QCOMPARE(rowTexts(list), shown);
    QCOMPARE(list->currentRow(), 0);
    // Each row shows its name in its own family.
    auto *row = qobject_cast<ListItemFont *>(list->itemWidget(list->item(1)));
    QCOMPARE(row->textLabel()->font().family(), QStringLiteral("DejaVu Sans"));

    // Row 1 is DejaVu Sans in the filtered list but System in the source list, so a choice looked
    // up by row in the unfiltered list would fail here.
    clickRow(list, 1);
    QVERIFY(!list->isVisible());
    QCOMPARE(names.count(), 1);
    QCOMPARE(names.at(0).at(0).toString(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(page()->typefaceLabel()->text(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(page()->typefaceLabel()->font().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(page()->editor()->font().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(dialog->editedSetting()->getFont(), QStringLiteral("DejaVu Sans"));

    // Opened again, the list is read anew from the system.
    families.append(QStringLiteral("Noto Serif CJK SC"));
    press(page()->typefaceLabel());
    QCOMPARE(rowTexts(list), shown + QStringList{QStringLiteral("Noto Serif CJK SC")});
    // A press on the caption of an open list closes it.
    press(page()->typefaceLabel());
    QVERIFY(!list->isVisible());
}

void TestWelcomeWords::styleButtons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("picture");
    QTest::newRow("bold") << "btnBold" << int(WelcomeWordsPage::Bold) << "btn_bold";
    QTest::newRow("italic") << "btnLtalics" << int(WelcomeWordsPage::Italic) << "btn_ltalics";
    QTest::newRow("underline") << "btnUnderline" << int(WelcomeWordsPage::Underline) << "btn_underline";
}

void TestWelcomeWords::styleButtons()
{
    QFETCH(QString, name);
    QFETCH(int, flag);
    QFETCH(QString, picture);
    openWelcome();
    QSignalSpy bold(dialog, &SettingDialog::signalFontBoldChanged);
    QSignalSpy italic(dialog, &SettingDialog::signalFontItalicChanged);
    QSignalSpy underline(dialog, &SettingDialog::signalFontUnderlineChanged);
    // The spy that should fire for this row's button. The other two are kept as well, so that a
    // signal sent by the wrong button shows up in the sum checked below.
    QSignalSpy *own = flag == WelcomeWordsPage::Bold ? &bold : flag == WelcomeWordsPage::Italic ? &italic : &underline;
    const auto styleOf = [](const QFont &f, int which) {
        return which == WelcomeWordsPage::Bold ? f.weight() == 75
                                               : which == WelcomeWordsPage::Italic ? f.italic() : f.underline();
    };
    // Asks the dialog for the record at each call, so the answer is the state after the latest
    // press.
    const auto recordOf = [this](int which) {
        const SettingInfo *s = dialog->editedSetting();
        return which == WelcomeWordsPage::Bold ? s->isBold() : which == WelcomeWordsPage::Italic ? s->isItalic()
                                                                                                 : s->isUnderline();
    };
    press(button("btnColor"));
    // Two presses on the same button: the first turns the style on, the second off again. The
    // signal count is therefore 1 and then 2, with the new state as its argument.
    for (bool on : {true, false}) {
        press(button(qPrintable(name)));
        // A style press closes the colour popup.
        QVERIFY(!page()->colorPopup()->isVisible());
        QCOMPARE(bool(page()->styleFlags() & flag), on);
        // No bit other than this row's may be set, which also requires a new user's record to
        // start with all three styles off.
        QCOMPARE(page()->styleFlags() & ~flag, 0);
        QCOMPARE(own->count(), on ? 1 : 2);
        QCOMPARE(own->last().at(0).toBool(), on);
        QCOMPARE(bold.count() + italic.count() + underline.count(), own->count());
        QCOMPARE(styleOf(page()->editor()->font(), flag), on);
        for (int other : {int(WelcomeWordsPage::Bold), int(WelcomeWordsPage::Italic), int(WelcomeWordsPage::Underline)})
            if (other != flag)
                QVERIFY(!styleOf(page()->editor()->font(), other));
        QCOMPARE(recordOf(flag), on);
        // For bold this gives btn_bold_select.png when on and btn_bold.png when off. Neither name
        // contains the other, so the search can't match the wrong picture.
        const QString shown = picture + (on ? QStringLiteral("_select.png") : QStringLiteral(".png"));
        QVERIFY2(button(qPrintable(name))->styleSheet().contains(shown), qPrintable(button(qPrintable(name))->styleSheet()));
    }
}

void TestWelcomeWords::pressOutsideClosesPopups()
{
    openWelcome();
    press(button("btnTextArrow"));
    QVERIFY(page()->familyList()->isVisible());
    // A press on the panel beside the controls, found the way the pointer finds it.
    QWidget *panel = dialog->findChild<QGroupBox *>(QStringLiteral("gbGroup"));
    // The click goes to the window, so the point is translated from the panel to the dialog. It
    // lies 4 pixels above the panel's bottom edge, halfway across, away from the controls.
    const QPoint inPanel = panel->mapTo(dialog, QPoint(panel->width() / 2, panel->height() - 4));
    QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, Qt::NoModifier, inPanel);
    QVERIFY(!page()->familyList()->isVisible());

    press(button("btnColor"));
    QVERIFY(page()->colorPopup()->isVisible());
    // Focus arrives through window-system events, so the check is repeated until it holds or times
    // out.
    QTRY_COMPARE(QApplication::focusWidget(), page()->editor());
    // Focus is taken away on purpose. Without this the editor would already have it and the last
    // check would pass even if closing the popup did nothing.
    page()->editor()->clearFocus();
    QVERIFY(QApplication::focusWidget() != page()->editor());
    // Closing the colour popup gives the editor the focus back.
    QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(3, dialog->height() / 2));
    QVERIFY(!page()->colorPopup()->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), page()->editor());

    // So does the welcome entry of the navigation.
    page()->editor()->clearFocus();
    press(button("btnBackground"));
    QVERIFY(QApplication::focusWidget() != page()->editor());
    press(button("btnWelcome"));
    QTRY_COMPARE(QApplication::focusWidget(), page()->editor());
}

// Supplies main() with the QApplication that widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestWelcomeWords)
#include "tst_welcomewords.moc"
