// The programs the fixtures start end with the test that holds them, however it ends: this
// program starts itself again as a holder of fixtures, kills it the way ctest or a crash would,
// and checks that none of the holder's children lives on.
#include "support/ChildProcess.h"
#include "support/CloudFixture.h"
#include "support/MosquittoFixture.h"
#include "support/ServiceFixture.h"
#include "support/TlsServerFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/resource.h>

namespace {

const char *const kHoldSwitch = "--hold";

// One process as /proc shows it; the start time tells a reused pid apart.
struct ProcEntry
{
    qint64 pid = 0;
    qint64 parent = 0;
    char state = 0;
    QByteArray startTime;
    QString name;
};

bool readProc(qint64 pid, ProcEntry *entry)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // "pid (name) state ppid ..."; the name may hold spaces and brackets.
    const int open = line.indexOf('(');
    const int close = line.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 20)
        return false;
    entry->pid = pid;
    entry->name = QString::fromUtf8(line.mid(open + 1, close - open - 1));
    entry->state = fields.at(0).isEmpty() ? 0 : fields.at(0).at(0);
    entry->parent = fields.at(1).toLongLong();
    entry->startTime = fields.at(19);
    return true;
}

QList<ProcEntry> childrenOf(qint64 parent)
{
    QList<ProcEntry> children;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString &pid : pids) {
        ProcEntry e;
        if (readProc(pid.toLongLong(), &e) && e.parent == parent)
            children << e;
    }
    return children;
}

// Ended: gone, a zombie waiting for its new parent, or its pid taken by another process.
bool hasEnded(const ProcEntry &child)
{
    ProcEntry now;
    return !readProc(child.pid, &now) || now.state == 'Z' || now.startTime != child.startTime;
}

// The holder: starts the fixtures named, says READY, then waits to be killed.
int hold(const QString &fixtures)
{
    // A crash on purpose leaves no core file behind.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::unique_ptr<CloudFixture> cloud;
    std::unique_ptr<MosquittoFixture> broker;
    std::unique_ptr<MqttWatch> watch;
    std::unique_ptr<BoardFixture> board;
    std::unique_ptr<TlsServerFixture> tls;
    std::unique_ptr<ServiceFixture> service;
    auto fail = [](const QString &why) {
        std::fprintf(stdout, "FAILED %s\n", qPrintable(why));
        std::fflush(stdout);
        return 1;
    };
    for (const QString &name : fixtures.split(QLatin1Char(','))) {
        if (name == QLatin1String("cloud")) {
            cloud = std::make_unique<CloudFixture>();
            if (!cloud->start())
                return fail(cloud->error());
        } else if (name == QLatin1String("broker")) {
            broker = std::make_unique<MosquittoFixture>();
            if (!broker->start())
                return fail(QStringLiteral("mosquitto"));
            watch = std::make_unique<MqttWatch>(*broker, QStringLiteral("#"));
            if (!watch->ready())
                return fail(QStringLiteral("mosquitto_sub"));
            board = std::make_unique<BoardFixture>(*broker);
            if (!board->waitConnected())
                return fail(QStringLiteral("lumora-board"));
        } else if (name == QLatin1String("tls")) {
            tls = std::make_unique<TlsServerFixture>();
            if (!tls->makeCa() || !tls->makeLeaf(QStringLiteral("local"), {QStringLiteral("IP:127.0.0.1")})
                || !tls->serve(QStringLiteral("local"), false))
                return fail(tls->error());
        } else if (name == QLatin1String("service")) {
            service = std::make_unique<ServiceFixture>();
            QProcess *p = service->start({QStringLiteral("-e")});
            if (!p->waitForStarted(ServiceFixture::kStartTimeoutMs))
                return fail(QStringLiteral("HmMessageCenter"));
        } else {
            return fail(QStringLiteral("no fixture ") + name);
        }
    }
    std::fprintf(stdout, "READY\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

class TestFixtureChildren : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<QProcess::ExitStatus>(); }

    // Each row: the fixtures the holder starts, the names of the programs that makes its
    // children, and the signal it ends by.
    void childrenEndWithTheHolder_data()
    {
        QTest::addColumn<QString>("fixtures");
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<int>("signal");
        const QStringList all{"lumora-cloud", "mosquitto", "mosquitto_sub", "lumora-board", "openssl", "HmMessageCenter"};
        QTest::newRow("cloud, killed") << "cloud" << QStringList{"lumora-cloud"} << int(SIGKILL);
        QTest::newRow("cloud, aborted") << "cloud" << QStringList{"lumora-cloud"} << int(SIGABRT);
        QTest::newRow("broker, watch and board, killed")
            << "broker" << QStringList{"mosquitto", "mosquitto_sub", "lumora-board"} << int(SIGKILL);
        QTest::newRow("tls server, crashed") << "tls" << QStringList{"openssl"} << int(SIGSEGV);
        QTest::newRow("service, terminated") << "service" << QStringList{"HmMessageCenter"} << int(SIGTERM);
        QTest::newRow("all, killed") << "cloud,broker,tls,service" << all << int(SIGKILL);
    }
    void childrenEndWithTheHolder()
    {
        QFETCH(QString, fixtures);
        QFETCH(QStringList, programs);
        QFETCH(int, signal);
        ChildProcess holder;
        holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Under AddressSanitizer a segmentation fault would be caught and turned into a report
        // and a plain exit; the holder must die of it as any crashed test does.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("handle_segv=0"));
        holder.setProcessEnvironment(env);
        QSignalSpy output(&holder, &QProcess::readyReadStandardOutput);
        QSignalSpy finished(&holder, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        holder.start(QCoreApplication::applicationFilePath(), {QLatin1String(kHoldSwitch), fixtures});
        QVERIFY(holder.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += holder.readAllStandardOutput()).contains('\n') || !finished.isEmpty(), 60000);
        QCOMPARE(said.trimmed(), QByteArray("READY"));

        const QList<ProcEntry> children = childrenOf(holder.processId());
        QStringList names;
        for (const ProcEntry &c : children)
            names << c.name;
        names.sort();
        programs.sort();
        QCOMPARE(names, programs);

        ::kill(pid_t(holder.processId()), signal);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(holder.exitStatus(), QProcess::CrashExit);
        for (const ProcEntry &c : children)
            QTRY_VERIFY2_WITH_TIMEOUT(hasEnded(c), qPrintable(c.name + QStringLiteral(" lives on")), 20000);
    }
};

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], kHoldSwitch) == 0) {
        QCoreApplication app(argc, argv);
        return hold(QString::fromLocal8Bit(argv[2]));
    }
    QTEST_MAIN_IMPL(TestFixtureChildren)
}

#include "tst_fixturechildren.moc"
