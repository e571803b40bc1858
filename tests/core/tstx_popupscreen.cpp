/*
 * Checks the exact pixel geometry of the toast, the loading dialog and the message dialog, finding
 * their inner widgets by object name. The expected numbers are mostly centring sums on a 1920 x
 * 1080 screen, so initTestCase compares the screen size first. Positions of inner widgets are
 * relative to their parent, those of the popups to the screen. A last, optional test saves a
 * picture instead of comparing numbers.
 */
#include "core/ui/LoadingDialog.h"
#include "core/ui/PublicDialog.h"
#include "core/ui/Toast.h"

#include <QGroupBox>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

// On a real 1920 x 1080 display: the popups land on the pixels the canvas rules give.
class TestPopupsOnScreen : public QObject
{
    Q_OBJECT
private:
    template <typename T> static T *child(QWidget &w, const char *name)
    {
        return w.findChild<T *>(QLatin1String(name));
    }

private Q_SLOTS:
    void initTestCase() { QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080)); }

    void toast()
    {
        Toast toast;
        // Centred: (1920 - 330) / 2 = 795 across and (1080 - 63) / 2 = 508.5 down, rounded down
        // here. After showMessage the same half pixel is expected rounded up, to 509.
        QCOMPARE(toast.geometry(), QRect(795, 508, 330, 63));
        QCOMPARE(child<QLabel>(toast, "tlToast")->geometry(), QRect(15, 20, 300, 23));
        const QRect screen(0, 0, 1920, 1080);
        // An empty text is twice the padding wide; each blank counts half of the 16 px font.
        toast.showMessage(screen, QString(), 0);
        QCOMPARE(toast.geometry(), QRect(930, 509, 60, 63));
        toast.showMessage(screen, QStringLiteral("   "), 0);
        // Three blanks of 8 px plus 60 px of padding make 84, and (1920 - 84) / 2 = 918. The label
        // is 15 px narrower on each side, hence 54.
        QCOMPARE(toast.geometry(), QRect(918, 509, 84, 63));
        QCOMPARE(child<QLabel>(toast, "tlToast")->width(), 54);
        QCOMPARE(child<QLabel>(toast, "tlToast")->font().pixelSize(), 16);
    }

    void loadingDialog()
    {
        LoadingDialog dialog;
        // Both halves round down: 777.5 to 777 and 410.5 to 410.
        QCOMPARE(dialog.geometry(), QRect(777, 410, 365, 259));
        QCOMPARE(child<QFrame>(dialog, "frame")->geometry(), QRect(99, 41, 167, 176));
        QCOMPARE(child<QLabel>(dialog, "tlLoading")->geometry(), QRect(31, 32, 104, 110));
        QCOMPARE(dialog.movie()->scaledSize(), QSize(104, 110));
    }

    void publicDialog()
    {
        PublicDialog dialog;
        // Confirm and cancel sit symmetrically in the 370 px box: 65 + 100 + 40 + 100 + 65.
        QCOMPARE(child<QPushButton>(dialog, "btnConfirm")->geometry(), QRect(205, 163, 100, 42));
        QCOMPARE(child<QPushButton>(dialog, "btnCancel")->geometry(), QRect(65, 163, 100, 42));
        QCOMPARE(child<QPushButton>(dialog, "btnKnow")->geometry(), QRect(125, 163, 121, 42));
        QCOMPARE(child<QPushButton>(dialog, "btnClose")->geometry(), QRect(345, 15, 14, 14));
        dialog.setContent(QStringLiteral("内容"));
        QCOMPARE(child<QLabel>(dialog, "textTittle")->height(), 95);

        dialog.showWithShadow(QStringLiteral("确认退出"));
        // The shadow adds 12 px on the left, right and top and 13 below, so the 370 x 244 box
        // needs a 394 x 269 window.
        QCOMPARE(dialog.geometry(), QRect(763, 405, 394, 269));
        QCOMPARE(child<QGroupBox>(dialog, "gbShadow")->geometry(), QRect(12, 12, 370, 244));
        QCOMPARE(child<QGroupBox>(dialog, "gbDialog")->pos(), QPoint(0, 0));
        dialog.hide();

        // The same dialog is reused for each way of showing, so each call must replace the
        // geometry left by the one before.
        dialog.showOnScreen(QStringLiteral("确认退出"));
        QCOMPARE(dialog.geometry(), QRect(0, 0, 1920, 1080));
        QCOMPARE(child<QGroupBox>(dialog, "gbDialog")->geometry(), QRect(775, 418, 370, 244));
        dialog.hide();

        dialog.showInRect(QRect(100, 50, 1001, 801), QStringLiteral("确认退出"));
        QCOMPARE(dialog.geometry(), QRect(100, 50, 1001, 801));
        // Relative to the dialog, so the rectangle's 100, 50 offset does not enter: (1001 - 370) /
        // 2 = 315.5 gives 315, and (801 - 244) / 2 = 278.5 gives 278.
        QCOMPARE(child<QGroupBox>(dialog, "gbDialog")->pos(), QPoint(315, 278));
    }

    // With LUMORA_SHOT_DIR set, leaves a picture of a message box and a toast there.
    void screenshot()
    {
        const QString dir = qEnvironmentVariable("LUMORA_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("LUMORA_SHOT_DIR not set");
        QWidget backdrop;
        backdrop.setStyleSheet(QStringLiteral("background-color:#5B8DB8;"));
        // Covers the whole screen, so the picture has a plain background behind both popups.
        backdrop.setGeometry(0, 0, 1920, 1080);
        backdrop.show();
        PublicDialog dialog;
        dialog.setContent(QStringLiteral("退出后将无法接收课堂消息"));
        dialog.setCloseButtonVisible(true);
        dialog.showWithShadow(QStringLiteral("确认退出禾朗学堂？"));
        Toast toast;
        toast.showMessage(QRect(0, 700, 1920, 300), QStringLiteral("Android未连通"), 1);
        // Both windows must be exposed before the grab, or the picture could miss them.
        QVERIFY(QTest::qWaitForWindowExposed(&toast));
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCoreApplication::processEvents();
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        // The directory has to exist already, since saving does not create it and the test then
        // fails.
        QVERIFY(shot.save(dir + QStringLiteral("/popups.png")));
    }
};

QTEST_MAIN(TestPopupsOnScreen)
#include "tstx_popupscreen.moc"
