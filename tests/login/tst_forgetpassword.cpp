/*
 * Walks the password reset dialog from phone number to new password, with clicks and keys on its
 * widgets and a local cloud server answering its requests. The server starts once and keeps its
 * accounts for the whole run, while faults, recorded requests and the dialog are renewed before
 * each test. Tests judge the result by the widgets, the toasts shown and the requests the server
 * recorded. The full reset finally signs in through the login page, which shows that the server
 * took the new password.
 */
#include "core/AppSettings.h"
#include "core/PublicUtils.h"
#include "core/ui/LoadingDialog.h"
#include "core/ui/Toast.h"
#include "login/ui/ForgetPasswordDialog.h"
#include "login/ui/LoginView.h"
#include "support/CloudFixture.h"
#include "support/ToastLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
// The first number is seeded as an account in initTestCase. The second is not, and the tests count
// on the server not knowing it.
const QString kPhone = QStringLiteral("13900000077");
const QString kUnused = QStringLiteral("13900000099");
const QString kIsUse = QStringLiteral("/gateway/user/user/hero/phone/isUse");
// Ends in a slash because the phone number is appended, so requests and faults for this path are
// looked up per number.
const QString kSms = QStringLiteral("/gateway/user/user/getForgetPassCode/");
const QString kCheck = QStringLiteral("/gateway/user/user/check/forgetPasswordCode");
const QString kUpdate = QStringLiteral("/gateway/user/user/app/forgetPassUpdate");
// Keys sent here go to whatever holds the keyboard focus, as a teacher's keys do.
QWidget *const kFocused = nullptr;
} // namespace

// The reset dialog driven through its widgets against lumora-cloud.
class TestForgetPassword : public QObject
{
    Q_OBJECT

    CloudFixture m_cloud;
    QTemporaryDir m_tmp;
    std::unique_ptr<ForgetPasswordDialog> m_dialog;
    std::unique_ptr<ToastLog> m_toasts;

    // A missing widget ends the run with its name. The QVERIFY macros return without a value, so
    // they cannot be used in a helper that returns a pointer.
    template <typename T> T *child(const char *name) const
    {
        T *w = m_dialog->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }
    QLineEdit *edit(const char *name) const { return child<QLineEdit>(name); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    QLabel *label(const char *name) const { return child<QLabel>(name); }
    // As a teacher types: a click into the field, select what is there, type over it. Keys go to
    // whatever holds the focus, so a field that refuses focus loses them.
    void retype(const char *name, const QString &text)
    {
        QLineEdit *field = edit(name);
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() / 2, field->height() / 2));
        QWidget *focus = QApplication::focusWidget();
        // The old text is deleted before the new is typed, so the field passes through empty and
        // through each beginning of the new text. Handlers for text changes run on those states
        // too.
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(focus, Qt::Key_Backspace);
        QTest::keyClicks(focus, text);
    }
    void click(const char *name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    // Counts from the start of the current test, since init clears the recorded requests.
    int count(const QString &path) const { return m_cloud.requests(path).size(); }
    // Waits until the dialog's toast has shown the text since the last such wait.
    bool waitToast(const QString &text) const { return m_toasts->waitShown(text, 10000); }
    // Asks for a code and waits for the stand-in to have sent it.
    QString requestCode(const QString &phone)
    {
        retype("editPhone", phone);
        click("btnGetYan");
        // An empty result means that the success toast did not come in time, so callers check for
        // it before using the code.
        if (!waitToast(QStringLiteral("验证码发送成功")))
            return QString();
        return m_cloud.lastSmsCode(phone);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Lets signals that carry this pointer type be queued or recorded by a signal spy.
        qRegisterMetaType<QNetworkReply *>();
        QVERIFY2(m_cloud.start({QStringLiteral("--demo")}), qPrintable(m_cloud.error()));
        const QString ini = m_tmp.filePath(QStringLiteral("Lumora2.ini"));
        // The server is already running when its settings are written, and the file is in place
        // before a dialog or login page is built.
        m_cloud.writeSettings(ini, 5000);
        AppSettings::setSettingsFilePath(ini);
        // The account is seeded once. After resetEndToEnd its password is "new-pass-7" and no
        // longer "old-pass1", so a later test that signs in must allow for that.
        QVERIFY(m_cloud.seed(QJsonObject{
            {"users", QJsonArray{QJsonObject{{"username", kPhone}, {"password", "old-pass1"}, {"name", "T"}}}}}));
    }

    void init()
    {
        QVERIFY(m_cloud.clearFaults());
        QVERIFY(m_cloud.clearRequests());
        m_dialog.reset(new ForgetPasswordDialog);
        // Has to follow the dialog, because it watches that dialog's own toast widget.
        m_toasts = std::make_unique<ToastLog>(m_dialog->toastWidget());
        m_dialog->show();
        m_dialog->activateWindow();
        // Being visible is not enough: without an active window there is no focus widget, and both
        // retype and the keys sent to kFocused depend on one.
        QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
    }

    // The countdown timer is a child of the dialog and goes with it, so a countdown left running
    // does not reach the next test.
    void cleanup() { m_dialog.reset(); }

    void startState()
    {
        QVERIFY(!button("btnGetYan")->isEnabled());
        QVERIFY(!button("btnNext")->isEnabled());
        QVERIFY(!child<QWidget>("gbSetPassword")->isVisible());
        QCOMPARE(label("lbTitle")->text(), QStringLiteral("忘记密码"));
        QCOMPARE(edit("editPhone")->placeholderText(), QStringLiteral("请输入手机号码"));
        // Letters are dropped as they are typed, leaving "123". Three digits already enable the
        // code button, because the length is judged on the click.
        QTest::keyClicks(edit("editPhone"), QStringLiteral("12ab3"));
        QCOMPARE(edit("editPhone")->text(), QStringLiteral("123"));
        QVERIFY(button("btnGetYan")->isEnabled());
    }

    // Tab walks the text fields and skips the buttons, on both pages.
    void tabWalksTheFields()
    {
        QTRY_COMPARE(QApplication::focusWidget(), edit("editPhone"));
        QTest::keyClicks(kFocused, kPhone);
        QCOMPARE(edit("editPhone")->text(), kPhone);
        QTest::keyClick(kFocused, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), edit("editYan"));
        QTest::keyClicks(kFocused, QStringLiteral("123"));
        QCOMPARE(edit("editYan")->text(), QStringLiteral("123"));
        // Focus wraps from the second field to the first. The phone number has enabled the code
        // button by now, so it is passed over by the tab order and not for being disabled.
        QTest::keyClick(kFocused, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), edit("editPhone"));

        // The pages are swapped by hand to reach the second one without a code from the server.
        // The hidden page loses the focus, so it is set again below.
        child<QWidget>("gbForget")->hide();
        child<QWidget>("gbSetPassword")->show();
        edit("editPwd")->setFocus();
        QTest::keyClicks(kFocused, QStringLiteral("abc123"));
        QTest::keyClick(kFocused, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), edit("editAgainPwd"));
        QTest::keyClicks(kFocused, QStringLiteral("abc123"));
        QCOMPARE(edit("editAgainPwd")->text(), QStringLiteral("abc123"));
        QVERIFY(button("btnComplete")->isEnabled());
    }

    // Unknown number, then a wrong length after it; a code, a wrong code, the new password, and a
    // sign-in with it on the sign-in page.
    void resetEndToEnd()
    {
        QSignalSpy closed(m_dialog.get(), &ForgetPasswordDialog::signalOnClose);
        retype("editPhone", kUnused);
        click("btnGetYan");
        QTRY_VERIFY_WITH_TIMEOUT(label("lbPhoneTips")->isVisible(), 10000);
        QCOMPARE(label("lbPhoneTips")->text(), QStringLiteral("账号不存在"));
        QVERIFY(!m_dialog->loadingDialog()->isVisible());
        // The unknown number must stop at the account check: no SMS request goes out, and the
        // unchanged caption below shows that no countdown began.
        QCOMPARE(count(kSms + kUnused), 0);
        QCOMPARE(button("btnGetYan")->text(), QStringLiteral("获取验证码"));

        // Ten digits, one short of the valid numbers above. The edit alone hides the old message,
        // and the new one is expected right after the click, without waiting for a reply.
        retype("editPhone", QStringLiteral("1390000007"));
        QVERIFY(!label("lbPhoneTips")->isVisible());
        click("btnGetYan");
        QVERIFY(label("lbPhoneTips")->isVisible());
        QCOMPARE(label("lbPhoneTips")->text(), QStringLiteral("手机号码格式不正确"));

        const QString code = requestCode(kPhone);
        QVERIFY(!code.isEmpty());
        QVERIFY(!m_dialog->loadingDialog()->isVisible());
        QVERIFY(!button("btnGetYan")->isEnabled());
        // One check for the unknown number and one for the valid one. The ten-digit number was
        // turned down before a request was made.
        QCOMPARE(count(kIsUse), 2);
        QCOMPARE(QJsonDocument::fromJson(m_cloud.requests(kIsUse).last().toObject().value("body").toString().toUtf8())
                     .object(),
                 (QJsonObject{{"username", kPhone}}));
        QCOMPARE(count(kSms + kPhone), 1);

        // The wrong code is "000000" unless that happens to be the right one, in which case
        // "111111" is used, so the two can never match.
        retype("editYan", code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000"));
        QVERIFY(button("btnNext")->isEnabled());
        click("btnNext");
        QTRY_VERIFY_WITH_TIMEOUT(label("lbPwdErrorTips")->isVisible(), 10000);
        QCOMPARE(label("lbPwdErrorTips")->text(), QStringLiteral("验证码错误"));
        retype("editYan", code);
        QVERIFY(!label("lbPwdErrorTips")->isVisible());
        click("btnNext");
        QTRY_VERIFY_WITH_TIMEOUT(child<QWidget>("gbSetPassword")->isVisible(), 10000);
        QVERIFY(!child<QWidget>("gbForget")->isVisible());
        QCOMPARE(label("lbTitle")->text(), QStringLiteral("设置密码"));
        // Moving to the second page ends the countdown early; the caption is back although the
        // sixty seconds have not passed.
        QCOMPARE(button("btnGetYan")->text(), QStringLiteral("获取验证码"));

        // Too short, then two different ones: nothing goes out.
        retype("editPwd", QStringLiteral("abcde"));
        retype("editAgainPwd", QStringLiteral("abcde"));
        click("btnComplete");
        QVERIFY(label("lbSetPwdTips")->isVisible());
        retype("editPwd", QStringLiteral("new-pass-7"));
        QVERIFY(!label("lbSetPwdTips")->isVisible());
        retype("editAgainPwd", QStringLiteral("new-pass-8"));
        click("btnComplete");
        QVERIFY(label("lbAgainSetPwdTips")->isVisible());
        QCOMPARE(count(kUpdate), 0);
        retype("editAgainPwd", QStringLiteral("new-pass-7"));
        click("btnComplete");
        QVERIFY(waitToast(QStringLiteral("修改成功")));
        QVERIFY(!m_dialog->loadingDialog()->isVisible());
        // wait() counts only signals that arrive after it is called, so the dialog has to close
        // after its toast and not together with it.
        QVERIFY(closed.wait(5000));
        // Two codes were sent for checking, the wrong one first, so the last request must hold the
        // right one.
        QCOMPARE(QJsonDocument::fromJson(m_cloud.requests(kCheck).last().toObject().value("body").toString().toUtf8())
                     .object(),
                 (QJsonObject{{"username", kPhone}, {"code", code}}));

        // The teacher signs in with the new password.
        LoginView view;
        view.show();
        QSignalSpy success(&view, &LoginView::signalLoginSuccess);
        QTest::keyClicks(view.findChild<QLineEdit *>("editPhone"), kPhone);
        QTest::keyClicks(view.findChild<QLineEdit *>("editPwd"), QStringLiteral("new-pass-7"));
        QTest::mouseClick(view.findChild<QPushButton *>("btnLogin"), Qt::LeftButton);
        QVERIFY(success.wait(10000));
        QCOMPARE(PublicUtils::getInstance()->getUserInfo()->getPassword(), QStringLiteral("new-pass-7"));
    }

    // The countdown: "60" at once, 59 … 1, then usable again; editing the phone meanwhile does not
    // enable the button. The SMS reply is still taken after the phone was edited.
    void countdownAndEditedPhone()
    {
        // The half-second delay, used for one request, holds the SMS reply back so that the phone
        // can be edited while it is outstanding.
        QVERIFY(m_cloud.setFault(kSms + kPhone, {{"delayMs", 500}, {"times", 1}}));
        retype("editPhone", kPhone);
        click("btnGetYan");
        QTRY_COMPARE_WITH_TIMEOUT(button("btnGetYan")->text(), QStringLiteral("60"), 10000);
        retype("editPhone", QStringLiteral("1390000"));
        QVERIFY(waitToast(QStringLiteral("验证码发送成功")));
        QVERIFY(!m_dialog->loadingDialog()->isVisible());
        QVERIFY(!button("btnGetYan")->isEnabled());
        // Found by type among the dialog's direct children. Another QTimer placed there could be
        // picked instead and leave the countdown running.
        QTimer *timer = m_dialog->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(timer);
        timer->stop(); // the calls below stand for the seconds
        // Real seconds may have passed before the timer was stopped, so the start is a range and
        // the loop goes on from the value found.
        int left = m_dialog->countdownValue();
        QVERIFY(left > 50 && left <= 60);
        // From 58, for example, 57 calls bring the caption down to "1", with the button disabled
        // at each step.
        while (left > 1) {
            QVERIFY(QMetaObject::invokeMethod(m_dialog.get(), "updateTimer"));
            --left;
            QCOMPARE(button("btnGetYan")->text(), QString::number(left));
            QVERIFY(!button("btnGetYan")->isEnabled());
        }
        // The step after "1" shows no "0": it sets the value back to 60 and restores the caption.
        // The button becomes usable although the field holds just "1390000".
        QVERIFY(QMetaObject::invokeMethod(m_dialog.get(), "updateTimer"));
        QCOMPARE(m_dialog->countdownValue(), 60);
        QCOMPARE(button("btnGetYan")->text(), QStringLiteral("获取验证码"));
        QVERIFY(button("btnGetYan")->isEnabled());
    }

    // Failures: gateway messages and a lost connection, each leaving no overlay behind.
    void failuresShowMessages_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("shown");
        QTest::newRow("gateway refusal") << QJsonObject{{"code", 500}, {"msg", "服务繁忙"}} << "服务繁忙";
        QTest::newRow("connection lost") << QJsonObject{{"drop", true}} << "网络异常,请检查网络状态";
    }
    void failuresShowMessages()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, shown);
        // Limits the fault to one request; init clears what is left of it before the next row.
        fault.insert("times", 1);
        QVERIFY(m_cloud.setFault(kIsUse, fault));
        retype("editPhone", kPhone);
        click("btnGetYan");
        QVERIFY(waitToast(shown));
        QVERIFY(!m_dialog->loadingDialog()->isVisible());
        // A failed account check must end the attempt, so no code is requested after it.
        QCOMPARE(count(kSms + kPhone), 0);
    }

    void eyeButtonsAndClose()
    {
        QSignalSpy closed(m_dialog.get(), &ForgetPasswordDialog::signalOnClose);
        child<QWidget>("gbForget")->hide();
        child<QWidget>("gbSetPassword")->show();
        QVERIFY(!button("btnEye")->isVisible());
        QTest::keyClicks(edit("editPwd"), QStringLiteral("secret1"));
        // The eye button appears once the password field has text and stays hidden while it is
        // empty.
        QVERIFY(button("btnEye")->isVisible());
        QCOMPARE(edit("editPwd")->echoMode(), QLineEdit::Password);
        click("btnEye");
        QCOMPARE(edit("editPwd")->echoMode(), QLineEdit::Normal);
        // The icon follows the state of the text: open while it can be read, closed while it is
        // masked.
        QVERIFY(button("btnEye")->styleSheet().contains(QStringLiteral("btn_eye_open")));
        click("btnEye");
        QCOMPARE(edit("editPwd")->echoMode(), QLineEdit::Password);
        QVERIFY(button("btnEye")->styleSheet().contains(QStringLiteral("btn_eye_close")));
        QVERIFY(!button("btnComplete")->isEnabled());
        // One character in the second field is enough to enable the button, even though the
        // passwords differ. Length and equality are judged on the click.
        QTest::keyClicks(edit("editAgainPwd"), QStringLiteral("s"));
        QVERIFY(button("btnComplete")->isEnabled());
        click("btnClose");
        // Compared without waiting, so closing must emit the signal during the click itself, and
        // exactly once.
        QCOMPARE(closed.count(), 1);
    }
};

QTEST_MAIN(TestForgetPassword)
#include "tst_forgetpassword.moc"
