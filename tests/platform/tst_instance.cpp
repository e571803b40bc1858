/*
 * Tests a lock file that admits one holder per name, and a local socket that carries framed
 * messages between processes. Both find their files through LUMORA_RUNTIME_DIR, which points to a
 * temporary folder, and a fresh name before each test keeps the cases apart. Delivery tests call
 * the blocking send on a worker thread while the main thread runs the event loop in which the
 * channel receives and answers. The frame decoder is also tested alone, on complete, partial and
 * refused buffers.
 */
#include "platform/InstanceChannel.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <future>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// The single-instance lock and the channel a second start hands its command over.
class TestInstance : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_name;
    // Raised by init(), which QtTest also runs before each data row, so rows of one test do not
    // share a name either.
    int m_nameSerial = 0;

    // Forges a lock file with the pid on the first line, then the application name and the host
    // name. The host is this machine, so the pid can be judged against the processes running here.
    static void writeLockFile(const QString &path, qint64 pid)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::number(pid) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n' +
                QSysInfo::machineHostName().toUtf8() + '\n');
    }

    // Gives a pid that no longer belongs to that process: waitForFinished() has reaped it. The pid
    // is taken before that wait, since QProcess reports 0 once the process has ended. A program
    // that does not start also gives 0, which the caller rejects.
    static qint64 pidOfEndedProcess()
    {
        QProcess p;
        p.start("/bin/true", QStringList());
        if (!p.waitForStarted())
            return 0;
        const qint64 pid = p.processId();
        p.waitForFinished();
        return pid;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("LUMORA_RUNTIME_DIR", m_dir.path().toUtf8());
    }

    void init()
    {
        // Each test gets names of its own, so leftovers of one cannot help another pass.
        m_name = QStringLiteral("禾朗学堂2-%1").arg(++m_nameSerial);
        // Set again each time because some tests point the variable elsewhere, and a failed check
        // leaves a test before it could put the value back.
        qputenv("LUMORA_RUNTIME_DIR", m_dir.path().toUtf8());
    }

    void lockIsExclusiveUntilReleased()
    {
        SingleInstance first(m_name);
        SingleInstance second(m_name);
        QCOMPARE(first.lockPath(), m_dir.path() + "/" + m_name + ".lock");
        QVERIFY(first.tryAcquire());
        // Acquiring again while already holding succeeds, whereas a second object in the same
        // process is refused: the lock belongs to the object, not to the process.
        QVERIFY(first.tryAcquire());
        QVERIFY(!second.tryAcquire());
        first.release();
        QVERIFY(!QFile::exists(first.lockPath()));
        QVERIFY(second.tryAcquire());
        QVERIFY(second.isHeld());
    }

    void heldElsewhereOnlyWhenAnotherHolds()
    {
        SingleInstance first(m_name);
        SingleInstance second(m_name);
        QVERIFY(first.tryAcquire());
        // The holder itself must not count as somebody else.
        QVERIFY(!first.isHeldElsewhere());
        QVERIFY(!second.tryAcquire());
        QVERIFY(second.isHeldElsewhere());

        // A runtime folder that cannot exist: no lock at all, and nobody else holds one.
        QFile blocker(m_dir.path() + "/not-a-folder");
        // A plain file takes the place of the parent folder, so creating a folder below it fails
        // even for root, where removing permissions would not be enough.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("LUMORA_RUNTIME_DIR", QFile::encodeName(blocker.fileName() + "/runtime"));
        SingleInstance broken(m_name);
        QVERIFY(!broken.tryAcquire());
        QVERIFY(!broken.isHeldElsewhere());
    }

    void lockOfEndedProcessIsTakenOver()
    {
        // The file exists but its pid is dead, so the lock must be taken over, and the first line
        // must then name this process.
        const qint64 deadPid = pidOfEndedProcess();
        QVERIFY(deadPid > 0);
        const QString path = SingleInstance::lockPathFor(m_name);
        writeLockFile(path, deadPid);
        SingleInstance instance(m_name);
        QVERIFY(instance.tryAcquire());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readLine().trimmed().toLongLong(), QCoreApplication::applicationPid());
    }

    void oldLockOfLivingProcessIsKept()
    {
        // A holder that has run for days still holds the lock.
        const QString path = SingleInstance::lockPathFor(m_name);
        // The test's own pid serves as a process that is certainly alive. With the file dated
        // three days back, a lock that expired by age would be taken over here; only the living
        // pid may decide.
        writeLockFile(path, QCoreApplication::applicationPid());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
        f.close();
        SingleInstance instance(m_name);
        QVERIFY(!instance.tryAcquire());
        QVERIFY(QFile::exists(path));
    }

    // The "used" column is the number of bytes consumed: 0 means more bytes are needed, -1 that
    // the frame is refused. A frame is a four byte id and a four byte payload length, both
    // big-endian, then the payload.
    void framesDecode_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<int>("used");
        QTest::addColumn<quint32>("dwData");
        QTest::addColumn<QByteArray>("payload");
        const QByteArray show = InstanceChannel::encodeFrame(10086, "ShowNormal:0");
        QTest::newRow("whole") << show << show.size() << quint32(10086) << QByteArray("ShowNormal:0");
        // Fixes the byte order independently of encodeFrame(): 0x2766 is 10086, the length is 6,
        // and 8 + 6 gives the 14 bytes used.
        QTest::newRow("wire form") << QByteArray::fromHex("00002766" "00000006" "6f70656e3a39") << 14
                                   << quint32(10086) << QByteArray("open:9");
        QTest::newRow("header only") << show.left(8) << 0 << quint32(0) << QByteArray();
        QTest::newRow("short header") << show.left(5) << 0 << quint32(0) << QByteArray();
        QTest::newRow("short payload") << show.left(show.size() - 1) << 0 << quint32(0) << QByteArray();
        QTest::newRow("empty payload") << InstanceChannel::encodeFrame(7, QByteArray()) << 8 << quint32(7)
                                       << QByteArray();
        // The buffer holds 20 + 9 bytes; only the first 20 may be consumed, leaving the second
        // frame for the next call.
        QTest::newRow("two frames, first taken")
            << show + InstanceChannel::encodeFrame(1, "x") << show.size() << quint32(10086)
            << QByteArray("ShowNormal:0");
        // Refused from the header alone, without waiting for a payload of that length.
        QTest::newRow("too long") << QByteArray::fromHex("00002766" "7fffffff") << -1 << quint32(0) << QByteArray();
    }

    void framesDecode()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(int, used);
        QFETCH(quint32, dwData);
        QFETCH(QByteArray, payload);
        // Rows that yield no frame expect 0 and an empty payload, so a partial or refused buffer
        // must not leave half-read values here.
        quint32 gotData = 0;
        QByteArray gotPayload;
        QCOMPARE(InstanceChannel::decodeFrame(buffer, &gotData, &gotPayload), used);
        QCOMPARE(gotData, dwData);
        QCOMPARE(gotPayload, payload);
    }

    void messagesArriveWhole_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("show") << QByteArray("ShowNormal:0");
        QTest::newRow("open") << QByteArray("open:9");
        QTest::newRow("chinese path") << QString("send:/home/老师/文件 一.txt").toUtf8();
        QTest::newRow("empty") << QByteArray();
        // 262144 bytes cannot be counted on to arrive in one read, so the receiver has to gather
        // the pieces before it signals.
        QTest::newRow("large") << QByteArray(256 * 1024, 'x');
    }

    void messagesArriveWhole()
    {
        QFETCH(QByteArray, payload);
        InstanceChannel channel(m_name);
        QVERIFY(channel.listen());
        // Connected before the sender starts, so the signal cannot be missed.
        QSignalSpy spy(&channel, &InstanceChannel::signalCopyData);
        const QString name = m_name;
        std::future<bool> sent = std::async(std::launch::async, [name, payload] {
            return InstanceChannel::send(name, InstanceChannel::kCopyDataId, payload);
        });
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<quint32>(), quint32(10086));
        QCOMPARE(spy.at(0).at(1).toByteArray(), payload);
        // Polls with a zero wait so that the event loop keeps running and the channel can finish
        // its answer. Calling get() at once could block the very thread the sender is waiting for.
        QTRY_VERIFY(sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(sent.get());
    }

    // The message with id 4711 does arrive and is signalled, yet send() returns false: its result
    // tells whether the receiver handled the message, not merely whether it was delivered.
    void otherMessagesAreNotHandled()
    {
        InstanceChannel channel(m_name);
        QVERIFY(channel.listen());
        QSignalSpy spy(&channel, &InstanceChannel::signalCopyData);
        const QString name = m_name;
        std::future<bool> sent =
            std::async(std::launch::async, [name] { return InstanceChannel::send(name, 4711, "open:9"); });
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.at(0).at(0).value<quint32>(), quint32(4711));
        QTRY_VERIFY(sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(!sent.get());
    }

    void socketIsForTheUserOnly()
    {
        InstanceChannel channel(m_name);
        QVERIFY(channel.listen());
        QCOMPARE(channel.serverPath(), m_dir.path() + "/" + m_name);
        const QFileInfo fi(channel.serverPath());
        QVERIFY(fi.exists());
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // Only group and other bits are compared; the owner's rights are left open.
        QCOMPARE(fi.permissions() & others, QFile::Permissions());
        channel.close();
        QVERIFY(!QFile::exists(channel.serverPath()));
    }

    void otherUserCannotDeliver()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as another user");
        // The folder is open to all, so only the socket's own protection is tested.
        QTemporaryDir open;
        // One hex digit each for owner, user, group and other, where 7 is read, write and execute.
        QVERIFY(QFile::setPermissions(open.path(), QFile::Permissions(0x7777)));
        qputenv("LUMORA_RUNTIME_DIR", open.path().toUtf8());
        InstanceChannel channel(m_name);
        const bool listening = channel.listen();
        QVERIFY(listening);
        QSignalSpy spy(&channel, &InstanceChannel::signalCopyData);
        // Path and frame are built before the fork, so the child can go on with plain system calls
        // and needs no Qt objects of its own making.
        const QByteArray path = QFile::encodeName(channel.serverPath());
        const QByteArray frame = InstanceChannel::encodeFrame(10086, "ShowNormal:0");
        const pid_t child = ::fork();
        if (child == 0) {
            // The group goes first, because after setuid() the process no longer has the right to
            // change it. The child reports by exit code: 2 if it could not switch user, 0 if
            // connecting failed, 1 if it got through. _exit() keeps it from running the parent's
            // exit handlers.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            ::strncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path) - 1);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0)
                ::_exit(0);
            (void)::write(fd, frame.constData(), size_t(frame.size()));
            ::_exit(1);
        }
        QVERIFY(child > 0);
        int status = -1;
        bool reaped = false;
        // QTRY_VERIFY evaluates its expression repeatedly, and a second waitpid() on a reaped
        // child would fail, hence the flag. WNOHANG leaves the event loop running, so the channel
        // could take a connection if one were made.
        QTRY_VERIFY(reaped || (reaped = ::waitpid(child, &status, WNOHANG) == child));
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        // A message of the user itself comes through, and it is the only one.
        const QString name = m_name;
        std::future<bool> sent =
            std::async(std::launch::async, [name] { return InstanceChannel::send(name, 10086, "mine"); });
        QVERIFY(spy.wait(5000));
        QTRY_VERIFY(sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(sent.get());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(1).toByteArray(), QByteArray("mine"));
        qputenv("LUMORA_RUNTIME_DIR", m_dir.path().toUtf8());
    }

    void silentPeerIsDropped()
    {
        InstanceChannel channel(m_name);
        channel.setReadTimeout(100);
        QVERIFY(channel.listen());
        QLocalSocket peer;
        QSignalSpy gone(&peer, &QLocalSocket::disconnected);
        peer.connectToServer(channel.serverPath());
        QVERIFY(peer.waitForConnected(2000));
        // Sends 10 of the frame's 20 bytes: the full header and two bytes of payload. The receiver
        // is left waiting for the rest until its 100 ms read timeout closes the connection.
        peer.write(InstanceChannel::encodeFrame(10086, "ShowNormal:0").left(10));
        QVERIFY(gone.wait(3000));
    }

    void overlongFrameIsRefused()
    {
        InstanceChannel channel(m_name);
        QVERIFY(channel.listen());
        QSignalSpy spy(&channel, &InstanceChannel::signalCopyData);
        QLocalSocket peer;
        QSignalSpy gone(&peer, &QLocalSocket::disconnected);
        peer.connectToServer(channel.serverPath());
        QVERIFY(peer.waitForConnected(2000));
        // The header announces 0x7fffffff bytes but only 100 follow; the connection must be
        // dropped without any signal.
        peer.write(QByteArray::fromHex("000027667fffffff") + QByteArray(100, 'x'));
        QVERIFY(gone.wait(3000));
        QCOMPARE(spy.count(), 0);
        // The limit holds for senders as well: one byte above kMaxPayload makes send() return
        // false.
        QVERIFY(!InstanceChannel::send(m_name, 10086, QByteArray(InstanceChannel::kMaxPayload + 1, 'x'), 200));
    }

    void leftoverSocketFileIsReplaced()
    {
        const QString path = InstanceChannel::serverPathFor(m_name);
        {
            // An ordinary file occupies the socket's path, which would make binding fail unless
            // listen() clears it first. The inner scope closes the file before that.
            QFile stale(path);
            QVERIFY(stale.open(QIODevice::WriteOnly));
        }
        InstanceChannel channel(m_name);
        QVERIFY(channel.listen());
        QVERIFY(channel.isListening());
    }

    void sendWithoutReceiverFails()
    {
        QElapsedTimer t;
        t.start();
        // Nobody listens under this fresh name, so send() has to give up after its 300 ms; the
        // 2000 ms bound leaves room for a slow machine.
        QVERIFY(!InstanceChannel::send(m_name, 10086, "ShowNormal:0", 300));
        QVERIFY(t.elapsed() < 2000);
    }

    void sendWaitsForAReceiverThatStartsLate()
    {
        // The channel exists but does not listen yet. The timer fires inside spy.wait(), about 300
        // ms later, well within the 5000 ms the sender keeps trying.
        InstanceChannel channel(m_name);
        QSignalSpy spy(&channel, &InstanceChannel::signalCopyData);
        const QString name = m_name;
        std::future<bool> sent =
            std::async(std::launch::async, [name] { return InstanceChannel::send(name, 10086, "open:9", 5000); });
        // The receiver starts listening only after the sender has begun to try.
        QTimer::singleShot(300, &channel, [&channel] { channel.listen(); });
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.at(0).at(1).toByteArray(), QByteArray("open:9"));
        QTRY_VERIFY(sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(sent.get());
    }
};

// Sockets, timers and signals need an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(TestInstance)
#include "tst_instance.moc"
