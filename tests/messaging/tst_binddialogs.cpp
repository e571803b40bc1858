/*
 * Drives the address entry dialog and the confirmation dialog it opens with synthetic key presses
 * and clicks, reaching widgets by object name. init() installs a fixed address source before each
 * run, so a dialog made without further setup has the prefix "127.0.0."; a test that needs another
 * prefix replaces the source before it constructs its dialog. Typed digits are joined to that
 * prefix, the bind button opens the confirmation with the result, and confirming there makes the
 * entry dialog emit signalStartBind. The address source and the keyboard program are static
 * settings that outlive a single dialog.
 */
#include "messaging/ui/BindAndroidDialog.h"
#include "messaging/ui/ConfirmIpDialog.h"
#include "platform/OnScreenKeyboard.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The two dialogs of the typed binding, driven by key presses and clicks.
class TestBindDialogs : public QObject
{
    Q_OBJECT
private:
    // Ends the whole run through qFatal when the name is not found, so callers use the result
    // without a null check. Renaming a widget in either dialog has to be matched here.
    template <class T>
    static T *child(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qFatal("no child %s", name);
        return c;
    }
    static QLineEdit *edit(BindAndroidDialog &d) { return child<QLineEdit>(&d, "edtIp"); }
    static QPushButton *bindButton(BindAndroidDialog &d) { return child<QPushButton>(&d, "btnConfirmBind"); }
    static QString prefix(BindAndroidDialog &d) { return child<QLabel>(&d, "tlIp")->text(); }
    // Selecting first makes one Backspace clear the field. Without it "25" would shrink to "2",
    // and typing "26" would give "226".
    static void retype(BindAndroidDialog &d, const QString &text)
    {
        edit(d)->selectAll();
        QTest::keyClick(edit(d), Qt::Key_Backspace);
        QTest::keyClicks(edit(d), text);
    }

    QTemporaryDir tmp;

private Q_SLOTS:
    void init()
    {
        // Qt Test calls this before every test function and every data row, so a source set by one
        // row does not reach the next.
        BindAndroidDialog::setAddressSource([] { return QStringList{"0A:1B:2C:3D:4E:5F", "127.0.0.1"}; });
    }

    void prefixFromEthernet_data()
    {
        QTest::addColumn<QStringList>("ethernet");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("no Ethernet") << QStringList() << "192.16.1.";
        QTest::newRow("MAC only") << QStringList{"0A:1B:2C:3D:4E:5F"} << "192.16.1.";
        QTest::newRow("address") << QStringList{"0A:1B:2C:3D:4E:5F", "172.17.0.5"} << "172.17.0.";
        QTest::newRow("first of two") << QStringList{"0A:1B:2C:3D:4E:5F", "10.1.2.3", "192.168.9.9"} << "10.1.2.";
        QTest::newRow("no dot") << QStringList{"0A:1B:2C:3D:4E:5F", "fe80"} << "192.16.1.";
    }

    void prefixFromEthernet()
    {
        QFETCH(QStringList, ethernet);
        QFETCH(QString, prefix);
        QCOMPARE(BindAndroidDialog::addressPrefix(ethernet), prefix);
        // Captured by value, because the source stays installed after this function has returned.
        BindAndroidDialog::setAddressSource([ethernet] { return ethernet; });
        BindAndroidDialog dialog;
        // Qualified because the fetched variable prefix hides the method of the same name.
        QCOMPARE(TestBindDialogs::prefix(dialog), prefix);
    }

    void typedDigitsFollowPrefix()
    {
        BindAndroidDialog dialog;
        dialog.show();
        QVERIFY(!bindButton(dialog)->isEnabled());
        QTest::keyClicks(edit(dialog), QStringLiteral("25"));
        QVERIFY(bindButton(dialog)->isEnabled());
        QTest::mouseClick(bindButton(dialog), Qt::LeftButton);
        ConfirmIpDialog *confirm = dialog.confirmIpDialog();
        QVERIFY(confirm);
        QVERIFY(confirm->isVisible());
        QCOMPARE(confirm->ip(), QStringLiteral("127.0.0.25"));
        QCOMPARE(child<QLabel>(confirm, "tlIp")->text(), QStringLiteral("127.0.0.25"));
        QCOMPARE(confirm->focusWidget(), child<QPushButton>(confirm, "btnConfirmIp"));
    }

    // keyClicks() sends one character at a time, so each key is accepted or refused by itself:
    // "256" passes "2" and "25", then loses the 6, and "1.2" loses only the dot.
    void fieldTakesOneNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("three digits") << "192" << "192";
        QTest::newRow("fourth digit refused") << "1234" << "123";
        QTest::newRow("above 255 refused") << "256" << "25";
        QTest::newRow("letters refused") << "a1b" << "1";
        QTest::newRow("dot refused") << "1.2" << "12";
    }

    void fieldTakesOneNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        BindAndroidDialog dialog;
        QTest::keyClicks(edit(dialog), typed);
        QCOMPARE(edit(dialog)->text(), kept);
        QCOMPARE(edit(dialog)->maxLength(), 3);
    }

    void emptyingDisablesBind()
    {
        BindAndroidDialog dialog;
        QTest::keyClicks(edit(dialog), QStringLiteral("7"));
        QVERIFY(bindButton(dialog)->isEnabled());
        QTest::keyClick(edit(dialog), Qt::Key_Backspace);
        QVERIFY(edit(dialog)->text().isEmpty());
        QVERIFY(!bindButton(dialog)->isEnabled());
    }

    void closedConfirmMakesWayForNewAddress_data()
    {
        QTest::addColumn<QString>("closeButton");
        QTest::newRow("cancel") << "btnCancelIp";
        QTest::newRow("close") << "btnCloseIpDialog";
    }

    void closedConfirmMakesWayForNewAddress()
    {
        QFETCH(QString, closeButton);
        BindAndroidDialog dialog;
        dialog.show();
        QTest::keyClicks(edit(dialog), QStringLiteral("25"));
        QTest::mouseClick(bindButton(dialog), Qt::LeftButton);
        // The QPointer turns null when the dialog is deleted, which the wait further down relies
        // on.
        QPointer<ConfirmIpDialog> first = dialog.confirmIpDialog();
        QVERIFY(first);
        // While it exists a second click shows it again with its own address.
        retype(dialog, QStringLiteral("26"));
        // Hiding directly bypasses the dialog's own close buttons, so the object survives and the
        // next click has to reuse it, still with 25 although the field now says 26.
        first->hide();
        QTest::mouseClick(bindButton(dialog), Qt::LeftButton);
        QCOMPARE(dialog.confirmIpDialog(), first.data());
        QVERIFY(first->isVisible());
        QCOMPARE(first->ip(), QStringLiteral("127.0.0.25"));

        QSignalSpy closed(first.data(), &ConfirmIpDialog::signalCloseConfirmIpDialog);
        QTest::mouseClick(child<QPushButton>(first.data(), qPrintable(closeButton)), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        QVERIFY(!first->isVisible());
        // The entry dialog forgets the confirmation at once, while the object itself may go later,
        // so its deletion is waited for with the event loop running.
        QVERIFY(!dialog.confirmIpDialog());
        QTRY_VERIFY(!first);

        // The field was left at 26, and only a newly made confirmation picks that up.
        QTest::mouseClick(bindButton(dialog), Qt::LeftButton);
        QVERIFY(dialog.confirmIpDialog());
        QCOMPARE(dialog.confirmIpDialog()->ip(), QStringLiteral("127.0.0.26"));
    }

    void eachConfirmAsksForBinding()
    {
        BindAndroidDialog dialog;
        QSignalSpy start(&dialog, &BindAndroidDialog::signalStartBind);
        dialog.show();
        QTest::keyClicks(edit(dialog), QStringLiteral("8"));
        QTest::mouseClick(bindButton(dialog), Qt::LeftButton);
        // This pointer is used for two clicks, which works because confirming does not close the
        // dialog.
        QPushButton *confirm = child<QPushButton>(dialog.confirmIpDialog(), "btnConfirmIp");
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTest::mouseClick(confirm, Qt::LeftButton);
        QCOMPARE(start.count(), 2);
        QCOMPARE(start.at(0).at(0).toString(), QStringLiteral("127.0.0.8"));
        QCOMPARE(start.at(1).at(0).toString(), QStringLiteral("127.0.0.8"));
        // The confirm dialog stays for another try.
        QVERIFY(dialog.confirmIpDialog()->isVisible());
    }

    void closeHidesAndTells()
    {
        BindAndroidDialog dialog;
        QSignalSpy closed(&dialog, &BindAndroidDialog::signalCloseBindDialog);
        dialog.show();
        QTest::mouseClick(child<QPushButton>(&dialog, "btnCloseBind"), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        QVERIFY(!dialog.isVisible());
    }

    void pressOnFieldOpensKeyboard()
    {
        const QString marker = tmp.filePath(QStringLiteral("keyboard-started"));
        const QString script = tmp.filePath(QStringLiteral("keyboard"));
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
        // Closed before it is run: Linux refuses to execute a file that is still open for writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        BindAndroidDialog dialog;
        dialog.show();
        OnScreenKeyboard::setProgram(tmp.filePath(QStringLiteral("missing-keyboard")));
        // A path that does not exist reads back as an empty program.
        QVERIFY(OnScreenKeyboard::program().isEmpty());
        // No keyboard installed: the press only focuses the field.
        QTest::mouseClick(edit(dialog), Qt::LeftButton);
        QTest::keyClicks(edit(dialog), QStringLiteral("3"));
        QCOMPARE(edit(dialog)->text(), QStringLiteral("3"));

        OnScreenKeyboard::setProgram(script);
        QTest::mouseClick(edit(dialog), Qt::LeftButton);
        // The script runs in a process of its own, so its marker file is polled for.
        QTRY_VERIFY(QFile::exists(marker));
        OnScreenKeyboard::setProgram(QString::fromLatin1(OnScreenKeyboard::kDefaultProgram));
    }
};

QTEST_MAIN(TestBindDialogs)
#include "tst_binddialogs.moc"
