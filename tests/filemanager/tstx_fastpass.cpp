// File fast pass end to end on a real display: the desktop's tile opens the window, a simulated
// phone (lumora-board --phone) reads the window's QR code with zbarimg, joins the broker at the
// address the code names (loopback plays the hotspot adapter) and streams files both ways; the
// teacher works the window with the mouse.
#include "core/AppSettings.h"
#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "desktop/AndroidWindows.h"
#include "desktop/DesktopWindow.h"
#include "filemanager/FastPassLists.h"
#include "filemanager/FileFastPassWindow.h"
#include "filemanager/ItemPassFIle.h"
#include "login/ui/QrCodeWidget.h"
#include "messaging/MqttBusiness.h"
#include "platform/Registry.h"
#include "support/FileChooser.h"
#include "support/LinkFixture.h"
#include "support/MosquittoFixture.h"
#include "support/QrDecode.h"
#include "tiles/BaseItemView.h"
#include "tiles/LumoraEnum.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScroller>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
const QString W = QStringLiteral("00:E0:4C:68:01:23");
const QString P = QStringLiteral("AA:BB:CC:DD:EE:01");
const QString P2 = QStringLiteral("AA:BB:CC:DD:EE:02");
const QString kSsid = QStringLiteral("教室热点");
const QString kPassword = QStringLiteral("p@ss 12345");
const QString kWebRoot = QStringLiteral("https://127.0.0.1:18443");
const QString kPage = kWebRoot + QStringLiteral("/hmteacher/#/download/mobile");

QString b64(const QString &s)
{
    return QString::fromLatin1(s.toUtf8().toBase64());
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below root, relative, hidden ones too.
QStringList filesBelow(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}
} // namespace

class TestFastPass : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void codesDecodeToPairingTexts();
    void requestsWithoutAnswer();
    void phoneSendsFiles();
    void phoneCancelsAFile();
    void teacherCancelsAFile();
    void closedWindowKeepsReceiving();
    void phoneNamesStayInDataRoot();
    void phonesTakeChosenFiles();
    void screenshot();

private:
    FileFastPassWindow *fastPass() const { return window->androidWindows()->fastPassWindow(); }
    template <typename T> T *part(const char *name) const
    {
        return fastPass()->findChild<T *>(QLatin1String(name));
    }
    void clickTile();
    void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // The code as an independent decoder reads it off the window.
    QString decode(const char *qrName);
    // The phone reads the code and joins the broker; true once its answers' topic is subscribed.
    bool scan(BoardFixture &phone, const char *qrName);
    bool waitPhone(BoardFixture &phone, const QString &prefix, int timeoutMs = 30000)
    {
        return phone.waitLine([&](const QString &l) { return l.startsWith(prefix); }, timeoutMs);
    }
    ItemPassFIle *uploadRow(qlonglong taskId, const QString &name) const;
    // The names of the upload rows whose files are in folder, sorted, each once (two tasks in one
    // second may write the same file).
    QStringList rowFilesIn(const QString &folder) const;
    // The folders a task of the default phone wrote into, below the data root.
    QString phoneFolder(const QString &user) const { return dataRoot() + user; }
    QString dataRoot() const { return PublicUtils::getDataRoot(); }
    // The received file of a row, once complete.
    QString receivedPath(qlonglong taskId, const QString &name) const
    {
        const ItemPassFIle *row = uploadRow(taskId, name);
        return row ? row->getPath() : QString();
    }

    QTemporaryDir tmp;
    QString storage;
    QString hotspotLog;
    MosquittoFixture broker;
    quint16 tcpPort = 0;
    std::unique_ptr<BoardFixture> phone;
    DesktopWindow *window = nullptr;
};

void TestFastPass::initTestCase()
{
    QVERIFY(tmp.isValid());
    qRegisterMetaType<QList<BaseItemView *>>();
    qputenv("XDG_DATA_HOME", tmp.filePath(QStringLiteral("xdg")).toUtf8());
    Registry::setDirectory(tmp.filePath(QStringLiteral("registry")));
    QVERIFY(broker.start());
    tcpPort = freeTcpPort();
    writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), broker.port()},
                       {QStringLiteral("Transfer/tcpPort"), tcpPort},
                       {QStringLiteral("BindAndroid/windowsMac"), W},
                       {QStringLiteral("Setting/dataRoot"), tmp.filePath(QStringLiteral("data"))},
                       {QStringLiteral("Setting/hotspotInterface"), QStringLiteral("lo")},
                       {QStringLiteral("Cloud/gatewayBase"), kWebRoot + QStringLiteral("/gateway")}});
    DataBase::getInstance()->setFolder(tmp.path());

    // The hotspot switcher: its network name and password, and "on".
    hotspotLog = tmp.filePath(QStringLiteral("hotspot.log"));
    const QString program = tmp.filePath(QStringLiteral("Tethermate.exe"));
    writeFile(program, QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\ncase \"$1\" in\n"
                                      "info) printf 'ssid:%2\\r\\npassword:%3\\r\\n' ;;\n"
                                      "status) printf 'status:on\\r\\n' ;;\nesac\n")
                           .arg(hotspotLog, kSsid, kPassword)
                           .toUtf8());
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    PublicUtils::setHotspotProgram(program);

    storage = tmp.filePath(QStringLiteral("phone"));
    writeFile(storage + QStringLiteral("/讲义第一课.pdf"), patternBytes(700000, 1));
    writeFile(storage + QStringLiteral("/photo.png"), patternBytes(1234, 2));
    writeFile(storage + QStringLiteral("/empty.txt"), QByteArray());
    writeFile(storage + QStringLiteral("/big.bin"), patternBytes(3 * 1024 * 1024, 3));
    writeFile(storage + QStringLiteral("/small.txt"), patternBytes(5000, 4));

    window = new DesktopWindow;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    MqttBusiness *link = PublicUtils::getInstance()->getMqttBusiness();
    QVERIFY(link);
    QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(broker.logCount(QStringLiteral(" 0 /edu/dsf/filepass/") + W + QLatin1Char('\n')) > 0,
                             15000);
    clickTile();
    // Rows are clicked as a pointer would; synthetic clicks would go to the kinetic scrolling first.
    for (const char *list : {"listViewUpload", "listViewDownload"})
        QScroller::ungrabGesture(part<QListWidget>(list)->viewport());

    phone = std::make_unique<BoardFixture>(
        broker, storage,
        QStringList{QStringLiteral("--phone"), QStringLiteral("--phone-mac"), P, QStringLiteral("--tcp-port"),
                    QString::number(tcpPort)});
    QVERIFY(waitPhone(*phone, QStringLiteral("READY"), 15000));
}

void TestFastPass::cleanupTestCase()
{
    phone.reset();
    delete window;
    window = nullptr;
    PublicUtils::setHotspotProgram(QString());
}

void TestFastPass::init()
{
    // Each case may run alone: the phone joins once, through the upper code.
    if (phone && phone->countLines(QStringLiteral("CONNECTED")) == 0)
        QVERIFY(scan(*phone, "qrViewToWin"));
}

void TestFastPass::clickTile()
{
    BaseItemView *tile = nullptr;
    for (BaseItemView *t : window->signedOutTiles())
        if (t->getDesktopItemInfo()->getType() == LumoraEnum::FileFastPass)
            tile = t;
    QVERIFY(tile);
    click(tile);
    QTRY_VERIFY(fastPass() && fastPass()->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(fastPass()));
}

QString TestFastPass::decode(const char *qrName)
{
    auto *qr = part<QrCodeWidget>(qrName);
    if (!qr)
        return QStringLiteral("<no %1>").arg(QLatin1String(qrName));
    return decodeQrImage(qr->grab().toImage(), tmp.filePath(QStringLiteral("%1.png").arg(QLatin1String(qrName))));
}

bool TestFastPass::scan(BoardFixture &p, const char *qrName)
{
    auto *qr = part<QrCodeWidget>(qrName);
    const QString path = tmp.filePath(QStringLiteral("scan-%1.png").arg(QLatin1String(qrName)));
    if (!qr || !qr->grab().save(path))
        return false;
    const int from = p.lines().size();
    if (!p.send(QStringLiteral("phone scan ") + path))
        return false;
    const QString type = QLatin1String(qrName) == QLatin1String("qrViewToWin") ? QStringLiteral("toWin")
                                                                             : QStringLiteral("toPhone");
    if (!p.waitLine([&](const QString &l) { return l.startsWith(QStringLiteral("PAIRED ") + type + ' '); }, 30000,
                    from))
        return false;
    // A phone already on the broker stays on it; a new one says so once its topic is subscribed.
    return p.waitConnected(15000);
}

ItemPassFIle *TestFastPass::uploadRow(qlonglong taskId, const QString &name) const
{
    FastPassLists *lists = fastPass()->lists();
    for (int i = 0; i < lists->rowCount(ItemPassFIle::Upload); ++i) {
        ItemPassFIle *row = lists->row(ItemPassFIle::Upload, i);
        if (row->getTaskId() == taskId && QFileInfo(row->getPath()).fileName() == name)
            return row;
    }
    return nullptr;
}

QStringList TestFastPass::rowFilesIn(const QString &folder) const
{
    QStringList out;
    FastPassLists *lists = fastPass()->lists();
    for (int i = 0; i < lists->rowCount(ItemPassFIle::Upload); ++i) {
        const QFileInfo fi(lists->row(ItemPassFIle::Upload, i)->getPath());
        if (fi.absolutePath() == QFileInfo(folder).absoluteFilePath())
            out << fi.fileName();
    }
    out.removeDuplicates();
    out.sort();
    return out;
}

// The upper code always carries the hotspot; the lower one only once files are chosen, while its
// Wi-Fi labels show the hotspot either way.
void TestFastPass::codesDecodeToPairingTexts()
{
    const QString network = QStringLiteral(";ssid=%1;password=%2;ip=127.0.0.1;mac=%3").arg(b64(kSsid), b64(kPassword), W);
    QVERIFY(b64(kPassword).endsWith(QLatin1Char('='))); // the padding stays in the text
    QCOMPARE(decode("qrViewToWin"), kPage + QStringLiteral("?from=filePass;type=toWin") + network);
    QCOMPARE(decode("qrViewToPhone"), kPage);
    // Each code is a square on white: nothing shows through its margin, on a screen of any shape.
    for (const char *name : {"qrViewToWin", "qrViewToPhone"}) {
        const QImage shot = part<QrCodeWidget>(name)->grab().toImage();
        QCOMPARE(shot.width(), shot.height());
        for (const QPoint &corner : {QPoint(1, 1), QPoint(shot.width() - 2, shot.height() - 2)})
            QCOMPARE(shot.pixelColor(corner), QColor(Qt::white));
    }
    for (const char *ssid : {"tvToWinSsid", "tvToPhoneSsid"})
        QCOMPARE(part<QLabel>(ssid)->text(), QStringLiteral("Wi-Fi：") + kSsid);
    for (const char *pass : {"tvToWinSsidPass", "tvToPhoneSsidPass"})
        QCOMPARE(part<QLabel>(pass)->text(), QStringLiteral("密码：") + kPassword);

    // The refresh button asks the switcher again: it is switched on, then asked for its data.
    QFile::remove(hotspotLog);
    click(part<QPushButton>("btnRefreshToWin"));
    QCOMPARE(readAll(hotspotLog), QByteArray("open\ninfo\n"));
}

// A phone that asks for files while none are chosen, and a request with a forged phone id, get
// no answer and leave nothing behind; a good request after them is answered.
void TestFastPass::requestsWithoutAnswer()
{
    QVERIFY(scan(*phone, "qrViewToWin"));
    QVERIFY(phone->send(QStringLiteral("phone take 900 got")));
    QVERIFY(broker.publish(QStringLiteral("/edu/dsf/filepass/") + W,
                           QStringLiteral(R"({"type":"fastpass","action":"phone2win","data":{"taskId":901,)"
                                          R"("phoneMac":"AA:BB:CC:DD:EE:01/#","userName":"伪造","phoneNum":"1"}})")
                               .toUtf8()));
    QVERIFY(phone->send(QStringLiteral("phone send 902 photo.png")));
    QVERIFY(waitPhone(*phone, QStringLiteral("SEND 902 done")));
    QCOMPARE(phone->countLines(QStringLiteral("ANSWER ")), 1);
    QVERIFY(phone->countLines(QStringLiteral("ANSWER 0 902")) == 1);
    QVERIFY(!QFileInfo::exists(phoneFolder(QStringLiteral("伪造_1"))));
    QCOMPARE(fastPass()->lists()->rowCount(ItemPassFIle::Download), 0);
}

// Files from the phone land byte for byte in a time-named folder of the phone's user, each row
// reaching 100 with its open button; the window widens beside its lists.
void TestFastPass::phoneSendsFiles()
{
    QVERIFY(scan(*phone, "qrViewToWin"));
    QVERIFY(phone->send(QStringLiteral("phone send 1001 讲义第一课.pdf empty.txt")));
    QVERIFY(waitPhone(*phone, QStringLiteral("SEND 1001 done")));
    for (const QString &name : {QStringLiteral("讲义第一课.pdf"), QStringLiteral("empty.txt")}) {
        QTRY_VERIFY(uploadRow(1001, name) && uploadRow(1001, name)->getProgress() == 100);
        ItemPassFIle *row = uploadRow(1001, name);
        QVERIFY(row->findChild<QPushButton *>(QStringLiteral("btnOpenFile"))->isVisible());
        QVERIFY(!row->findChild<QPushButton *>(QStringLiteral("btnCancelFilePass"))->isVisible());
        QCOMPARE(readAll(row->getPath()), readAll(storage + QLatin1Char('/') + name));
    }
    // The newest row is on top.
    QCOMPARE(QFileInfo(fastPass()->lists()->row(ItemPassFIle::Upload, 0)->getPath()).fileName(),
             QStringLiteral("empty.txt"));

    const QFileInfo received(uploadRow(1001, QStringLiteral("empty.txt"))->getPath());
    const QString folder = received.dir().dirName();
    QVERIFY(QDateTime::fromString(folder, QStringLiteral("yyyy-MM-dd-hh-mm-ss")).isValid());
    QCOMPARE(QDir::cleanPath(received.dir().absolutePath() + QStringLiteral("/..")),
             QDir::cleanPath(phoneFolder(QStringLiteral("张老师_13800000000"))));
    // A request in the same second shares the folder: it holds the rows' files and nothing else.
    QVERIFY(rowFilesIn(received.absolutePath()).contains(QStringLiteral("讲义第一课.pdf")));
    QCOMPARE(filesBelow(received.absolutePath()), rowFilesIn(received.absolutePath()));

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(fastPass()->width(), int(2620 * (float(screen.width()) / 3840)));
    QVERIFY(part<QWidget>("gbuploadPage")->isVisible());
    QVERIFY(part<QWidget>("btnManageUpload")->isVisible());
}

// The phone gives up one file while it is still coming: its row goes, the PC drops what came of
// it, and the rest of the task arrives.
void TestFastPass::phoneCancelsAFile()
{
    QVERIFY(phone->send(QStringLiteral("phone rate 65536")));
    QVERIFY(phone->send(QStringLiteral("phone send 3001 big.bin small.txt")));
    QTRY_VERIFY_WITH_TIMEOUT(uploadRow(3001, QStringLiteral("big.bin")), 30000);
    const QString folder = QFileInfo(uploadRow(3001, QStringLiteral("big.bin"))->getPath()).absolutePath();
    QVERIFY(phone->send(QStringLiteral("phone cancel 3001 0")));
    QTRY_VERIFY(!uploadRow(3001, QStringLiteral("big.bin")));
    QVERIFY(phone->send(QStringLiteral("phone rate 0")));
    QVERIFY(waitPhone(*phone, QStringLiteral("SEND 3001 done")));
    QTRY_VERIFY(uploadRow(3001, QStringLiteral("small.txt")) &&
                uploadRow(3001, QStringLiteral("small.txt"))->getProgress() == 100);
    QVERIFY(!uploadRow(3001, QStringLiteral("big.bin")));
    QVERIFY(rowFilesIn(folder).contains(QStringLiteral("small.txt")));
    QCOMPARE(filesBelow(folder), rowFilesIn(folder));
    QCOMPARE(readAll(folder + QStringLiteral("/small.txt")), readAll(storage + QStringLiteral("/small.txt")));
}

// The teacher's cancel button on a file being received: the phone hears "cancelPass" for that
// file and the PC keeps nothing of it.
void TestFastPass::teacherCancelsAFile()
{
    QVERIFY(phone->send(QStringLiteral("phone rate 65536")));
    QVERIFY(phone->send(QStringLiteral("phone send 4001 small.txt big.bin")));
    QTRY_VERIFY_WITH_TIMEOUT(uploadRow(4001, QStringLiteral("big.bin")), 30000);
    ItemPassFIle *row = uploadRow(4001, QStringLiteral("big.bin"));
    const QString folder = QFileInfo(row->getPath()).absolutePath();
    QVERIFY(row->getProgress() < 100);
    click(row->findChild<QPushButton *>(QStringLiteral("btnCancelFilePass")));
    QVERIFY(waitPhone(*phone, QStringLiteral("CANCELLED 4001 1")));
    QVERIFY(!uploadRow(4001, QStringLiteral("big.bin")));
    QVERIFY(phone->send(QStringLiteral("phone rate 0")));
    QVERIFY(waitPhone(*phone, QStringLiteral("SEND 4001 done")));
    QTRY_COMPARE(fastPass()->transfers().size(), 0);
    QCOMPARE(filesBelow(folder), rowFilesIn(folder));
}

// Closing the window hides it: the transfer goes on, its row keeps moving, and the tile shows the
// same window again with the row complete.
void TestFastPass::closedWindowKeepsReceiving()
{
    QPointer<FileFastPassWindow> before = fastPass();
    QVERIFY(phone->send(QStringLiteral("phone rate 65536")));
    QVERIFY(phone->send(QStringLiteral("phone send 5001 big.bin")));
    QTRY_VERIFY_WITH_TIMEOUT(uploadRow(5001, QStringLiteral("big.bin")), 30000);
    click(part<QPushButton>("btnClosePass"));
    QVERIFY(!fastPass()->isVisible());
    QVERIFY(phone->send(QStringLiteral("phone rate 0")));
    QVERIFY(waitPhone(*phone, QStringLiteral("SEND 5001 done")));
    QTRY_COMPARE(uploadRow(5001, QStringLiteral("big.bin"))->getProgress(), 100);
    QVERIFY(!fastPass()->isVisible());
    clickTile();
    QCOMPARE(fastPass(), before.data());
    QVERIFY(uploadRow(5001, QStringLiteral("big.bin")));
    QCOMPARE(readAll(receivedPath(5001, QStringLiteral("big.bin"))), readAll(storage + QStringLiteral("/big.bin")));
}

// A phone whose user name and number climb out of their folder still writes below the data root.
void TestFastPass::phoneNamesStayInDataRoot()
{
    const QStringList before = filesBelow(tmp.path());
    QVERIFY(phone->send(QStringLiteral("phone user ../../../escaped ../x")));
    QVERIFY(phone->send(QStringLiteral("phone send 6001 photo.png")));
    QVERIFY(waitPhone(*phone, QStringLiteral("SEND 6001 done")));
    QTRY_VERIFY(uploadRow(6001, QStringLiteral("photo.png")) &&
                uploadRow(6001, QStringLiteral("photo.png"))->getProgress() == 100);
    const QString path = QFileInfo(receivedPath(6001, QStringLiteral("photo.png"))).canonicalFilePath();
    const QString root = QFileInfo(dataRoot()).canonicalFilePath() + QLatin1Char('/');
    QVERIFY2(path.startsWith(root), qPrintable(path));
    QCOMPARE(QDir(root).relativeFilePath(path).count(QLatin1Char('/')), 2); // <user>_<number>/<time>/photo.png
    // The only new file of the whole test folder is that one.
    QStringList added = filesBelow(tmp.path());
    for (const QString &f : before)
        added.removeOne(f);
    added.removeAll(QStringLiteral("hotspot.log"));
    QCOMPARE(added, QStringList{QDir(tmp.path()).relativeFilePath(path)});
    QVERIFY(phone->send(QStringLiteral("phone user 张老师 13800000000")));
}

// The teacher chooses files with the dialog; the lower code then carries the hotspot, phones
// take the files whole, and a second phone's name joins the rows once.
void TestFastPass::phonesTakeChosenFiles()
{
    const QString chosen = tmp.filePath(QStringLiteral("chosen"));
    writeFile(chosen + QStringLiteral("/课件.pptx"), patternBytes(300000, 5));
    writeFile(chosen + QStringLiteral("/作业.docx"), patternBytes(4000, 6));
    chooseFilesWhenAsked({chosen + QStringLiteral("/课件.pptx"), chosen + QStringLiteral("/作业.docx")});
    click(part<QPushButton>("btnSelectFile"));
    QTRY_COMPARE(fastPass()->chosenFiles().size(), 2);
    QCOMPARE(decode("qrViewToPhone"),
             kPage + QStringLiteral("?from=filePass;type=toPhone;ssid=%1;password=%2;ip=127.0.0.1;mac=%3")
                         .arg(b64(kSsid), b64(kPassword), W));

    QVERIFY(scan(*phone, "qrViewToPhone"));
    QVERIFY(phone->send(QStringLiteral("phone take 2001 got")));
    QVERIFY(waitPhone(*phone, QStringLiteral("TAKE 2001 received")));
    QCOMPARE(treeDigest(storage + QStringLiteral("/got")), treeDigest(chosen));
    FastPassLists *lists = fastPass()->lists();
    QCOMPARE(lists->rowCount(ItemPassFIle::Download), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(lists->row(ItemPassFIle::Download, i)->userText(), QStringLiteral("张老师"));
        QCOMPARE(lists->row(ItemPassFIle::Download, i)->getFilePosition(), i);
    }

    // A second phone, paired from the same code's text, takes the same files.
    BoardFixture second(broker, tmp.filePath(QStringLiteral("phone2")),
                        {QStringLiteral("--phone"), QStringLiteral("--phone-mac"), P2, QStringLiteral("--phone-user"),
                         QStringLiteral("李老师"), QStringLiteral("--tcp-port"), QString::number(tcpPort),
                         QStringLiteral("--pairing"), decode("qrViewToPhone")});
    QVERIFY(second.waitConnected(15000));
    QVERIFY(second.send(QStringLiteral("phone take 2002 got")));
    QVERIFY(waitPhone(second, QStringLiteral("TAKE 2002 received")));
    QCOMPARE(treeDigest(tmp.filePath(QStringLiteral("phone2/got"))), treeDigest(chosen));
    QVERIFY(phone->send(QStringLiteral("phone take 2003 again")));
    QVERIFY(waitPhone(*phone, QStringLiteral("TAKE 2003 received")));
    QCOMPARE(lists->rowCount(ItemPassFIle::Download), 2);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(lists->row(ItemPassFIle::Download, i)->userText(), QStringLiteral("张老师、李老师"));

    // A new choice empties the download list; a phone that cancels one of the new files while its
    // task waits takes that row away (the stream itself still carries every file).
    writeFile(chosen + QStringLiteral("/二/a.txt"), patternBytes(100, 7));
    writeFile(chosen + QStringLiteral("/二/b.txt"), patternBytes(200, 8));
    chooseFilesWhenAsked({chosen + QStringLiteral("/二/a.txt"), chosen + QStringLiteral("/二/b.txt")});
    click(part<QPushButton>("btnSelectFile"));
    QTRY_COMPARE(fastPass()->chosenFiles().size(), 2);
    QTRY_COMPARE(lists->rowCount(ItemPassFIle::Download), 0);
    QVERIFY(phone->send(QStringLiteral("phone pause")));
    QVERIFY(phone->send(QStringLiteral("phone take 2005 fresh")));
    QVERIFY(waitPhone(*phone, QStringLiteral("ANSWER 1 2005")));
    QCOMPARE(lists->rowCount(ItemPassFIle::Download), 2);
    QVERIFY(phone->send(QStringLiteral("phone cancel 2005 1")));
    QTRY_COMPARE(lists->rowCount(ItemPassFIle::Download), 1);
    QCOMPARE(QFileInfo(lists->row(ItemPassFIle::Download, 0)->getPath()).fileName(), QStringLiteral("a.txt"));
    QVERIFY(phone->send(QStringLiteral("phone go")));
    QVERIFY(waitPhone(*phone, QStringLiteral("TAKE 2005 received")));
    QCOMPARE(treeDigest(storage + QStringLiteral("/fresh")), treeDigest(chosen + QStringLiteral("/二")));
}

void TestFastPass::screenshot()
{
    const QString dir = qEnvironmentVariable("LUMORA_SHOT_DIR");
    if (dir.isEmpty())
        QSKIP("LUMORA_SHOT_DIR not set");
    // One file still coming beside the finished ones.
    QVERIFY(phone->send(QStringLiteral("phone rate 65536")));
    QVERIFY(phone->send(QStringLiteral("phone send 7001 big.bin")));
    QTRY_VERIFY_WITH_TIMEOUT(uploadRow(7001, QStringLiteral("big.bin")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(uploadRow(7001, QStringLiteral("big.bin"))->getProgress() >= 5, 30000);
    QVERIFY(phone->send(QStringLiteral("phone rate 8192")));
    fastPass()->raise();
    fastPass()->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(fastPass()));
    QCoreApplication::processEvents();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    QVERIFY(shot.save(dir + QStringLiteral("/fastpass.png")));
    QVERIFY(shot.copy(fastPass()->geometry()).save(dir + QStringLiteral("/fastpass-window.png")));

    // Edit mode of the upload list: every row ticked.
    click(part<QPushButton>("btnManageUpload"));
    QCoreApplication::processEvents();
    QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).copy(fastPass()->geometry())
                .save(dir + QStringLiteral("/fastpass-edit.png")));
    click(part<QPushButton>("btnCancelEdtUpload"));
    QVERIFY(phone->send(QStringLiteral("phone rate 0")));
    QVERIFY(waitPhone(*phone, QStringLiteral("SEND 7001 done")));

    // A window with both lists empty: the narrow form.
    fastPass()->hide();
    FileFastPassWindow fresh;
    fresh.show();
    fresh.refreshQrCodes();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    QCoreApplication::processEvents();
    QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).copy(fresh.geometry())
                .save(dir + QStringLiteral("/fastpass-empty.png")));
}

QTEST_MAIN(TestFastPass)
#include "tstx_fastpass.moc"
