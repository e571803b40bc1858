// Opening through the desktop's default programs: the system's opener is a stand-in script on
// PATH that records its arguments and ends the way the real one does.
#include "core/Notifier.h"
#include "core/PortalAddress.h"
#include "core/UrlLauncher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

// The tests put a shell script named xdg-open on PATH, install a UrlLauncher, open an address and
// wait until the launcher's child QProcess is destroyed. That destruction is the end marker: the
// recorded arguments, the toasts and the error text are compared only after it.
class TestUrlLauncher : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QByteArray m_path;

    // An opener that writes its arguments, one a line, then exits with code.
    void fakeOpener(int code)
    {
        const QString script = m_tmp.filePath(QStringLiteral("bin/xdg-open"));
        QFile::remove(script);
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The quoted "$@" keeps each argument whole and printf ends each with a newline. A folder
        // named "课件 1" is thus recorded on one line, while a path split at the blank would give
        // two.
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nexit %2\n")
                    .arg(m_tmp.filePath(QStringLiteral("args")))
                    .arg(code)
                    .toUtf8());
        // Closing flushes the script and gives up the write handle; Linux refuses to execute a
        // file that is still open for writing.
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // An opener that has nothing to open with, and says so quoting the address, as the real one does.
    void complainingOpener()
    {
        const QString script = m_tmp.filePath(QStringLiteral("bin/xdg-open"));
        QFile::remove(script);
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\necho done\nexit 3\n");
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QString recordedArgs() const
    {
        QFile f(m_tmp.filePath(QStringLiteral("args")));
        // A missing file reads as an empty string, which is what the row without an opener
        // expects.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(m_tmp.filePath(QStringLiteral("bin"))));
        // Kept so that cleanupTestCase can put the old search path back.
        m_path = qgetenv("PATH");
        // Only the stand-in (and sh) can be found.
        qputenv("PATH", QFile::encodeName(m_tmp.filePath(QStringLiteral("bin"))) + ":/bin:/usr/bin");
    }
    void cleanupTestCase() { qputenv("PATH", m_path); }

    void reportsWhatNothingOpens_data()
    {
        QTest::addColumn<QString>("opener"); // "missing" or the exit code
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("passed");
        QTest::addColumn<bool>("told");
        const QString home = QDir::homePath();
        // The newline at the end comes from the script's printf. A local folder has to arrive as a
        // plain path, while the trash and web rows below keep their URL form.
        QTest::newRow("folder opened") << "0" << QUrl::fromLocalFile(home + "/课件 1") << home + "/课件 1\n" << false;
        QTest::newRow("no program for a folder") << "3" << QUrl::fromLocalFile(home) << home + "\n" << true;
        QTest::newRow("no program for the trash") << "3" << QUrl(QStringLiteral("trash:///")) << "trash:///\n" << true;
        // The %26 must arrive still encoded: as a bare & it would end the value of key at "b" and
        // begin another parameter.
        QTest::newRow("page that failed to open") << "4" << QUrl(QStringLiteral("https://127.0.0.1:9/a?key=b%26c"))
                                                   << "https://127.0.0.1:9/a?key=b%26c\n" << true;
        QTest::newRow("no opener at all") << "missing" << QUrl::fromLocalFile(home) << "" << true;
    }
    void reportsWhatNothingOpens()
    {
        QFETCH(QString, opener);
        QFETCH(QUrl, url);
        QFETCH(QString, passed);
        QFETCH(bool, told);
        // Arguments left by an earlier row would otherwise pass for this row's.
        QFile::remove(m_tmp.filePath(QStringLiteral("args")));
        if (opener == QLatin1String("missing"))
            QFile::remove(m_tmp.filePath(QStringLiteral("bin/xdg-open")));
        else
            fakeOpener(opener.toInt());

        UrlLauncher launcher;
        launcher.install();
        QSignalSpy toasts(Notifier::instance(), &Notifier::signalToast);
        // True is expected in every row, even with no opener: the failure shows up later, as a
        // toast.
        QVERIFY(QDesktopServices::openUrl(url));
        // The process is looked up before the event loop runs again, so the spy is connected in
        // time to see it destroyed.
        QList<QProcess *> openers = launcher.findChildren<QProcess *>();
        QCOMPARE(openers.size(), 1);
        QSignalSpy gone(openers.first(), &QObject::destroyed);
        QVERIFY(gone.wait(10000));
        QCOMPARE(recordedArgs(), passed);
        // Nothing waits between the destruction and this check, so the launcher has to send its
        // toast before the process object goes.
        QCOMPARE(toasts.size(), told ? 1 : 0);
        if (told)
            QCOMPARE(toasts.first().at(1).toString(), QString::fromUtf8(UrlLauncher::kNoProgram));
    }

    void openerOutputHasTheTokenMasked_data()
    {
        QTest::addColumn<QString>("token"); // empty: a page without one
        QTest::addColumn<QString>("quoted");
        QTest::newRow("with a token") << "tok/7&secret" << "https://127.0.0.1:9/tutornest/#/front/home?key=***";
        QTest::newRow("without one") << "" << "https://127.0.0.1:9/tutornest/#/front/home";
    }
    void openerOutputHasTheTokenMasked()
    {
        QFETCH(QString, token);
        QFETCH(QString, quoted);
        complainingOpener();
        UrlLauncher launcher;
        launcher.install();
        // The program's error output goes to a file for the while.
        const QString errFile = m_tmp.filePath(QStringLiteral("stderr-%1").arg(QTest::currentDataTag()));
        // Text still buffered belongs to the old destination, so it is flushed before the
        // descriptor changes.
        fflush(stderr);
        const int saved = dup(STDERR_FILENO);
        const int fd = ::open(QFile::encodeName(errFile).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(saved >= 0 && fd >= 0);
        // Replacing descriptor 2 itself catches the program's own messages and also anything a
        // child process writes to an inherited error output.
        dup2(fd, STDERR_FILENO);
        ::close(fd);
        const QString page = QStringLiteral("https://127.0.0.1:9/tutornest/#/front/home");
        if (token.isEmpty())
            QDesktopServices::openUrl(QUrl(page));
        else
            PortalAddress::openWithToken(page, token);
        QList<QProcess *> openers = launcher.findChildren<QProcess *>();
        // The outcome is kept in a variable because a failing QVERIFY returns at once, which here
        // would leave the error output pointing at the file.
        bool ended = openers.size() == 1;
        if (ended) {
            QSignalSpy gone(openers.first(), &QObject::destroyed);
            ended = gone.wait(10000);
        }
        // Flushed again, this time so that buffered messages reach the file before the saved
        // descriptor is put back.
        fflush(stderr);
        dup2(saved, STDERR_FILENO);
        ::close(saved);
        QVERIFY(ended);
        QFile f(errFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(f.readAll());
        QVERIFY2(written.contains(QStringLiteral("no method available for opening '%1'").arg(quoted)),
                 qPrintable(written));
        // What it prints on its standard output stays there.
        QVERIFY(!written.contains(QLatin1String("done")));
        if (!token.isEmpty()) {
            // The token is looked for in two pieces: "secret" would remain if masking stopped at
            // the &, and "tok%2F7" if the percent-encoded beginning got through.
            QVERIFY(!written.contains(QLatin1String("secret")));
            QVERIFY(!written.contains(QLatin1String("tok%2F7")));
        }
    }
};

QTEST_MAIN(TestUrlLauncher)
#include "tst_urllauncher.moc"
