// The file fast pass window's rows and lists, and its answers to the phone's requests, against a
// real broker: reports of received files make rows, requests make offered rows and transfers,
// the teacher's clicks work the edit mode.
#include "core/AppSettings.h"
#include "core/PublicUtils.h"
#include "core/ui/Toast.h"
#include "filemanager/FastPassLists.h"
#include "filemanager/FileFastPassWindow.h"
#include "filemanager/ItemPassFIle.h"
#include "login/ui/QrCodeWidget.h"
#include "messaging/MqttBusiness.h"
#include "messaging/TcpServerHelper.h"
#include "support/FileChooser.h"
#include "support/LinkFixture.h"
#include "support/MosquittoFixture.h"
#include "support/ToastLog.h"

#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScroller>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
const QString W = QStringLiteral("00:E0:4C:68:01:23");
const QString P = QStringLiteral("AA:BB:CC:DD:EE:01");
constexpr int Up = ItemPassFIle::Upload;
constexpr int Down = ItemPassFIle::Download;
} // namespace

// Catches what the window hands to the desktop's opener instead of starting a program.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

class TestFastPassLists : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void rowProgress_data();
    void rowProgress();
    void senderNames_data();
    void senderNames();
    void receivedRowsKeyedByTaskAndPath();
    void editMode();
    void deleteInUploadList();
    void offeredRowsAndTheirDelete();
    void tooManyFilesChosen();
    void windowWidensBesideRows();
    void openingARow();
    void hoverHint();
    void uploadRowsBounded();
    void phoneCancels();
    void networkChanges();
    void waitingSendersBounded();

private:
    template <typename T> T *part(const char *name) const { return window->findChild<T *>(QLatin1String(name)); }
    void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // A report of the receiver, as a transfer sends it.
    void report(qlonglong task, const QString &path, int progress, int position = 0)
    {
        window->onRecvFileProgress(task, P, path, QFileInfo(path).fileName(), QFileInfo(path).suffix().toUpper(),
                                   1000, QStringLiteral("张老师"), progress, position);
    }
    ItemPassFIle *row(int kind, int i) const { return window->lists()->row(kind, i); }
    int rows(int kind) const { return window->lists()->rowCount(kind); }
    QStringList chooseFiles(int count);

    QTemporaryDir tmp;
    MosquittoFixture broker;
    std::unique_ptr<MqttBusiness> link;
    FileFastPassWindow *window = nullptr;
    QString hotspotLog;
    QString hotspotState;
    int chooseRound = 0;
};

void TestFastPassLists::initTestCase()
{
    QVERIFY(tmp.isValid());
    QVERIFY(broker.start());
    writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), broker.port()},
                       {QStringLiteral("Transfer/tcpPort"), freeTcpPort()},
                       {QStringLiteral("Transfer/receiverTimeoutMs"), 60000},
                       {QStringLiteral("BindAndroid/windowsMac"), W},
                       {QStringLiteral("Setting/dataRoot"), tmp.filePath(QStringLiteral("data"))},
                       {QStringLiteral("Setting/hotspotInterface"), QStringLiteral("lo")}});
    hotspotLog = tmp.filePath(QStringLiteral("hotspot.log"));
    hotspotState = tmp.filePath(QStringLiteral("hotspot.state"));
    const QString program = tmp.filePath(QStringLiteral("Tethermate.exe"));
    writeFile(program, QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\ncase \"$1\" in\n"
                                      "info) printf 'ssid:Room\\r\\npassword:pw\\r\\n' ;;\n"
                                      "status) cat '%2' ;;\nesac\n")
                           .arg(hotspotLog, hotspotState)
                           .toUtf8());
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    PublicUtils::setHotspotProgram(program);
    link = std::make_unique<MqttBusiness>();
    PublicUtils::getInstance()->setMqttBusiness(link.get());
    QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 15000);
}

void TestFastPassLists::init()
{
    window = new FileFastPassWindow;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    for (const char *list : {"listViewUpload", "listViewDownload"})
        QScroller::ungrabGesture(part<QListWidget>(list)->viewport());
}

void TestFastPassLists::cleanup()
{
    delete window;
    window = nullptr;
}

QStringList TestFastPassLists::chooseFiles(int count)
{
    const QString folder = tmp.filePath(QStringLiteral("chosen%1").arg(++chooseRound));
    QStringList files;
    for (int i = 0; i < count; ++i) {
        files << folder + QStringLiteral("/文件%1.txt").arg(i);
        writeFile(files.last(), patternBytes(100 + i, i));
    }
    chooseFilesWhenAsked(files);
    click(part<QPushButton>("btnSelectFile"));
    return files;
}

void TestFastPassLists::rowProgress_data()
{
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("open");
    QTest::newRow("below range") << -5 << 0 << false;
    QTest::newRow("start") << 0 << 0 << false;
    QTest::newRow("under way") << 42 << 42 << false;
    QTest::newRow("complete") << 100 << 100 << true;
    QTest::newRow("above range") << 150 << 100 << true;
}

// Progress is clamped; a complete row trades its bar and cancel button for "打开", and its
// cancel does nothing any more.
void TestFastPassLists::rowProgress()
{
    QFETCH(int, progress);
    QFETCH(int, shown);
    QFETCH(bool, open);
    ItemPassFIle item(Up, 1, P, tmp.filePath(QStringLiteral("x.txt")), 0);
    item.show();
    QSignalSpy cancelled(&item, &ItemPassFIle::signalCancelFilePass);
    item.setProgress(progress);
    QCOMPARE(item.getProgress(), shown);
    auto *bar = item.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QCOMPARE(bar->value(), shown);
    QCOMPARE(bar->isVisible(), !open);
    QCOMPARE(item.findChild<QPushButton *>(QStringLiteral("btnOpenFile"))->isVisible(), open);
    auto *cancel = item.findChild<QPushButton *>(QStringLiteral("btnCancelFilePass"));
    QCOMPARE(cancel->isVisible(), !open);
    item.on_btnCancelFilePass_clicked();
    QCOMPARE(cancelled.size(), open ? 0 : 1);
}

void TestFastPassLists::senderNames_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QString>("shown");
    QTest::newRow("second taker") << "张老师" << QStringList{"李老师"} << "张老师、李老师";
    QTest::newRow("same taker twice") << "张老师" << QStringList{"李老师", "李老师", "张老师"} << "张老师、李老师";
    QTest::newRow("empty name adds nothing") << "张老师" << QStringList{""} << "张老师";
    QTest::newRow("no first taker") << "" << QStringList{"李老师"} << "李老师";
    QTest::newRow("case counts") << "Tom" << QStringList{"tom"} << "Tom、tom";
}

void TestFastPassLists::senderNames()
{
    QFETCH(QString, first);
    QFETCH(QStringList, added);
    QFETCH(QString, shown);
    ItemPassFIle item(Down, 1, P, tmp.filePath(QStringLiteral("x.txt")), 0);
    item.setFileInfo(QStringLiteral("x.txt"), QStringLiteral("TXT"), 5, first);
    for (const QString &name : added)
        item.addSenderName(name);
    QCOMPARE(item.userText(), shown);
}

// One row per task and path: two reports of one file move one row, the same file in another task
// is another row, and the newest row is on top.
void TestFastPassLists::receivedRowsKeyedByTaskAndPath()
{
    const QString a = tmp.filePath(QStringLiteral("r/a.txt"));
    report(1, a, 10);
    report(1, a, 60);
    QCOMPARE(rows(Up), 1);
    QCOMPARE(row(Up, 0)->getProgress(), 60);
    report(2, a, 5, 3);
    QCOMPARE(rows(Up), 2);
    QCOMPARE(row(Up, 0)->getTaskId(), 2);
    QCOMPARE(row(Up, 0)->getFilePosition(), 3);
    QCOMPARE(row(Up, 1)->getProgress(), 60);
    QCOMPARE(row(Up, 0)->findChild<QLabel *>(QStringLiteral("tvType"))->text(), QStringLiteral("TXT"));
    QCOMPARE(row(Up, 0)->findChild<QLabel *>(QStringLiteral("tvSize"))->text(), QStringLiteral("1000B"));
}

// "管理" ticks every row; unticking one clears select-all, ticking it again sets it; rows that come
// in edit mode follow the select-all box; "取消" hides the ticks and rows after it come without.
void TestFastPassLists::editMode()
{
    report(1, tmp.filePath(QStringLiteral("e/a.txt")), 10);
    report(1, tmp.filePath(QStringLiteral("e/b.txt")), 10);
    auto *manage = part<QPushButton>("btnManageUpload");
    auto *selectAll = part<QPushButton>("btnSelectAllUpload");
    QVERIFY(manage->isVisible());
    click(manage);
    QVERIFY(!manage->isVisible());
    for (const char *shown : {"btnSelectAllUpload", "btnDeleteUpload", "btnCancelEdtUpload"})
        QVERIFY2(part<QPushButton>(shown)->isVisible(), shown);
    auto tick = [&](int i) { return row(Up, i)->findChild<QPushButton *>(QStringLiteral("btnSelect")); };
    for (int i = 0; i < 2; ++i)
        QVERIFY(tick(i)->isVisible() && row(Up, i)->isSelected());
    QVERIFY(window->lists()->isAllSelected(Up));
    QVERIFY(selectAll->styleSheet().contains(QStringLiteral("select_file_pass_select.png")));

    click(tick(1));
    QVERIFY(!row(Up, 1)->isSelected());
    QVERIFY(!window->lists()->isAllSelected(Up));
    QVERIFY(selectAll->styleSheet().contains(QStringLiteral("select_file_pass_normal.png")));
    click(tick(1));
    QVERIFY(window->lists()->isAllSelected(Up));

    report(1, tmp.filePath(QStringLiteral("e/c.txt")), 10);
    QVERIFY(tick(0)->isVisible() && row(Up, 0)->isSelected());
    click(selectAll);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!row(Up, i)->isSelected());
    report(1, tmp.filePath(QStringLiteral("e/d.txt")), 10);
    QVERIFY(tick(0)->isVisible() && !row(Up, 0)->isSelected());

    click(part<QPushButton>("btnCancelEdtUpload"));
    QVERIFY(manage->isVisible());
    QVERIFY(!selectAll->isVisible());
    for (int i = 0; i < rows(Up); ++i)
        QVERIFY(!tick(i)->isVisible() && !row(Up, i)->isSelected());
    report(1, tmp.filePath(QStringLiteral("e/e.txt")), 10);
    QVERIFY(!tick(0)->isVisible());
}

// Delete in the upload list: a whole file's row just goes, its file stays; an unfinished one is
// cancelled, which tells its phone.
void TestFastPassLists::deleteInUploadList()
{
    const QString done = tmp.filePath(QStringLiteral("d/done.txt"));
    writeFile(done, "kept");
    report(7, done, 100, 0);
    report(7, tmp.filePath(QStringLiteral("d/coming.txt")), 30, 1);
    MqttWatch watch(broker, QStringLiteral("/edu/dsf/filepass/#"));
    QVERIFY(watch.ready());
    click(part<QPushButton>("btnManageUpload"));
    click(part<QPushButton>("btnDeleteUpload"));
    QCOMPARE(rows(Up), 0);
    QVERIFY(QFileInfo::exists(done));
    QVERIFY(watch.waitFor(QStringLiteral("/edu/dsf/filepass/") + P));
    const QList<WatchedMessage> sent = watch.on(QStringLiteral("/edu/dsf/filepass/") + P);
    QCOMPARE(sent.size(), 1);
    const QJsonObject e = QJsonDocument::fromJson(sent.at(0).payload).object();
    QCOMPARE(e.value(QStringLiteral("action")).toString(), QStringLiteral("cancelPass"));
    QCOMPARE(e.value(QStringLiteral("data")).toObject(),
             (QJsonObject{{QStringLiteral("taskid"), 7}, {QStringLiteral("filePosition"), 1}}));
    QVERIFY(part<QPushButton>("btnManageUpload")->isHidden());
    QVERIFY(part<QWidget>("gbuploadPage")->isHidden());
}

// A phone taking the chosen files gets one offered row per file that still exists; deleting them
// in edit mode takes them off the chosen files, and the lower code goes bare with the last.
void TestFastPassLists::offeredRowsAndTheirDelete()
{
    window->onFileFastPass(QStringLiteral("win2phone"), 20, P, QStringLiteral("张老师"), QStringLiteral("1"));
    QCOMPARE(rows(Down), 0);
    QVERIFY(window->transfers().isEmpty());

    const QStringList files = chooseFiles(3);
    QTRY_COMPARE(window->chosenFiles(), files);
    auto *lower = part<QrCodeWidget>("qrViewToPhone");
    QVERIFY(lower->qrText().contains("type=toPhone"));
    QFile::remove(files.at(1));
    window->onFileFastPass(QStringLiteral("win2phone"), 21, P, QStringLiteral("张老师"), QStringLiteral("1"));
    QCOMPARE(rows(Down), 2);
    QCOMPARE(row(Down, 0)->getFilePosition(), 0);
    QCOMPARE(row(Down, 1)->getFilePosition(), 2);
    QCOMPARE(row(Down, 1)->findChild<QLabel *>(QStringLiteral("tvType"))->text(), QStringLiteral("TXT"));
    QCOMPARE(window->transfers().size(), 1);
    QCOMPARE(window->transfers().at(0)->transferType(), int(TcpServerHelper::SendFiles));
    QVERIFY(row(Down, 0)->findChild<QPushButton *>(QStringLiteral("btnOpenFile"))->isVisible());
    QVERIFY(!row(Down, 0)->findChild<QProgressBar *>(QStringLiteral("progressBar"))->isVisible());

    click(part<QPushButton>("btnManageDownload"));
    click(row(Down, 1)->findChild<QPushButton *>(QStringLiteral("btnSelect")));
    click(part<QPushButton>("btnDeleteDownload"));
    QCOMPARE(rows(Down), 1);
    QCOMPARE(window->chosenFiles(), (QStringList{files.at(1), files.at(2)}));
    QVERIFY(lower->qrText().contains("type=toPhone"));
    click(part<QPushButton>("btnManageDownload"));
    click(part<QPushButton>("btnDeleteDownload"));
    QCOMPARE(rows(Down), 0);
    // The vanished file is still chosen: the code keeps the network part.
    QCOMPARE(window->chosenFiles(), QStringList{files.at(1)});
    QVERIFY(lower->qrText().contains("type=toPhone"));

    // Without any chosen file left the code is the bare page address.
    writeFile(files.at(1), "back");
    window->onFileFastPass(QStringLiteral("win2phone"), 22, P, QStringLiteral("张老师"), QStringLiteral("1"));
    QCOMPARE(rows(Down), 1);
    click(part<QPushButton>("btnManageDownload"));
    click(part<QPushButton>("btnDeleteDownload"));
    QVERIFY(window->chosenFiles().isEmpty());
    QVERIFY(lower->qrText().endsWith("/hmteacher/#/download/mobile"));
    QVERIFY(QFileInfo::exists(files.at(0)));
    // A new choice clears the download list.
    window->onFileFastPass(QStringLiteral("win2phone"), 23, P, QStringLiteral("张老师"), QStringLiteral("1"));
    QCOMPARE(rows(Down), 0);
    chooseFiles(1);
    QTRY_COMPARE(window->chosenFiles().size(), 1);
    window->onFileFastPass(QStringLiteral("win2phone"), 24, P, QStringLiteral("张老师"), QStringLiteral("1"));
    QCOMPARE(rows(Down), 1);
    chooseFiles(2);
    QTRY_COMPARE(window->chosenFiles().size(), 2);
    QCOMPARE(rows(Down), 0);
}

void TestFastPassLists::tooManyFilesChosen()
{
    const QStringList ten = chooseFiles(10);
    QTRY_COMPARE(window->chosenFiles(), ten);
    window->onFileFastPass(QStringLiteral("win2phone"), 30, P, QStringLiteral("张老师"), QStringLiteral("1"));
    QCOMPARE(rows(Down), 10);
    ToastLog toasts(window->toast());
    chooseFiles(11);
    QTRY_COMPARE(toasts.texts(), QStringList{QStringLiteral("最多可选择10个文件")});
    QCOMPARE(window->chosenFiles(), ten);
    QCOMPARE(rows(Down), 10);
}

// Empty lists: the narrow window where it is; the first row: wide and centred; empty again: narrow
// in place.
void TestFastPassLists::windowWidensBesideRows()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const float rx = float(screen.width()) / 3840;
    QCOMPARE(window->width(), int(1220 * rx));
    window->move(10, 10);
    report(1, tmp.filePath(QStringLiteral("w/a.txt")), 100);
    QCOMPARE(window->width(), int(2620 * rx));
    QCOMPARE(window->x(), (screen.width() - window->width()) / 2);
    QVERIFY(part<QWidget>("gbuploadPage")->isVisible() && part<QWidget>("gbdownloadPage")->isVisible());
    QVERIFY(part<QWidget>("btnManageUpload")->isVisible());
    QVERIFY(part<QWidget>("btnManageDownload")->isHidden());
    auto *buttons = part<QWidget>("gbBtnTop");
    QCOMPARE(buttons->x() + buttons->width(), int(2600 * rx));
    // Wide, it stays where the teacher drags it while reports come in.
    const QPoint centred = window->pos();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(window, QPoint(45, 25));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(45, 25));
    const QPoint dragged = window->pos();
    QCOMPARE(dragged, centred + QPoint(40, 20));
    report(1, tmp.filePath(QStringLiteral("w/b.txt")), 50);
    QCOMPARE(window->pos(), dragged);
    window->move(20, 30);
    click(part<QPushButton>("btnManageUpload"));
    click(part<QPushButton>("btnDeleteUpload"));
    QCOMPARE(window->width(), int(1220 * rx));
    QCOMPARE(window->pos(), QPoint(20, 30));
    QVERIFY(part<QWidget>("gbuploadPage")->isHidden());
    QCOMPARE(buttons->x() + buttons->width(), int(1200 * rx));
}

// "打开" opens a row's file with the desktop's default program; a vanished file is said so, and a
// program or desktop entry that came from a phone is never started.
void TestFastPassLists::openingARow()
{
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    const QString root = PublicUtils::getDataRoot();
    const QString doc = root + QStringLiteral("p_1/2024-03-28-09-05-07/讲义.pdf");
    const QString entry = root + QStringLiteral("p_1/2024-03-28-09-05-07/run.desktop");
    writeFile(doc, "%PDF");
    writeFile(entry, "[Desktop Entry]\nType=Application\nExec=/bin/true\n");
    for (const QString &path : {doc, entry, root + QStringLiteral("gone.txt")})
        report(9, path, 100);
    auto openOf = [&](const QString &name) {
        for (int i = 0; i < rows(Up); ++i)
            if (QFileInfo(row(Up, i)->getPath()).fileName() == name)
                return row(Up, i)->findChild<QPushButton *>(QStringLiteral("btnOpenFile"));
        return static_cast<QPushButton *>(nullptr);
    };
    click(openOf(QStringLiteral("讲义.pdf")));
    QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(doc)});
    click(openOf(QStringLiteral("run.desktop")));
    QCOMPARE(opened.urls.size(), 1);
    QCOMPARE(window->toast()->text(), QStringLiteral("该文件来自外部，不能作为程序运行"));
    click(openOf(QStringLiteral("gone.txt")));
    QCOMPARE(opened.urls.size(), 1);
    QCOMPARE(window->toast()->text(), QStringLiteral("文件不存在"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// The pointer on a name or user shows the whole text in the hint, as plain text; leaving hides it.
void TestFastPassLists::hoverHint()
{
    const QString name = QStringLiteral("<b>一个很长很长很长很长很长很长很长很长的文件名</b>.txt");
    window->onRecvFileProgress(1, P, tmp.filePath(QStringLiteral("h/x.txt")), name, QStringLiteral("TXT"), 10,
                               QStringLiteral("王老师"), 50, 0);
    auto *hint = part<QLabel>("lbItemName");
    auto *tvName = row(Up, 0)->findChild<QLabel *>(QStringLiteral("tvName"));
    QVERIFY(tvName->text().endsWith(QChar(0x2026)));
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(tvName, &enter);
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->text(), name);
    QCOMPARE(hint->textFormat(), Qt::PlainText);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(tvName, &leave);
    QVERIFY(hint->isHidden());
    QCoreApplication::sendEvent(row(Up, 0)->findChild<QLabel *>(QStringLiteral("tvUser")), &enter);
    QCOMPARE(hint->text(), QStringLiteral("王老师"));
}

// A phone sending file after file fills the list only so far: the oldest finished rows make room.
void TestFastPassLists::uploadRowsBounded()
{
    const int cap = FastPassLists::kMaxUploadRows;
    report(1, tmp.filePath(QStringLiteral("b/coming.bin")), 40);
    for (int i = 0; i < cap; ++i)
        report(1, tmp.filePath(QStringLiteral("b/%1.txt").arg(i)), 100);
    QCOMPARE(rows(Up), cap);
    // The oldest finished row left; the unfinished one older still stays.
    QCOMPARE(QFileInfo(row(Up, cap - 1)->getPath()).fileName(), QStringLiteral("coming.bin"));
    QCOMPARE(QFileInfo(row(Up, cap - 2)->getPath()).fileName(), QStringLiteral("1.txt"));
    QCOMPARE(QFileInfo(row(Up, 0)->getPath()).fileName(), QStringLiteral("%1.txt").arg(cap - 1));
}

// The phone's cancel: an unknown task changes nothing; a known one drops the row at that position
// and sets the transfer's cancel position.
void TestFastPassLists::phoneCancels()
{
    window->onFileFastPass(QStringLiteral("phone2win"), 40, P, QStringLiteral("张老师"), QStringLiteral("1"));
    QCOMPARE(window->transfers().size(), 1);
    report(40, tmp.filePath(QStringLiteral("c/a.txt")), 10, 0);
    report(40, tmp.filePath(QStringLiteral("c/b.txt")), 10, 1);
    window->onPhoneCancelPass(41, 1);
    QCOMPARE(rows(Up), 2);
    window->onPhoneCancelPass(40, 7);
    QCOMPARE(rows(Up), 2);
    window->onPhoneCancelPass(40, 1);
    QCOMPARE(rows(Up), 1);
    QCOMPARE(QFileInfo(row(Up, 0)->getPath()).fileName(), QStringLiteral("a.txt"));
}

// A network change while the hotspot is on renews both codes; while it is off it warns.
void TestFastPassLists::networkChanges()
{
    writeFile(hotspotState, "status:on\r\n");
    QFile::remove(hotspotLog);
    window->onNetworkConfigurationChanged();
    QFile log(hotspotLog);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), QByteArray("status\nopen\ninfo\nopen\ninfo\n"));
    QVERIFY(!window->toast()->isVisible());
    writeFile(hotspotState, "status:off\r\n");
    window->onNetworkConfigurationChanged();
    QCOMPARE(window->toast()->text(), QStringLiteral("连接异常，请检查热点状态"));
}

// Anyone on the broker can ask for transfers: only so many wait at once, only those are answered,
// and each gives up when no phone comes.
void TestFastPassLists::waitingSendersBounded()
{
    AppSettings::writeIniValue(QStringLiteral("Transfer"), QStringLiteral("receiverTimeoutMs"), QStringLiteral("400"));
    chooseFiles(1);
    QTRY_COMPARE(window->chosenFiles().size(), 1);
    MqttWatch watch(broker, QStringLiteral("/edu/dsf/filepass/#"));
    QVERIFY(watch.ready());
    const int limit = 8;
    for (int i = 0; i <= limit; ++i)
        window->onFileFastPass(QStringLiteral("win2phone"), 100 + i, P, QStringLiteral("张老师"),
                               QStringLiteral("1"));
    QVERIFY(watch.waitFor(QStringLiteral("/edu/dsf/filepass/") + P, limit));
    // The one past the limit ends at once, unanswered.
    QTRY_COMPARE(window->transfers().size(), limit);
    window->onFileFastPass(QStringLiteral("phone2win"), 200, P, QStringLiteral("张老师"), QStringLiteral("1"));
    QVERIFY(watch.waitFor(QStringLiteral("/edu/dsf/filepass/") + P, limit + 1));
    QStringList answered;
    for (const WatchedMessage &m : watch.on(QStringLiteral("/edu/dsf/filepass/") + P))
        answered << QString::number(
            QJsonDocument::fromJson(m.payload).object().value(QStringLiteral("data")).toObject().value(
                QStringLiteral("taskId")).toVariant().toLongLong());
    QCOMPARE(answered.size(), limit + 1);
    QVERIFY(!answered.contains(QStringLiteral("108")));
    QVERIFY(answered.contains(QStringLiteral("200")));
    // Nobody connects: every one gives up.
    QTRY_VERIFY_WITH_TIMEOUT(window->transfers().isEmpty(), 15000);
    AppSettings::writeIniValue(QStringLiteral("Transfer"), QStringLiteral("receiverTimeoutMs"), QStringLiteral("60000"));
}

QTEST_MAIN(TestFastPassLists)
#include "tst_fastpasslists.moc"
