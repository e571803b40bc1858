/*
 * Drives one round trip through a real DesktopWindow: sign in against the cloud fixture, pick a
 * picture, sign out, wipe the local data, sign in again and compare colours. initTestCase points
 * settings, data and database into one temporary directory and replaces the file picker before the
 * window is built. signIn and signOut work the widgets by object name and wait for signals of the
 * loader and the session. The picture is recognised by the average colour of a grab of the
 * window's frame.
 */
#include "PixelColour.h"
#include "core/AppSettings.h"
#include "core/DataBase.h"
#include "core/PublicUtils.h"
#include "core/ui/PublicDialog.h"
#include "core/ui/Toast.h"
#include "desktop/DesktopLoader.h"
#include "desktop/DesktopSession.h"
#include "desktop/DesktopSync.h"
#include "desktop/DesktopWindow.h"
#include "login/ui/LoginView.h"
#include "login/ui/LogoutDialog.h"
#include "support/CloudFixture.h"
#include "support/LinkFixture.h"
#include "tiles/ListItemBackground.h"
#include "tiles/SettingDialog.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace
{

const QColor kOwn(30, 60, 200);

// Returns the first visible top-level widget of type T, or null when there is none. A childName
// narrows the match to a window holding such a descendant, so the caller can then look that child
// up without a null check.
template <typename T> T *visibleTopLevel(const QString &childName = QString())
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w))
            if (t->isVisible() && (childName.isEmpty() || t->template findChild<QWidget *>(childName)))
                return t;
    return nullptr;
}

// w must not be null, since its size is read to find the middle.
void click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() / 2, w->height() / 2));
}

} // namespace

// A teacher's own background, chosen in the settings window, leaves with the desktop archive at
// sign-out and comes back on a PC that has nothing of the teacher: the sign-in restores it from
// the stand-in cloud and the desktop shows it again. All through the real widgets.
class TestSettingSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void backgroundTravelsWithSignOutAndIn();

private:
    bool signIn();
    void signOut();
    QColor backgroundColour() const { return averageColour(frame->grab().toImage()); }

    CloudFixture cloud;
    QTemporaryDir dir;
    // Created in initTestCase and deleted in cleanupTestCase; frame is a child of it and goes with
    // it.
    DesktopWindow *window = nullptr;
    QFrame *frame = nullptr;
    // What the replaced file picker hands back. It is read at the time of the call, so it has to
    // be set before the tile is clicked.
    QString picked;
};

void TestSettingSession::initTestCase()
{
    qRegisterMetaType<QNetworkReply *>();
    QVERIFY(dir.isValid());
    // Set before the window exists, because Qt derives its standard data paths on Linux from this
    // variable.
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("xdg")).toUtf8());
    QVERIFY2(cloud.start({QStringLiteral("--demo")}), qPrintable(cloud.error()));
    const QString ini = dir.filePath(QStringLiteral("Lumora2.ini"));
    cloud.writeSettings(ini, 5000);
    AppSettings::setSettingsFilePath(ini);
    AppSettings::writeIniValue(QStringLiteral("Setting"), QStringLiteral("dataRoot"),
                               dir.filePath(QStringLiteral("data")));
    // Data sync has to be on: the second sign-in depends on the upload made by the sign-out.
    AppSettings::writeIniValue(QStringLiteral("Setting"), QStringLiteral("dataSame"), QStringLiteral("1"));
    AppSettings::writeIniValue(QStringLiteral("Mqtt"), QStringLiteral("brokerPort"), QString::number(refusingTcpPort()));
    AppSettings::writeIniValue(QStringLiteral("Desktop"), QStringLiteral("logoutCloseMs"), QStringLiteral("50"));
    DataBase::getInstance()->setFolder(dir.filePath(QStringLiteral("db")));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("db"))));
    SettingDialog::setFilePicker(
        [this](QWidget *, const QString &, const QString &, const QString &) { return picked; });

    window = new DesktopWindow;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    frame = window->findChild<QFrame *>(QStringLiteral("frame"));
}

void TestSettingSession::cleanupTestCase()
{
    delete window;
}

bool TestSettingSession::signIn()
{
    LoginView *login = window->loginViewWidget();
    auto *phone = login->findChild<QLineEdit *>(QStringLiteral("editPhone"));
    auto *password = login->findChild<QLineEdit *>(QStringLiteral("editPwd"));
    // The same window serves both sign-ins, and keyClicks adds to whatever text a field still
    // holds.
    phone->clear();
    password->clear();
    QTest::keyClicks(phone, QString::fromLatin1(CloudFixture::kDemoPhone));
    QTest::keyClicks(password, QString::fromLatin1(CloudFixture::kDemoPassword));
    // Attached before the click, so that a load which finishes early is counted too.
    QSignalSpy loaded(window->desktopLoader(), &DesktopLoader::signalDesktopLoaded);
    click(login->findChild<QPushButton *>(QStringLiteral("btnLogin")));
    // A PC without the teacher's store is offered the cloud's copy: yes.
    return QTest::qWaitFor(
        [&] {
            // The condition is polled while events run, so the question is answered if it turns up
            // and the wait simply goes on if it does not. The loaded signal ends the wait with
            // true; after 30 seconds signIn returns false.
            if (auto *question = visibleTopLevel<PublicDialog>(QStringLiteral("btnConfirm")))
                click(question->findChild<QPushButton *>(QStringLiteral("btnConfirm")));
            return loaded.count() > 0;
        },
        30000);
}

// Passes two dialogs: the window's button opens the logout dialog, whose own button, also named
// btnLogout, leads to the confirmation.
void TestSettingSession::signOut()
{
    click(window->findChild<QPushButton *>(QStringLiteral("btnLogout")));
    QVERIFY(window->desktopSession()->logoutDialog());
    click(window->desktopSession()->logoutDialog()->findChild<QPushButton *>(QStringLiteral("btnLogout")));
    QTRY_VERIFY(window->desktopSession()->logoutConfirmDialog() &&
                window->desktopSession()->logoutConfirmDialog()->isVisible());
    QSignalSpy settled(window->desktopSession(), &DesktopSession::signalLogoutSettled);
    click(window->desktopSession()->logoutConfirmDialog()->findChild<QPushButton *>(QStringLiteral("btnConfirm")));
    // The sign-out first waits for the store's upload, as long as the program's own bound allows on
    // a slow machine; then it signs out and closes the store.
    QTRY_VERIFY_WITH_TIMEOUT(!settled.isEmpty(), DesktopSync::kExitSyncTimeoutMs + 60000);
    QCOMPARE(settled.first().first().toBool(), true);
    QVERIFY(!PublicUtils::getInstance()->isLogin());
}

void TestSettingSession::backgroundTravelsWithSignOutAndIn()
{
    QVERIFY(signIn());
    // Both values are taken while the teacher is signed in and kept for the wipe below, which runs
    // signed out.
    const QString userDir = PublicUtils::getUserDir();
    const QString archiveKey = DesktopSync::settingsKey();

    click(window->findChild<QPushButton *>(QStringLiteral("btnSetting")));
    SettingDialog *settings = visibleTopLevel<SettingDialog>();
    QVERIFY(settings);
    // A single flat colour makes the average of the grabbed frame comparable with kOwn.
    QImage own(800, 450, QImage::Format_RGB32);
    own.fill(kOwn);
    picked = dir.filePath(QStringLiteral("own.png"));
    QVERIFY(own.save(picked));
    auto *list = settings->findChild<QListWidget *>(QStringLiteral("listBg"));
    // Row 8 is the tile that asks the file picker. It is scrolled into view first, because the
    // click needs a visible tile.
    list->scrollToItem(list->item(8));
    auto *tile = qobject_cast<ListItemBackground *>(list->itemWidget(list->item(8)));
    QVERIFY(tile->isVisible());
    click(tile->findChild<QWidget *>(QStringLiteral("gbGroup")));
    QVERIFY2(!settings->dialogToast()->isVisible(), qPrintable(settings->dialogToast()->text()));
    QCOMPARE(window->currentBackgroundType(), 2);
    // A distance instead of equality, since the grab also contains the frame's child widgets,
    // which shift the average.
    QVERIFY(colourDistance(backgroundColour(), kOwn) < 12);
    click(settings->findChild<QPushButton *>(QStringLiteral("btnClose")));
    QTRY_VERIFY(!visibleTopLevel<SettingDialog>());

    // Sign-out with data sync on sends the changed store to the cloud first.
    signOut();
    QCOMPARE(window->currentBackgroundType(), 0);
    // Far above the 12 and 16 allowed for a match, so the picture cannot pass as both shown and
    // gone.
    QVERIFY(colourDistance(backgroundColour(), kOwn) > 60);

    // Another PC: no store, no picture, no memory of the archive.
    QTRY_VERIFY(!DataBase::getInstance()->isOpen());
    // The store must be closed by now: Windows refuses to delete an open file, and elsewhere the
    // open handle would keep the old data alive.
    QVERIFY(QDir(dir.filePath(QStringLiteral("db"))).removeRecursively());
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("db"))));
    QVERIFY(QDir(userDir).removeRecursively());
    AppSettings::writeIniValue(QStringLiteral("sync"), archiveKey, QString());

    QVERIFY(signIn());
    QCOMPARE(window->currentBackgroundType(), 2);
    QVERIFY(QFile::exists(SettingDialog::backgroundTarget()));
    QVERIFY2(colourDistance(backgroundColour(), kOwn) < 16, qPrintable(backgroundColour().name()));
}

QTEST_MAIN(TestSettingSession)
#include "tst_settingsession.moc"
