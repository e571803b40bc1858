// The transfer progress window: which reports it takes, what it shows, when it closes; and a
// report from a real lumora-board through a real mosquitto reaching it.
#include "support/MosquittoFixture.h"
#include "core/AppSettings.h"
#include "core/PublicUtils.h"
#include "filemanager/TransferProgressWindow.h"
#include "messaging/MqttBusiness.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace
{
// The PC's address for the settings and for the board's --pc-mac. The topic on which the link
// hears reports ends in it, so both must get the same value.
const QString W = QStringLiteral("00:E0:4C:68:01:23");
const QString A = QStringLiteral("0A:1B:2C:3D:4E:5F");

// A missing label comes back as a marker text instead of a null access, so the failed comparison
// names the label that was not found.
QString text(const TransferProgressWindow &w, const char *name)
{
    const QLabel *label = w.findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

int bar(const TransferProgressWindow &w)
{
    // Expects the bar to be there, so a test calls it on windows built with their form.
    return w.findChild<QProgressBar *>(QStringLiteral("progressBar"))->value();
}
} // namespace

// Most tests need no board: report() emits the link's own signal, and the windows, which find the
// link through PublicUtils, react as they would to a real report. Each window picks out its task
// by id, shows the values and signals its close at 100 or on the button. reportFromBoard() then
// sends the same kind of report the whole way, from a board process through the broker.
class TestTransferProgress : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void startTexts();
    void sentence();
    void eachWindowKeepsItsOwnTask();
    void remainingItems_data();
    void remainingItems();
    void closesOnlyAtExactlyHundred_data();
    void closesOnlyAtExactlyHundred();
    void closeButtonAtZero();
    void reportAfterHidingClosesAgain();
    void dragMovesWindow();
    void reportFromBoard();

private:
    // A report as the link hands it over.
    void report(const QString &taskId, int progress, qlonglong totalNum = 1, const QString &name = QString(),
                qlonglong surplusSize = 0, int surplusNum = 0)
    {
        // The signal wants the total before the percentage, the reverse of this helper's order.
        // Window and link live in one thread, so the slots have run when this returns and a test
        // can compare at once, without waiting.
        Q_EMIT link->signalFileProgress(taskId, totalNum, progress, name, QStringLiteral("3秒"), surplusSize,
                                        surplusNum);
    }

    QTemporaryDir tmp;
    MosquittoFixture broker;
    std::unique_ptr<MqttBusiness> link;
};

void TestTransferProgress::initTestCase()
{
    QVERIFY(tmp.isValid());
    // The settings file and the registry folder are moved into the temporary folder before
    // anything is written, so the test leaves the user's own settings alone.
    AppSettings::setSettingsFilePath(tmp.filePath(QStringLiteral("Lumora2.ini")));
    Registry::setDirectory(tmp.filePath(QStringLiteral("registry")));
    QVERIFY(broker.start());
    AppSettings::writeIniValue(QStringLiteral("BindAndroid"), QStringLiteral("windowsMac"), W);
    AppSettings::writeIniValue(QStringLiteral("Mqtt"), QStringLiteral("brokerPort"), QString::number(broker.port()));
    link = std::make_unique<MqttBusiness>();
    // Published before the first window is built, because the constructor takes no link and the
    // window has to find it here.
    PublicUtils::getInstance()->setMqttBusiness(link.get());
}

void TestTransferProgress::cleanupTestCase()
{
    // The shared pointer is cleared before the link is destroyed, so it is not left pointing at a
    // deleted object.
    PublicUtils::getInstance()->setMqttBusiness(nullptr);
    link.reset();
}

void TestTransferProgress::startTexts()
{
    TransferProgressWindow w(nullptr, QStringLiteral("1"), QStringLiteral("安卓文件"), QStringLiteral("/tmp/out"));
    QVERIFY(!w.isVisible());
    QCOMPARE(w.windowTitle(), QStringLiteral("安卓文件进度"));
    // Until a report brings the number of items, the sentence says "未知" in its place. sentence()
    // shows the same spot filled with 3.
    QVERIFY(text(w, "lbTitle").startsWith(QStringLiteral("<font color = #333333 >正在将未知个项目从</font>")));
    QCOMPARE(text(w, "lbProgress"), QStringLiteral("0%"));
    QCOMPARE(text(w, "tvName"), QString());
    QCOMPARE(text(w, "tvTime"), QStringLiteral("正在计算剩余时间..."));
    QCOMPARE(text(w, "tvSize"), QStringLiteral("正在计算剩余文件大小..."));
    QCOMPARE(bar(w), 0);
    QVERIFY(!w.findChild<QProgressBar *>(QStringLiteral("progressBar"))->isTextVisible());
}

void TestTransferProgress::sentence()
{
    // The target path contains tags on purpose. They must come out as text, although the label
    // that shows them reads rich text.
    TransferProgressWindow w(nullptr, QStringLiteral("7"), QStringLiteral("安卓文件"),
                             QStringLiteral("/home/t/桌面/<b>课件</b>"));
    report(QStringLiteral("7"), 10, 3);
    // The names come in accent colour; a name is never read as markup.
    QCOMPARE(text(w, "lbTitle"),
             QStringLiteral("<font color = #333333 >正在将3个项目从</font><font color = #DE6F6F >安卓文件</font>"
                            "<font color = #333333 >复制到</font>"
                            "<font color = #DE6F6F >/home/t/桌面/&lt;b&gt;课件&lt;/b&gt;</font>"));
    // This is why the path above has to be escaped: the label needs markup for its colours, so an
    // unescaped name would be taken as markup too.
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lbTitle"))->textFormat(), Qt::RichText);

    // The Android side's file name and time are shown as they are, markup included.
    report(QStringLiteral("7"), 20, 3, QStringLiteral("<i>a</i>.txt"));
    QCOMPARE(text(w, "tvName"), QStringLiteral("<i>a</i>.txt"));
    // Plain text format makes escaping needless here; an escaped name would even show its "&lt;"
    // to the user.
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("tvName"))->textFormat(), Qt::PlainText);
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("tvTime"))->textFormat(), Qt::PlainText);
}

void TestTransferProgress::eachWindowKeepsItsOwnTask()
{
    // The two ids differ in the last digit alone, so a comparison that is cut short or loose would
    // mix the windows up.
    TransferProgressWindow first(nullptr, QStringLiteral("1711600000001"), QStringLiteral("安卓文件"),
                                 QStringLiteral("/a"));
    TransferProgressWindow second(nullptr, QStringLiteral("1711600000002"), QStringLiteral("安卓文件"),
                                  QStringLiteral("/b"));
    QSignalSpy firstClosed(&first, &TransferProgressWindow::signalTransferWindowClose);
    QSignalSpy secondClosed(&second, &TransferProgressWindow::signalTransferWindowClose);
    first.show();
    second.show();

    report(QStringLiteral("1711600000001"), 40, 2, QStringLiteral("一.txt"));
    QCOMPARE(text(first, "lbProgress"), QStringLiteral("40%"));
    QCOMPARE(bar(first), 40);
    QCOMPARE(text(first, "tvName"), QStringLiteral("一.txt"));
    QCOMPARE(text(second, "lbProgress"), QStringLiteral("0%"));
    QCOMPARE(text(second, "tvName"), QString());

    report(QStringLiteral("1711600000002"), 100, 1, QStringLiteral("二.txt"));
    QCOMPARE(secondClosed.size(), 1);
    QVERIFY(!second.isVisible());
    QCOMPARE(firstClosed.size(), 0);
    QVERIFY(first.isVisible());
    QCOMPARE(text(first, "lbProgress"), QStringLiteral("40%"));
    QCOMPARE(text(first, "tvName"), QStringLiteral("一.txt"));

    // a prefix of the id is another task
    report(QStringLiteral("171160000000"), 90);
    // The bar still shows 40 and not 90: the whole id has to match, not merely its beginning.
    QCOMPARE(bar(first), 40);
}

void TestTransferProgress::remainingItems_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<qlonglong>("bytes");
    QTest::addColumn<QString>("shown");
    // 1572864 / (1024 * 1024) = 1.5, shown with two decimals. The units step by 1024, not by 1000.
    QTest::newRow("megabytes") << 3 << qlonglong(1572864) << QStringLiteral("3(1.50M)");
    // Zero bytes are shown without a unit letter, unlike the other rows.
    QTest::newRow("nothing left") << 0 << qlonglong(0) << QStringLiteral("0(0.00)");
    QTest::newRow("kilobytes") << 12 << qlonglong(2560) << QStringLiteral("12(2.50K)");
    // The first factor is cast because the product, 3221225472, does not fit into a 32-bit int.
    QTest::newRow("gigabytes") << 1 << qlonglong(3) * 1024 * 1024 * 1024 << QStringLiteral("1(3.00G)");
}

void TestTransferProgress::remainingItems()
{
    QFETCH(int, items);
    QFETCH(qlonglong, bytes);
    QFETCH(QString, shown);
    TransferProgressWindow w(nullptr, QStringLiteral("5"), QStringLiteral("安卓文件"), QStringLiteral("/a"));
    report(QStringLiteral("5"), 50, 4, QStringLiteral("x"), bytes, items);
    QCOMPARE(text(w, "tvSize"), shown);
    // The window puts "大约" before the time it was given; the "3秒" comes from report().
    QCOMPARE(text(w, "tvTime"), QStringLiteral("大约3秒"));
}

void TestTransferProgress::closesOnlyAtExactlyHundred_data()
{
    QTest::addColumn<int>("progress");
    QTest::addColumn<bool>("closes");
    QTest::newRow("99") << 99 << false;
    QTest::newRow("100") << 100 << true;
    // A value past 100 does not count as finished: the window stays open and waits for exactly
    // 100.
    QTest::newRow("101") << 101 << false;
    QTest::newRow("250") << 250 << false;
}

void TestTransferProgress::closesOnlyAtExactlyHundred()
{
    QFETCH(int, progress);
    QFETCH(bool, closes);
    TransferProgressWindow w(nullptr, QStringLiteral("9"), QStringLiteral("安卓文件"), QStringLiteral("/a"));
    QSignalSpy closed(&w, &TransferProgressWindow::signalTransferWindowClose);
    w.show();
    report(QStringLiteral("9"), progress);
    // The label repeats the number as it came, so 250 is shown as "250%" and is not cut down to
    // 100.
    QCOMPARE(text(w, "lbProgress"), QString::number(progress) + QLatin1Char('%'));
    QCOMPARE(w.isVisible(), !closes);
    QCOMPARE(closed.size(), closes ? 1 : 0);
    if (closes)
        QCOMPARE(closed.at(0).at(0).toString(), QStringLiteral("9"));
}

void TestTransferProgress::closeButtonAtZero()
{
    TransferProgressWindow w(nullptr, QStringLiteral("1711600000123"), QStringLiteral("安卓文件"),
                             QStringLiteral("/a"));
    QSignalSpy closed(&w, &TransferProgressWindow::signalTransferWindowClose);
    w.show();
    // The click below needs a button that is laid out and on screen, so the test waits for the
    // window to appear first.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *close = w.findChild<QPushButton *>(QStringLiteral("btnClose"));
    QVERIFY(close && close->isVisible() && close->width() > 0);
    QTest::mouseClick(close, Qt::LeftButton);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.at(0).at(0).toString(), QStringLiteral("1711600000123"));
    QVERIFY(!w.isVisible());
    // Closing by hand leaves the progress as it was: no end of the task is shown for a copy that
    // was cancelled.
    QCOMPARE(text(w, "lbProgress"), QStringLiteral("0%"));
}

void TestTransferProgress::reportAfterHidingClosesAgain()
{
    // The owner deletes the window a little later; a late report in between still counts.
    TransferProgressWindow w(nullptr, QStringLiteral("3"), QStringLiteral("安卓文件"), QStringLiteral("/a"));
    QSignalSpy closed(&w, &TransferProgressWindow::signalTransferWindowClose);
    w.show();
    report(QStringLiteral("3"), 100);
    report(QStringLiteral("3"), 100);
    // Hiding does not cut the window off from the link, so the second 100 signals again. Whoever
    // receives the signal has to cope with the same id twice.
    QCOMPARE(closed.size(), 2);
    QVERIFY(!w.isVisible());
}

void TestTransferProgress::dragMovesWindow()
{
    TransferProgressWindow w(nullptr, QStringLiteral("4"), QStringLiteral("安卓文件"), QStringLiteral("/a"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QPoint start = w.pos();
    // The press goes to a label inside the window and not to the window itself, since that is
    // where a user would take hold of it.
    QWidget *label = w.findChild<QLabel *>(QStringLiteral("lbName"));
    auto send = [&](QEvent::Type type, const QPoint &global, Qt::MouseButton button, Qt::MouseButtons buttons) {
        // The local position is worked out anew for each event, because the label moves along with
        // the window while the global position is what the test controls.
        QMouseEvent e(type, label->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(label, &e);
    };
    const QPoint g = label->mapToGlobal(QPoint(2, 2));
    send(QEvent::MouseButtonPress, g, Qt::LeftButton, Qt::LeftButton);
    // A move event names no button of its own; the held one is in the set of buttons, and that is
    // what makes this a drag.
    send(QEvent::MouseMove, g + QPoint(30, 40), Qt::NoButton, Qt::LeftButton);
    QTRY_COMPARE(w.pos(), start + QPoint(30, 40));
    send(QEvent::MouseButtonRelease, g + QPoint(35, 45), Qt::LeftButton, Qt::NoButton);
    // The release moves the window as well, from 30, 40 to 35, 45, so the last stretch of a drag
    // is not lost.
    QTRY_COMPARE(w.pos(), start + QPoint(35, 45));
    // the drag has ended: moving without a press leaves the window where it is
    send(QEvent::MouseMove, g + QPoint(100, 100), Qt::NoButton, Qt::NoButton);
    QCoreApplication::processEvents();
    QCOMPARE(w.pos(), start + QPoint(35, 45));
}

void TestTransferProgress::reportFromBoard()
{
    QTcpServer stream; // takes any file stream, so none reaches the real port
    QVERIFY(stream.listen(QHostAddress::LocalHost, 0));
    quint16 udpPort;
    {
        // Binding to port 0 lets the system choose a free port. The block closes the socket again,
        // so the port is free when the board receives its number.
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        udpPort = probe.localPort();
    }
    BoardFixture board(broker, tmp.filePath(QStringLiteral("storage")),
                       {QStringLiteral("--mac"), A, QStringLiteral("--pc-mac"), W, QStringLiteral("--tcp-port"),
                        QString::number(stream.serverPort()), QStringLiteral("--udp-port"), QString::number(udpPort)});
    QVERIFY(board.waitConnected());
    QVERIFY(link->setAndroidMac(A));
    QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 10000);
    const QString subscribed =
        link->getClientId() + QStringLiteral(" 0 /edu/dsf/datatransfer/") + W + QLatin1Char('\n');
    // The broker does not keep an ordinary message for a client that subscribes later, so the
    // report is sent once the log shows the subscription.
    QTRY_VERIFY_WITH_TIMEOUT(broker.logCount(subscribed) >= 1, 10000);

    TransferProgressWindow mine(nullptr, QStringLiteral("1711600000777"), QStringLiteral("安卓文件"),
                                QStringLiteral("/home/t/桌面"));
    // Differs from the first id in the last digit and should stay at 0 % and open, although the
    // link passes the same reports to both windows.
    TransferProgressWindow other(nullptr, QStringLiteral("1711600000778"), QStringLiteral("安卓文件"),
                                 QStringLiteral("/home/t/桌面"));
    QSignalSpy closed(&mine, &TransferProgressWindow::signalTransferWindowClose);
    mine.show();
    other.show();

    QVERIFY(board.send(QStringLiteral("progress 1711600000777 30 报告.pdf")));
    // The report travels through two other processes, so this value is awaited. The ones after it
    // come from the same report and can be compared directly.
    QTRY_COMPARE_WITH_TIMEOUT(text(mine, "lbProgress"), QStringLiteral("30%"), 10000);
    QCOMPARE(bar(mine), 30);
    QCOMPARE(text(mine, "tvName"), QStringLiteral("报告.pdf"));
    QCOMPARE(text(mine, "tvTime"), QStringLiteral("大约1秒"));
    QCOMPARE(text(mine, "tvSize"), QStringLiteral("0(0.00)"));
    QVERIFY(text(mine, "lbTitle").contains(QStringLiteral("正在将1个项目从")));

    QVERIFY(board.send(QStringLiteral("progress 1711600000777 100 报告.pdf")));
    // The window may close while the line is still being confirmed: count, do not wait for another.
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10000);
    QCOMPARE(closed.at(0).at(0).toString(), QStringLiteral("1711600000777"));
    QVERIFY(!mine.isVisible());
    QCOMPARE(text(other, "lbProgress"), QStringLiteral("0%"));
    QVERIFY(other.isVisible());
}

// Provides main() with an application object for the widgets. The moc include that follows is
// needed because the test class is declared in this .cpp.
QTEST_MAIN(TestTransferProgress)
#include "tst_transferprogress.moc"
