/*
 * Drives a desktop window against a cloud that is started anew for a case, through helpers that a
 * test class inherits. startProgram() sets up what lasts for the whole run, startCase() makes the
 * cloud and two PCs, and endCase() takes them down. usePc() points the process-wide settings and
 * store at one PC, so it has to run before a window is made for that PC. Several helpers work on
 * m_window, which the case sets itself from newWindow(). A failed QVERIFY leaves only the helper
 * it stands in, so a caller that must stop looks at QTest::currentTestFailed().
 */
#pragma once

// The signed-in desktop against a real lumora-cloud: what the cloud sync programs share (the
// folder chain and uploads, sign-out and quit, restoring, refused archives).
#include "cloud/DownloaderHelper.h"
#include "cloud/UploaderHelper.h"
#include "cloud/ui/CloudDiskWindow.h"
#include "core/AppSettings.h"
#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/TaskInfo.h"
#include "core/ui/LoadingDialog.h"
#include "core/ui/PublicDialog.h"
#include "core/ui/Toast.h"
#include "desktop/DesktopCloudDisk.h"
#include "desktop/DesktopLoader.h"
#include "desktop/DesktopSession.h"
#include "desktop/DesktopSync.h"
#include "desktop/DesktopWindow.h"
#include "desktop/SmoothStackedWidget.h"
#include "login/MqttLogin.h"
#include "login/ui/LoginView.h"
#include "login/ui/LogoutDialog.h"
#include "support/CloudFixture.h"
#include "support/LinkFixture.h"
#include "support/WebTestMain.h"
#include "tiles/BaseItemView.h"
#include "tiles/DesktopItemView.h"
#include "tiles/ItemOpenRule.h"
#include "tiles/LumoraEnum.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace CloudSyncFixture {
inline const QString kPhone = QString::fromLatin1(CloudFixture::kDemoPhone);
inline const QString kPassword = QString::fromLatin1(CloudFixture::kDemoPassword);
inline const QString kNewFolder = QStringLiteral("/gateway/basic/uploader/newFileFolder");
inline const QString kIsExit = QStringLiteral("/gateway/basic/uploader/select/file/list/son/isExit");
// This path is the beginning of kIsExit, so requests have to be compared by the whole path: a
// prefix match on kList would count the kIsExit requests too.
inline const QString kList = QStringLiteral("/gateway/basic/uploader/select/file/list");
inline const QString kDeleteFile = QStringLiteral("/gateway/basic/uploader/deleteFile");
inline const QString kInit = QStringLiteral("/gateway/basic/oss/init/uploadId/oss");
inline const QString kPart = QStringLiteral("/gateway/basic/oss/continue/upload/oss");
inline const QString kMerge = QStringLiteral("/gateway/basic/oss/merge/oss");
inline const QString kShares = QStringLiteral("/gateway/basic/uploader/selectFileList");
inline const QString kUsage = QStringLiteral("/gateway/basic/appUse/hero/save/soft/data");

// One "PC": its own program folder (store, settings file) and data root.
struct Pc {
    // The folder is deleted with the Pc, so the databases in it have to be closed first; endCase()
    // keeps that order.
    QTemporaryDir dir;
    QString ini() const { return dir.filePath(QStringLiteral("Lumora2.ini")); }
    QString dataRoot() const { return dir.filePath(QStringLiteral("data")); }
};

// Plain values copied out of a tile, so a list taken from one window can still be compared after
// that window is deleted.
struct TileRow {
    int type;
    int x;
    int y;
    int page;
    QString path;
    bool operator==(const TileRow &o) const
    {
        return type == o.type && x == o.x && y == o.y && page == o.page && path == o.path;
    }
};

inline QList<TileRow> tileRows(const DesktopWindow *w)
{
    QList<TileRow> out;
    for (const BaseItemView *t : w->signedInTiles()) {
        const DesktopItemInfo *i = t->getDesktopItemInfo();
        out.append({i->getType(), i->getX(), i->getY(), i->getPage(), i->getPath()});
    }
    // Sorted by page, then row, then column, so the order of the window's own list does not
    // matter: (x 240, y 0) comes before (x 0, y 255) on the same page. The path is not in the key,
    // so tiles equal in all four fields have no fixed order.
    std::sort(out.begin(), out.end(), [](const TileRow &a, const TileRow &b) {
        return std::tie(a.page, a.y, a.x, a.type) < std::tie(b.page, b.y, b.x, b.type);
    });
    return out;
}

// Runs tar with an argument list; the archive's bytes.
inline QByteArray tarBytes(const QString &folder, const QStringList &args)
{
    const QString out = QDir(folder).filePath(QStringLiteral("out.tar.gz"));
    QProcess p;
    p.setWorkingDirectory(folder);
    // The arguments go to tar without a shell, so spaces and wildcards in names arrive unchanged.
    // Relative names are resolved against folder, the working directory.
    p.start(QStringLiteral("tar"), QStringList{QStringLiteral("-czf"), out} + args);
    // Empty bytes mean that tar did not start, ran longer than 30 seconds or returned an error;
    // callers have to check for that.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QFile f(out);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    f.close();
    QFile::remove(out);
    return bytes;
}
} // namespace CloudSyncFixture

using namespace CloudSyncFixture;

// Lets a TileRow travel in a QVariant, as test data columns do. The macro specializes a Qt
// template and so has to stand outside the namespace, with the full type name.
Q_DECLARE_METATYPE(CloudSyncFixture::TileRow)

// One "PC" at a time against a fresh lumora-cloud for every case, the desktop driven through the
// login card and its own buttons. A program's test class derives from this and calls
// startProgram(), startCase() and endCase() from its initTestCase(), init() and cleanup().
class CloudSyncCase : public QObject
{
protected:
    void startProgram()
    {
        QVERIFY(m_tmp.isValid());
        // The signal spies record arguments by their registered type, so this has to come before
        // the first spy on a signal that carries such a list.
        qRegisterMetaType<QList<BaseItemView *>>();
        qputenv("XDG_DATA_HOME", m_tmp.filePath(QStringLiteral("xdg")).toUtf8());
        m_brokerPort = refusingTcpPort();
        // A quit is counted instead of ending the test process. The count runs on through all
        // cases, as endCase() does not reset it, so a case compares it with the value it had
        // before.
        DesktopSession::setQuitHandler([this] { ++m_quits; });
    }

    // The cloud has to be running before usePc(), which asks it to write its settings into the
    // PC's file. PC A is the one in use afterwards; a case switches to B with usePc(*m_pcB).
    void startCase()
    {
        m_cloud = std::make_unique<CloudFixture>();
        QVERIFY2(m_cloud->start({QStringLiteral("--demo")}), qPrintable(m_cloud->error()));
        m_pcA = std::make_unique<Pc>();
        m_pcB = std::make_unique<Pc>();
        usePc(*m_pcA);
    }

    // Takes the case down from the user inwards: the window first, then the tasks, the databases
    // and the user info, and only then the cloud and the PC folders they worked with. Deleting a
    // null m_window is harmless, so a case may have dropped its window already.
    void endCase()
    {
        delete m_window;
        m_window = nullptr;
        DownloaderHelper::getInstance()->clearTasks();
        UploaderHelper::getInstance()->clearTasks();
        DataBase::getInstance()->closeDatabases();
        PublicUtils::getInstance()->clearUserInfo();
        m_cloud.reset();
        m_pcA.reset();
        m_pcB.reset();
    }

    // Switches the whole process to one PC and may be called again for the same PC, for instance
    // to change dataSame; the values below are then written anew, replacing any a case has
    // changed.
    void usePc(Pc &pc, bool dataSame = true)
    {
        AppSettings::setSettingsFilePath(pc.ini());
        const QList<QPair<QString, QString>> values = {
            {QStringLiteral("Mqtt/brokerPort"), QString::number(m_brokerPort)},
            {QStringLiteral("Setting/dataRoot"), pc.dataRoot()},
            {QStringLiteral("Setting/dataSame"), dataSame ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("Desktop/usageRetryMs"), QString::number(kUsageRetryMs)},
            // Long enough for any upload on a loaded machine; the cases that give up shorten it.
            {QStringLiteral("Desktop/exitSyncTimeoutMs"), QStringLiteral("120000")},
            {QStringLiteral("Desktop/logoutCloseMs"), QStringLiteral("100")},
        };
        // The part before the first slash is the section and the rest is the key:
        // "Mqtt/brokerPort" gives "Mqtt" and "brokerPort".
        for (const auto &v : values)
            AppSettings::writeIniValue(v.first.section('/', 0, 0), v.first.section('/', 1), v.second);
        m_cloud->writeSettings(pc.ini());
        // The store of the PC used before is closed before the folder changes, so that no open
        // database stays behind in the other PC's folder.
        DataBase::getInstance()->closeDatabases();
        DataBase::getInstance()->setFolder(pc.dir.path());
    }

    // The caller owns the window. endCase() deletes only the one in m_window, so a second window
    // has to be deleted by the case.
    DesktopWindow *newWindow()
    {
        auto *w = new DesktopWindow;
        w->show();
        return w;
    }

    // The window goes as at a restart of the program on the same PC.
    void dropWindow()
    {
        // Unlike endCase(), this keeps the cloud, the PC's folder and its settings, so the next
        // window finds what the last one left on disk.
        delete m_window;
        m_window = nullptr;
        DataBase::getInstance()->closeDatabases();
        PublicUtils::getInstance()->clearUserInfo();
    }

    void typeSignIn(DesktopWindow *w, const QString &phone, const QString &password)
    {
        LoginView *view = w->loginViewWidget();
        auto *editPhone = view->findChild<QLineEdit *>(QStringLiteral("editPhone"));
        auto *editPwd = view->findChild<QLineEdit *>(QStringLiteral("editPwd"));
        auto *btnLogin = view->findChild<QPushButton *>(QStringLiteral("btnLogin"));
        QVERIFY(editPhone && editPwd && btnLogin);
        // Typed keys are added to the text already there, so anything the login view has filled in
        // has to go first.
        editPhone->clear();
        editPwd->clear();
        QTest::keyClicks(editPhone, phone);
        QTest::keyClicks(editPwd, password);
        // A click on a disabled button does nothing, so without this check the failure would show
        // up only later, as a sign-in that never loads.
        QVERIFY(btnLogin->isEnabled());
        QTest::mouseClick(btnLogin, Qt::LeftButton);
    }

    bool signInAndLoad(DesktopWindow *w)
    {
        typeSignIn(w, kPhone, kPassword);
        // The spy starts after the click. Should the desktop load before the wait begins, the
        // signal is missed and the wait runs its full 20 seconds, but isDesktopLoaded() still
        // gives the right answer.
        QSignalSpy loaded(w->desktopLoader(), &DesktopLoader::signalDesktopLoaded);
        const bool ok = loaded.wait(20000) || w->desktopSync()->isDesktopLoaded();
        if (!ok) {
            QStringList paths;
            for (const QJsonValue &v : m_cloud->requests())
                paths << v.toObject().value("path").toString();
            qWarning() << "not loaded; requests:" << paths << "toast:" << w->desktopToast()->text()
                       << w->loginViewWidget()->toastWidget()->text();
        }
        return ok;
    }

    void clickButton(QWidget *dialog, const char *name)
    {
        auto *button = dialog->findChild<QPushButton *>(QLatin1String(name));
        QVERIFY2(button && button->isVisible(), name);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Goes through both steps, the desktop's button and then the popup's, and returns the
    // confirmation dialog, or null when the button or the popup is not showing.
    PublicDialog *openSignOutQuestion()
    {
        auto *btnLogout = button("btnLogout");
        if (!btnLogout || !btnLogout->isVisible())
            return nullptr;
        QTest::mouseClick(btnLogout, Qt::LeftButton);
        LogoutDialog *popup = m_window->desktopSession()->logoutDialog();
        if (!popup || !popup->isVisible())
            return nullptr;
        // Both buttons are called btnLogout, so this one is looked up inside the popup and not
        // through button().
        auto *confirm = popup->findChild<QPushButton *>(QStringLiteral("btnLogout"));
        QTest::mouseClick(confirm, Qt::LeftButton);
        return m_window->desktopSession()->logoutConfirmDialog();
    }

    void changeDatabase()
    {
        DesktopItemInfo clock;
        clock.setType(LumoraEnum::Clock);
        clock.setName(QStringLiteral("时钟"));
        clock.setPath(QStringLiteral("时钟"));
        QVERIFY(m_window->onAppPanelItemAdded(&clock));
    }

    // The first idle minute after a first sign-in uploads the starting desktop; waits for it.
    void settle()
    {
        // The order matters: there has to be a change to send before the idle call, and the upload
        // has to be seen in flight before its end is awaited, or the wait would pass at once with
        // nothing sent.
        QVERIFY(m_window->desktopSync()->databaseChanged());
        m_window->onAppFree();
        QVERIFY(m_window->desktopSync()->isUploadInFlight());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->desktopSync()->isUploadInFlight(), 20000);
        QVERIFY(!storedKey().isEmpty());
        QVERIFY(!m_window->desktopSync()->databaseChanged());
    }

    QPushButton *button(const char *name) const
    {
        return m_window->centralWidget()->findChild<QPushButton *>(QLatin1String(name));
    }
    QString userDir() const { return PublicUtils::getUserDir(); }
    // Reads the settings file each time, so the answer belongs to the PC that usePc() chose last.
    QString storedKey() const
    {
        QString v;
        AppSettings::readIniValue(QStringLiteral("sync"), DesktopSync::settingsKey(), v);
        return v;
    }

    // How long a failed usage report waits before the next try, in these programs: long enough for
    // a check between two tries to see the one before only, on a loaded machine.
    static constexpr int kUsageRetryMs = 400;

    std::unique_ptr<CloudFixture> m_cloud; // a fresh cloud for every case
    QTemporaryDir m_tmp;
    std::unique_ptr<Pc> m_pcA;
    std::unique_ptr<Pc> m_pcB;
    DesktopWindow *m_window = nullptr;
    quint16 m_brokerPort = 0;
    int m_quits = 0;
};
