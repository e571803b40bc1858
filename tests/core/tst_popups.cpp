/*
 * Exercises the toast, the notifier that feeds it, the button dialog and the loading overlay as
 * real widgets, checking what a user would notice: visibility, text, position, signals and a
 * playing movie. Functions ending in _data fill a table, and the function of the same name without
 * the suffix runs once per row, fetching the columns by name and type. The toast timing cases
 * measure real time, so they take seconds and depend on the event loop that the QTRY macros keep
 * running.
 */
#include "core/Notifier.h"
#include "core/ui/LoadingDialog.h"
#include "core/ui/PublicDialog.h"
#include "core/ui/Toast.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace
{
const QRect Area(0, 0, 800, 600);

// Finds a button by object name anywhere below the dialog, so these tests rely on the names
// staying as they are. The result is null when no child matches.
QPushButton *button(PublicDialog &d, const char *name)
{
    return d.findChild<QPushButton *>(QLatin1String(name));
}
} // namespace

class TestPopups : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void toastHidesAfterItsKindsTime_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("expectedMs");
        QTest::newRow("normal") << 0 << 2000;
        QTest::newRow("long") << 1 << 3500;
        // Pins the fallback: a kind that is neither 0 nor 1 gets the 2000 ms of the normal one.
        QTest::newRow("other kinds are normal") << 7 << 2000;
    }
    void toastHidesAfterItsKindsTime()
    {
        QFETCH(int, kind);
        QFETCH(int, expectedMs);
        Toast toast;
        QElapsedTimer clock;
        // Started before the toast is shown, so the measured time can't come out shorter than the
        // time it was on screen.
        clock.start();
        toast.showMessage(Area, QStringLiteral("已保存"), kind);
        QVERIFY(toast.isVisible());
        QCOMPARE(toast.text(), QStringLiteral("已保存"));
        // Waits longer than the checks below accept: a normal toast gets 4000 ms here but must be
        // gone before 3000. A toast that is slightly late therefore fails with its measured time
        // printed.
        QTRY_VERIFY_WITH_TIMEOUT(!toast.isVisible(), expectedMs + 2000);
        // Coarse timers may fire up to 5% early.
        QVERIFY2(clock.elapsed() >= expectedMs * 95 / 100, qPrintable(QString::number(clock.elapsed())));
        // With the 5% allowance the accepted window is 1900 to 2999 ms for the normal kind and
        // 3325 to 4499 ms for the long one.
        QVERIFY2(clock.elapsed() < expectedMs + 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!toast.isTimerRunning());
    }

    void secondMessageRestartsTheTimer()
    {
        Toast toast;
        QElapsedTimer clock;
        clock.start();
        qint64 secondAt = -1;
        toast.showMessage(Area, QStringLiteral("一"), 0);
        // 1200 ms falls inside the first message's 2000, so about 800 ms are still left on its
        // timer when the second message arrives. The toast is the context object, which cancels
        // the call if the toast is destroyed first.
        QTimer::singleShot(1200, &toast, [&] {
            secondAt = clock.elapsed();
            toast.showMessage(Area, QStringLiteral("二二二"), 0);
        });
        QTRY_VERIFY_WITH_TIMEOUT(secondAt >= 0, 3000);
        QVERIFY(toast.isVisible());
        QCOMPARE(toast.text(), QStringLiteral("二二二"));
        QTRY_VERIFY_WITH_TIMEOUT(!toast.isVisible(), 5000);
        // Had the first timer simply run on, the toast would vanish about 800 ms after the second
        // message, far below the 1900 demanded here.
        const qint64 afterSecond = clock.elapsed() - secondAt;
        QVERIFY2(afterSecond >= 1900 && afterSecond < 3000, qPrintable(QString::number(afterSecond)));
    }

    void toastWidthFollowsText()
    {
        Toast toast;
        toast.showMessage(Area, QString(), 0);
        const int empty = toast.width();
        toast.showMessage(Area, QStringLiteral("一段更长的提示文字"), 0);
        QVERIFY(toast.width() > empty);
        // The toast has just grown while visible, so its position must have been worked out again
        // from the new size; the old one would leave it off centre.
        QCOMPARE(toast.pos(), DesignCanvas::centredOn(Area, toast.size()));
        toast.hide();
    }

    void notifierReachesConnectedToast()
    {
        auto *toast = new Toast;
        connectNotifierToast(toast);
        connectNotifierToast(toast); // a second call must not show twice or connect twice
        Notifier::instance()->toast(Area, QStringLiteral("Android未连通"), 0);
        QVERIFY(toast->isVisible());
        QCOMPARE(toast->text(), QStringLiteral("Android未连通"));
        delete toast;
        Notifier::instance()->toast(Area, QStringLiteral("after"), 0); // nobody listens: no crash
    }

    void dialogButtons_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<bool>("knowForm");
        QTest::addColumn<int>("confirms");
        QTest::addColumn<int>("cancels");
        QTest::addColumn<int>("knows");
        QTest::newRow("confirm") << "btnConfirm" << false << 1 << 0 << 0;
        QTest::newRow("cancel") << "btnCancel" << false << 0 << 1 << 0;
        QTest::newRow("know") << "btnKnow" << true << 0 << 0 << 1;
        // Closing hides the dialog but is no answer: none of the three signals may fire, on either
        // form.
        QTest::newRow("close") << "btnClose" << false << 0 << 0 << 0;
        QTest::newRow("close on know form") << "btnClose" << true << 0 << 0 << 0;
    }
    void dialogButtons()
    {
        QFETCH(QString, buttonName);
        QFETCH(bool, knowForm);
        QFETCH(int, confirms);
        QFETCH(int, cancels);
        QFETCH(int, knows);
        PublicDialog dialog;
        QSignalSpy confirm(&dialog, &PublicDialog::signalDialogConfirm);
        QSignalSpy cancel(&dialog, &PublicDialog::signalDialogCancel);
        QSignalSpy know(&dialog, &PublicDialog::signalDialogIKnow);
        if (knowForm)
            dialog.setKnowButton(QString());
        // The close button starts hidden, as dialogForms checks, so the two close rows need it
        // switched on.
        dialog.setCloseButtonVisible(true);
        dialog.showInRect(Area, QStringLiteral("确认退出"));
        QVERIFY(dialog.isVisible());
        QPushButton *b = button(dialog, qPrintable(buttonName));
        // A child counts as visible only if its window is shown and it is not hidden itself, so
        // this also fails when a row names a button that its form leaves out.
        QVERIFY(b && b->isVisible());
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(confirm.count(), confirms);
        QCOMPARE(cancel.count(), cancels);
        QCOMPARE(know.count(), knows);
    }

    // Takes one dialog through its forms in sequence, each step starting from the state the last
    // one left. The checks use isHidden because the dialog is not shown until late: children of an
    // unshown window are never visible, while isHidden still tells which were hidden on purpose.
    void dialogForms()
    {
        PublicDialog dialog;
        auto *content = dialog.findChild<QLabel *>(QStringLiteral("tlContent"));
        auto *title = dialog.findChild<QLabel *>(QStringLiteral("textTittle"));
        QVERIFY(content && title);
        QVERIFY(button(dialog, "btnClose")->isHidden());
        QVERIFY(button(dialog, "btnKnow")->isHidden());
        QCOMPARE(button(dialog, "btnConfirm")->text(), QStringLiteral("确定"));
        QCOMPARE(button(dialog, "btnCancel")->text(), QStringLiteral("取消"));
        QCOMPARE(title->text(), QStringLiteral("确认退出"));

        const int titleHeight = title->height();
        dialog.setContent(QString());
        QVERIFY(content->isHidden());
        QCOMPARE(title->height(), titleHeight);
        dialog.setContent(QStringLiteral("未保存的内容将丢失"));
        QVERIFY(!content->isHidden());
        QCOMPARE(content->text(), QStringLiteral("未保存的内容将丢失"));
        QVERIFY(title->height() < titleHeight); // 180 of 220 design pixels

        dialog.setButtonTexts(QStringLiteral("是"), QStringLiteral("否"));
        QCOMPARE(button(dialog, "btnConfirm")->text(), QStringLiteral("是"));
        QCOMPARE(button(dialog, "btnCancel")->text(), QStringLiteral("否"));

        dialog.setKnowButton(QString());
        QCOMPARE(button(dialog, "btnKnow")->text(), QStringLiteral("我知道了"));
        QVERIFY(!button(dialog, "btnKnow")->isHidden());
        QVERIFY(button(dialog, "btnConfirm")->isHidden());
        QVERIFY(button(dialog, "btnCancel")->isHidden());
        dialog.setKnowButton(QStringLiteral("好的"));
        QCOMPARE(button(dialog, "btnKnow")->text(), QStringLiteral("好的"));

        dialog.showOnScreen(QStringLiteral("网络异常"));
        QCOMPARE(title->text(), QStringLiteral("网络异常"));
        dialog.hide();
        dialog.setStayOnTopFlags();
        // The mask keeps only the window type bits, so hints such as staying on top do not disturb
        // the comparison.
        QCOMPARE(dialog.windowFlags() & Qt::WindowType_Mask, Qt::ToolTip);
    }

    void loadingDialogFaces()
    {
        LoadingDialog dialog;
        // QPointer turns null when the movie is destroyed, which is how the check after
        // setLoadingText can tell that the old one was deleted.
        QPointer<QMovie> first = dialog.movie();
        QVERIFY(first);
        QVERIFY(first->isValid());
        QVERIFY(first->frameCount() > 1);
        QCOMPARE(first->state(), QMovie::NotRunning); // a hidden overlay decodes nothing
        QVERIFY(!dialog.isTextFace());
        auto *compact = dialog.findChild<QLabel *>(QStringLiteral("tlLoading"));
        QCOMPARE(compact->movie(), first.data());
        dialog.show();
        QCOMPARE(first->state(), QMovie::Running);
        dialog.hide();
        QCOMPARE(first->state(), QMovie::NotRunning);

        dialog.setLoadingText(QStringLiteral("正在同步..."));
        QVERIFY(dialog.isTextFace());
        QVERIFY(!first); // replaced, not leaked
        auto *textFace = dialog.findChild<QLabel *>(QStringLiteral("tlLoading_2"));
        QCOMPARE(textFace->movie(), dialog.movie());
        // The compact label must have let go of the movie, or it would still refer to the deleted
        // one.
        QCOMPARE(compact->movie(), nullptr);
        QCOMPARE(dialog.movie()->state(), QMovie::NotRunning);
        QCOMPARE(dialog.movie()->scaledSize(), textFace->size());
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("正在同步..."));
        dialog.resolutionRatioChanged();
        QVERIFY(dialog.isTextFace()); // stays on the text face

        // An origin other than (0, 0) exposes a position that ignores where the area lies.
        const QRect area(40, 30, 700, 500);
        dialog.showInRect(area);
        QCOMPARE(dialog.pos(), DesignCanvas::centredOn(area, dialog.size()));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.movie()->state(), QMovie::Running);
        // A new text while shown keeps the picture playing.
        dialog.setLoadingText(QStringLiteral("正在恢复..."));
        QCOMPARE(dialog.movie()->state(), QMovie::Running);
        dialog.hide();
        QCOMPARE(dialog.movie()->state(), QMovie::NotRunning);
    }

    // A press outside the overlay closes it unless the owner asked for presses to be swallowed.
    void loadingDialogOutsidePress_data()
    {
        QTest::addColumn<bool>("closeOnOutside");
        QTest::newRow("closes") << true;
        QTest::newRow("swallows") << false;
    }

    void loadingDialogOutsidePress()
    {
        QFETCH(bool, closeOnOutside);
        LoadingDialog dialog;
        QVERIFY(dialog.closesOnOutsidePress());
        dialog.setCloseOnOutsidePress(closeOnOutside);
        dialog.showInRect(QRect(0, 0, 800, 600));
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(&dialog, Qt::LeftButton, Qt::NoModifier, dialog.rect().center());
        QVERIFY(dialog.isVisible());
        // The press is sent straight to the dialog with a position relative to its own top left
        // corner, so (-30, -30) lies outside it although the dialog receives the event.
        QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(-30, -30));
        QCOMPARE(dialog.isVisible(), !closeOnOutside);
    }
};

// The class is declared in a source file, so the moc output has to be included after it for its
// signals, slots and meta object to be built.
QTEST_MAIN(TestPopups)
#include "tst_popups.moc"
