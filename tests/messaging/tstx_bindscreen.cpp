/*
 * Checks where two full-screen dialogs place their widgets and what their style sheets contain,
 * and can save pictures of both. A table of rectangles drawn for 3840 x 2160 feeds the geometry
 * test, which builds a fresh dialog for each row and finds the widget by object name. Address
 * strings set once before the tests stand in for a real source.
 */
#include "messaging/ui/BindAndroidDialog.h"
#include "messaging/ui/ConfirmIpDialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

// The binding dialogs on a 1920 x 1080 screen: laid out at half their design, and pictured.
class TestBindScreen : public QObject
{
    Q_OBJECT
private:
    // Searches nested children too, and ends the whole run through qFatal on an unknown name,
    // because callers dereference the result at once.
    static QWidget *child(QWidget *dialog, const QString &name)
    {
        QWidget *w = dialog->findChild<QWidget *>(name);
        if (!w)
            qFatal("no child %s", qPrintable(name));
        return w;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The expected numbers hold on this screen size only; a failure here makes QtTest skip the
        // tests.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
        BindAndroidDialog::setAddressSource([] { return QStringList{"0A:1B:2C:3D:4E:5F", "192.168.10.7"}; });
    }

    void halfDesignOnFullHd_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("design");
        // Widget geometry is relative to the parent: btnCloseBind ends at 1128 + 54 = 1182, inside
        // the 1200 wide page.
        const QList<QPair<const char *, QRect>> bind{
            {"gbBackground", {0, 0, 3840, 2160}},   {"gbPage", {1326, 636, 1200, 888}},
            {"tlTittle", {40, 40, 131, 71}},        {"btnCloseBind", {1128, 12, 54, 54}},
            {"tlStep1", {100, 190, 531, 61}},       {"imvStep1", {625, 182, 70, 70}},
            {"tlStep2", {100, 288, 651, 61}},       {"imvStep2", {762, 278, 70, 70}},
            {"tlStep3", {100, 386, 1081, 61}},      {"tlIp", {130, 468, 491, 51}},
            {"edtIp", {630, 458, 211, 61}},         {"tlEdtLine", {629, 520, 200, 4}},
            {"tlContent", {0, 613, 1200, 81}},      {"btnConfirmBind", {470, 772, 260, 60}}};
        for (const auto &row : bind)
            QTest::addRow("bind %s", row.first) << "bind" << row.first << row.second;
        const QList<QPair<const char *, QRect>> confirm{
            {"gbBackground", {0, 0, 3840, 2160}}, {"gbPage", {1326, 636, 1200, 888}},
            {"btnCloseIpDialog", {1128, 12, 54, 54}}, {"tlContent", {0, 300, 1200, 81}},
            {"tlIp", {0, 468, 1200, 51}},         {"btnCancelIp", {390, 772, 200, 60}},
            {"btnConfirmIp", {610, 772, 200, 60}}};
        for (const auto &row : confirm)
            QTest::addRow("confirm %s", row.first) << "confirm" << row.first << row.second;
    }

    void halfDesignOnFullHd()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, name);
        QFETCH(QRect, design);
        std::unique_ptr<QDialog> d;
        if (dialog == QLatin1String("bind"))
            d = std::make_unique<BindAndroidDialog>();
        else
            d = std::make_unique<ConfirmIpDialog>(nullptr, QStringLiteral("192.168.10.25"));
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        // The whole screen, divided by 3840 across and by 2160 down.
        QCOMPARE(d->geometry(), QRect(0, 0, 1920, 1080));
        // Integer division drops the half pixel, so tlTittle at {40, 40, 131, 71} must come out as
        // {20, 20, 65, 35}.
        QCOMPARE(child(d.get(), name)->geometry(),
                 QRect(design.x() / 2, design.y() / 2, design.width() / 2, design.height() / 2));
    }

    // Neither dialog is shown here, so the style sheets must be complete once the constructors
    // return. The checks look for exact substrings, which makes property order and spacing matter.
    void stylesFollowHeight()
    {
        BindAndroidDialog bind;
        QVERIFY(child(&bind, "tlIp")->styleSheet().contains(QLatin1String("font-size:25px")));
        QVERIFY(child(&bind, "tlStep1")->styleSheet().contains(QLatin1String("font-size:17px")));
        QVERIFY(child(&bind, "btnConfirmBind")->styleSheet().contains(QLatin1String("font-size:14px;border-radius:5px")));
        ConfirmIpDialog confirm(nullptr, QStringLiteral("192.168.10.25"));
        QVERIFY(child(&confirm, "tlContent")->styleSheet().contains(QLatin1String("font-size:17px")));
        QVERIFY(child(&confirm, "btnCancelIp")->styleSheet().contains(QLatin1String("border:1px solid #DE6F6F")));
    }

    void screenshot()
    {
        const QString dir = qEnvironmentVariable("LUMORA_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("LUMORA_SHOT_DIR not set");
        // Covers the desktop with one colour, so nothing else on the screen gets into the
        // pictures.
        QWidget backdrop;
        backdrop.setStyleSheet(QStringLiteral("background-color:#5B8DB8;"));
        backdrop.setGeometry(0, 0, 1920, 1080);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop));

        BindAndroidDialog bind;
        bind.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bind));
        QTest::keyClicks(bind.findChild<QLineEdit *>(QStringLiteral("edtIp")), QStringLiteral("25"));
        // Lets the typed digits be painted before the screen is grabbed.
        QCoreApplication::processEvents();
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QStringLiteral("/bind-dialog.png")));

        QTest::mouseClick(bind.findChild<QPushButton *>(QStringLiteral("btnConfirmBind")), Qt::LeftButton);
        // Read straight after the click, so the click handler has to create the second dialog and
        // return without running a blocking modal loop.
        ConfirmIpDialog *confirm = bind.confirmIpDialog();
        QVERIFY(confirm);
        QVERIFY(QTest::qWaitForWindowExposed(confirm));
        QCoreApplication::processEvents();
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QStringLiteral("/bind-confirm.png")));
    }
};

QTEST_MAIN(TestBindScreen)
#include "tstx_bindscreen.moc"
