/*
 * Checks that the switches of the settings window and the stored settings agree in both
 * directions. init puts the settings, the user and the run value into a known state, then a test
 * builds a fresh SettingDialog, enters a page by its button and presses or reads the switch.
 * Results are read back from the settings file, the Registry class and the autostart file as well
 * as from the switch. A signal spy tells a press, which reports, from a change made by the dialog
 * itself, which must stay silent.
 */
#include "core/AppSettings.h"
#include "core/DataBase.h"
#include "core/PublicUtils.h"
#include "core/ui/PublicDialog.h"
#include "platform/Registry.h"
#include "support/LinkFixture.h"
#include "tiles/SettingDialog.h"
#include "tiles/SwitchButton.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Reads the stored text again at the time of the call, so a check sees what was written and not
// what the dialog shows.
QString setting(const char *key)
{
    QString value;
    AppSettings::readIniValue(QLatin1String(SettingsKeys::kGroupSetting), QLatin1String(key), value);
    return value;
}

void press(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

} // namespace

// The data-sync and start-up pages of the settings window, driven through their switches and
// the confirmation: what the settings file, the autostart entry and the switches end up with.
class TestSettingSwitches : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void dataSameQuestion_data();
    void dataSameQuestion();
    void dataSameOffIsAtOnce();
    void pagesShowTheSettings_data();
    void pagesShowTheSettings();
    void startupWritesTheEntry();

private:
    SettingDialog *open(const char *entry);
    // Looks the switch up in the current dialog, so it must be called after open and its result
    // must not outlive that dialog.
    SwitchButton *dataSwitch() const
    {
        return dialog->findChild<SwitchButton *>(QStringLiteral("switchBtnDataSame"));
    }
    SwitchButton *startupSwitch() const { return dialog->findChild<SwitchButton *>(QStringLiteral("switchStartup")); }

    QTemporaryDir dir;
    // Owned by the test object; null between tests, which makes the delete in open and cleanup
    // harmless.
    SettingDialog *dialog = nullptr;
};

// Sends the run key and the autostart entry into the temporary directory, so that the tests leave
// the user's own start-up settings alone.
void TestSettingSwitches::initTestCase()
{
    QVERIFY(dir.isValid());
    Registry::setDirectory(dir.filePath(QStringLiteral("registry")));
    Registry::setAutostartDirectory(dir.filePath(QStringLiteral("autostart")));
    DataBase::getInstance()->setFolder(dir.path());
}

// Qt Test runs this before each data row too, so the "1" stored by the confirmed row is gone when
// the cancelled row starts.
void TestSettingSwitches::init()
{
    // Both switches start unset.
    writeLinkSettings({{QStringLiteral("Setting/dataRoot"), dir.filePath(QStringLiteral("data"))},
                       {QStringLiteral("Setting/dataSame"), QString()},
                       {QStringLiteral("Setting/startup"), QString()}});
    PublicUtils::getInstance()->setUserInfo(QStringLiteral("tok"), QStringLiteral("uuid-switches"),
                                            QStringLiteral("林老师"), QStringLiteral("switches"),
                                            QStringLiteral("pw"), QString(), QString(), QString(), QString(), false);
    QVERIFY(DataBase::getInstance()->ensureOpen());
    // startupWritesTheEntry begins by checking that no autostart file exists, which an earlier run
    // value could upset.
    Registry::removeValue(QLatin1String(Registry::kRunKey), QLatin1String(SettingsKeys::kRunValue));
}

void TestSettingSwitches::cleanup()
{
    delete dialog;
    dialog = nullptr;
}

// entry is the object name of a page's button. The page is reached by pressing that button instead
// of by its number, so the button's wiring is tested as well. Pointers into the previous dialog
// are dead after this call.
SettingDialog *TestSettingSwitches::open(const char *entry)
{
    delete dialog;
    dialog = new SettingDialog;
    dialog->showPage(0, true);
    press(dialog->findChild<QPushButton *>(QLatin1String(entry)));
    return dialog;
}

// answer is the object name of the button to press, stored the text expected in the settings file,
// and on the expected state of the switch.
void TestSettingSwitches::dataSameQuestion_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("on");
    QTest::newRow("confirmed") << "btnConfirm" << "1" << true;
    // Cancelled: the file keeps what it had (nothing), the switch goes back without a report.
    QTest::newRow("cancelled") << "btnCancel" << "" << false;
}

void TestSettingSwitches::dataSameQuestion()
{
    QFETCH(QString, answer);
    QFETCH(QString, stored);
    QFETCH(bool, on);
    open("btnDataSame");
    QCOMPARE(dialog->currentPage(), int(SettingDialog::DataSamePage));
    QVERIFY(!dataSwitch()->isToggle());
    // Attached after the page is open, so it counts the press and what follows. The count is still
    // 1 after the answer, which shows that switching back on cancel reports nothing.
    QSignalSpy reports(dataSwitch(), &SwitchButton::signalSwitchState);
    press(dataSwitch());
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.at(0), (QVariantList{QStringLiteral("switchBtnDataSame"), true}));
    // Nothing is written before the answer.
    QCOMPARE(setting(SettingsKeys::kDataSame), QString());
    // The QPointer turns null when the dialog is destroyed, which lets the end of the test wait
    // for a deletion that may come later from the event loop.
    QPointer<PublicDialog> question = dialog->dataSameDialog();
    QVERIFY(question && question->isVisible());
    QCOMPARE(question->findChild<QLabel *>(QStringLiteral("textTittle"))->text(), QStringLiteral("确认同步全部数据？"));
    press(question->findChild<QPushButton *>(answer));
    // Checked without waiting: the answer has to be stored and the switch settled before the press
    // returns.
    QCOMPARE(setting(SettingsKeys::kDataSame), stored);
    QCOMPARE(dataSwitch()->isToggle(), on);
    QCOMPARE(reports.count(), 1);
    QTRY_VERIFY(!question);
    QCOMPARE(PublicUtils::getDataSame(), on);
}

void TestSettingSwitches::dataSameOffIsAtOnce()
{
    // Written before the dialog is opened, because the switch takes its state from the setting
    // when the page is entered.
    PublicUtils::writeIniValue(QLatin1String(SettingsKeys::kGroupSetting), QLatin1String(SettingsKeys::kDataSame),
                               QStringLiteral("1"));
    open("btnDataSame");
    QVERIFY(dataSwitch()->isToggle());
    press(dataSwitch());
    QCOMPARE(setting(SettingsKeys::kDataSame), QStringLiteral("0"));
    QVERIFY(!dialog->dataSameDialog());
    QVERIFY(!dataSwitch()->isToggle());
}

void TestSettingSwitches::pagesShowTheSettings_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("switchName");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("on");
    // Three values on two pages give six rows. Just "1" means on; "0" and an unset value both mean
    // off.
    for (const char *v : {"1", "0", ""}) {
        const bool on = QByteArray(v) == "1";
        QTest::addRow("data sync '%s'", v) << "btnDataSame" << SettingsKeys::kDataSame << "switchBtnDataSame" << v << on;
        QTest::addRow("start-up '%s'", v) << "btnStartup" << SettingsKeys::kStartup << "switchStartup" << v << on;
    }
}

// Does not use open, because the switch must be looked at and the spy attached before the page is
// entered.
void TestSettingSwitches::pagesShowTheSettings()
{
    QFETCH(QString, entry);
    QFETCH(QString, key);
    QFETCH(QString, switchName);
    QFETCH(QString, value);
    QFETCH(bool, on);
    PublicUtils::writeIniValue(QLatin1String(SettingsKeys::kGroupSetting), key, value);
    delete dialog;
    dialog = new SettingDialog;
    dialog->showPage(0, true);
    auto *sw = dialog->findChild<SwitchButton *>(switchName);
    // Both switches start off; entering the page shows the setting, without a report.
    QVERIFY(!sw->isToggle());
    QSignalSpy reports(sw, &SwitchButton::signalSwitchState);
    press(dialog->findChild<QPushButton *>(entry));
    QCOMPARE(sw->isToggle(), on);
    QCOMPARE(reports.count(), 0);
    // Showing a stored "1" must not raise the question that turning the switch on by hand does.
    QVERIFY(!dialog->dataSameDialog());
}

// Switching on must show up in three places, the setting, the run value and the autostart file;
// switching off stores "0" and removes the other two.
void TestSettingSwitches::startupWritesTheEntry()
{
    open("btnStartup");
    QCOMPARE(dialog->currentPage(), int(SettingDialog::StartupPage));
    const QString entry = Registry::autostartEntryPath(QLatin1String(SettingsKeys::kRunValue));
    QVERIFY(!QFile::exists(entry));
    press(startupSwitch());
    QCOMPARE(setting(SettingsKeys::kStartup), QStringLiteral("1"));
    QCOMPARE(Registry::value(QLatin1String(Registry::kRunKey), QLatin1String(SettingsKeys::kRunValue)).toString(),
             QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The quotes keep a path with spaces in one piece, and the line break in the pattern rules out
    // arguments after it.
    QVERIFY(file.readAll().contains("Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n"));
    // Closed before the switch goes off, since Windows cannot remove a file that is still open.
    file.close();

    press(startupSwitch());
    QCOMPARE(setting(SettingsKeys::kStartup), QStringLiteral("0"));
    QVERIFY(!Registry::contains(QLatin1String(Registry::kRunKey), QLatin1String(SettingsKeys::kRunValue)));
    QVERIFY(!QFile::exists(entry));
}

QTEST_MAIN(TestSettingSwitches)
#include "tst_settingswitches.moc"
