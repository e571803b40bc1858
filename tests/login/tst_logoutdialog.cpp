/*
 * Checks a LogoutDialog by itself, without a page around it. setScaledPosition() places and styles
 * it from a window origin and two scales; after that it hides either through its button, which
 * emits signalOnLogout, or through a press outside, which emits signalOnLogoutClose.
 */
#include "login/ui/LogoutDialog.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The sign-out popup: its place above the logout button and how it goes away.
class TestLogoutDialog : public QObject
{
    Q_OBJECT
private:
    static QPushButton *button(LogoutDialog &d) { return d.findChild<QPushButton *>(QStringLiteral("btnLogout")); }

private Q_SLOTS:
    // The full canvas row holds the base numbers. Each is multiplied by its scale and cut to a
    // whole number, then the window origin is added: 1783 * 0.5 = 891.5 gives 891, and 931 in a
    // window at y 40.
    void placement_data()
    {
        QTest::addColumn<QPoint>("window");
        QTest::addColumn<float>("xScale");
        QTest::addColumn<float>("yScale");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("style");
        QTest::newRow("1920 x 1020") << QPoint(0, 0) << 0.5f << 0.5f << QRect(25, 891, 88, 43)
                                     << "border-radius: 5px;font-size: 16px;";
        QTest::newRow("moved window") << QPoint(100, 40) << 0.5f << 0.5f << QRect(125, 931, 88, 43)
                                      << "border-radius: 5px;font-size: 16px;";
        QTest::newRow("full canvas") << QPoint(0, 0) << 1.0f << 1.0f << QRect(50, 1783, 176, 87)
                                     << "border-radius: 10px;font-size: 32px;";
        // Only the vertical scale changes here, to about 0.529: y becomes 943 and the height 46,
        // while border radius and font size keep following the horizontal scale.
        QTest::newRow("1920 x 1080") << QPoint(0, 0) << 0.5f << float(1080.0 / 2040.0) << QRect(25, 943, 88, 46)
                                     << "border-radius: 5px;font-size: 16px;";
    }

    void placement()
    {
        QFETCH(QPoint, window);
        QFETCH(float, xScale);
        QFETCH(float, yScale);
        QFETCH(QRect, geometry);
        QFETCH(QString, style);
        LogoutDialog dialog;
        dialog.setScaledPosition(window.x(), window.y(), xScale, yScale);
        QCOMPARE(dialog.geometry(), geometry);
        // The button fills the whole popup.
        QCOMPARE(button(dialog)->geometry(), QRect(QPoint(0, 0), geometry.size()));
        QVERIFY2(button(dialog)->styleSheet().contains(style), qPrintable(button(dialog)->styleSheet()));
        QCOMPARE(button(dialog)->text(), QStringLiteral("退出登录"));
        QCOMPARE(button(dialog)->focusPolicy(), Qt::NoFocus);
        QVERIFY(dialog.windowFlags() & Qt::Popup);
    }

    void buttonHidesAndKeeps()
    {
        QWidget desktop;
        QPointer<LogoutDialog> dialog = new LogoutDialog(&desktop);
        QSignalSpy logout(dialog.data(), &LogoutDialog::signalOnLogout);
        QSignalSpy closed(dialog.data(), &LogoutDialog::signalOnLogoutClose);
        // The second round shows that the same dialog can be placed and shown again, with one
        // signal per click.
        for (int round = 1; round <= 2; ++round) {
            dialog->setScaledPosition(0, 0, 0.5f, 0.5f);
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
            QTest::mouseClick(button(*dialog), Qt::LeftButton);
            QVERIFY(!dialog->isVisible());
            QCOMPARE(logout.count(), round);
        }
        // Hiding must not delete the dialog, which the QPointer would reveal.
        QVERIFY(dialog);
        QCOMPARE(closed.count(), 0);
    }

    void pressOutsideDismisses()
    {
        LogoutDialog dialog;
        QSignalSpy logout(&dialog, &LogoutDialog::signalOnLogout);
        QSignalSpy closed(&dialog, &LogoutDialog::signalOnLogoutClose);
        dialog.setScaledPosition(0, 0, 0.5f, 0.5f);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Inside the popup (the press reaches the popup itself, not its button): it stays.
        QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        QVERIFY(dialog.isVisible());
        QCOMPARE(closed.count(), 0);
        // This point is above the popup, which is only 88 x 43 at these scales.
        QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(200, -300));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(logout.count(), 0);
        // Keeps Qt from sending the dismissing press on to the widget beneath the popup.
        QVERIFY(dialog.testAttribute(Qt::WA_NoMouseReplay));
    }
};

QTEST_MAIN(TestLogoutDialog)
#include "tst_logoutdialog.moc"
