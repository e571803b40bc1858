/*
 * Checks how a stored path is turned into a launch, and that starting it does just that. A set of
 * scripts, desktop entries and plain files is built once in a temporary folder and shared by the
 * tests. Exec lines are split on their own first, then launchFor is asked what a path means, then
 * startPath really starts it. Documents end in a URL handler that records them, and a recorder
 * script writes down the arguments it received. The last test decides whether a path lies in a
 * folder filled by a peer.
 */
#include "platform/ProgramRunner.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

// What a stored path starts as: a program, a desktop entry's Exec line (split by the entry
// rules, never by a shell), nothing when gone, or a document for its default application.
class TestProgramLaunch : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    // Receives the file URLs in place of a real application. It must be a slot because
    // QDesktopServices calls it by name, and it is not private because Qt Test runs private slots
    // as tests.
    void openUrl(const QUrl &url) { opened << url; }

private Q_SLOTS:
    void initTestCase();
    void execArguments_data();
    void execArguments();
    void launchFor_data();
    void launchFor();
    void startsEntryWithArguments();
    void startsDocumentAndRefusesMissing();
    void arrivedFromPeer_data();
    void arrivedFromPeer();

private:
    QString path(const QString &name) const { return dir.filePath(name); }
    bool write(const QString &name, const QByteArray &content, bool executable = false)
    {
        QFile f(path(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            return false;
        // Closing flushes the content and ends the write access; Linux refuses to execute a file
        // that is still open for writing.
        f.close();
        return !executable || f.setPermissions(f.permissions() | QFile::ExeOwner);
    }

    QTemporaryDir dir;
    // The URLs handed to openUrl, in order of arrival.
    QList<QUrl> opened;
};

void TestProgramLaunch::initTestCase()
{
    QVERIFY(dir.isValid());
    // A recorder whose name has a blank: it writes one argument a line.
    QVERIFY(write(QStringLiteral("rec args"),
                  "#!/bin/sh\nout=\"$(dirname \"$0\")/argv.txt\"\n: > \"$out.tmp\"\n"
                  "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\nmv \"$out.tmp\" \"$out\"\n",
                  true));
    QVERIFY(write(QStringLiteral("plain.txt"), "text"));
    // Looks like a script but gets no execute permission, so it has to be treated as a document.
    QVERIFY(write(QStringLiteral("not-marked"), "#!/bin/sh\n"));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Lessons")));
    const QByteArray rec = path(QStringLiteral("rec args")).toUtf8();
    // The program path contains a blank and needs its quotes. The line also carries a quoted
    // argument and a field code that must disappear.
    QVERIFY(write(QStringLiteral("board.desktop"),
                  "[Desktop Entry]\nName=Board\nType=Application\nExec=\"" + rec + "\" --title \"a b\" %U c\n"));
    QVERIFY(write(QStringLiteral("onpath.desktop"), "[Desktop Entry]\nType=Application\nExec=sh -c true\n"));
    // The folder gone is not created, so the entry exists while its program doesn't.
    QVERIFY(write(QStringLiteral("gone.desktop"),
                  "[Desktop Entry]\nType=Application\nExec=\"" + path(QStringLiteral("gone/tool")).toUtf8() + "\"\n"));
    QVERIFY(write(QStringLiteral("link.desktop"),
                  "[Desktop Entry]\nType=Link\nURL=" +
                      QUrl::fromLocalFile(path(QStringLiteral("plain.txt"))).toEncoded() + "\n"));
    QVERIFY(write(QStringLiteral("deadlink.desktop"), "[Desktop Entry]\nType=Link\nURL=file:///nowhere/x.txt\n"));
    // Exec in another group is not the entry's.
    QVERIFY(write(QStringLiteral("action-only.desktop"),
                  "[Desktop Action new]\nExec=sh\n[Desktop Entry]\nType=Application\n"));
    // From here on, file URLs opened through QDesktopServices in this process go to openUrl, and
    // no application starts on the desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
}

void TestProgramLaunch::execArguments_data()
{
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("plain") << "tool a b" << QStringList{"tool", "a", "b"};
    // A field code standing alone is removed together with its place in the list; it leaves no
    // empty argument behind.
    QTest::newRow("field codes go") << "tool %f --x %U %i %c %k" << QStringList{"tool", "--x"};
    QTest::newRow("quoted blanks") << "\"/opt/my tool\" \"a b\"" << QStringList{"/opt/my tool", "a b"};
    // Read without the C++ escapes, the quoted part holds a backslash before each quote, dollar
    // sign, backslash and backtick. One backslash is dropped from each pair, and $HOME stays text.
    QTest::newRow("escapes in quotes") << "tool \"say \\\"hi\\\" \\$HOME \\\\ \\`x\\`\""
                                       << QStringList{"tool", "say \"hi\" $HOME \\ `x`"};
    // A doubled percent sign becomes one. The result %u is not looked at again, or it would vanish
    // as a field code.
    QTest::newRow("percent sign") << "tool 100%% \"%%u\"" << QStringList{"tool", "100%", "%u"};
    // Quotes with nothing between them still make an argument, unlike a run of blanks.
    QTest::newRow("empty quoted argument") << "tool \"\" x" << QStringList{"tool", "", "x"};
    QTest::newRow("shell text stays data") << "tool ;rm -rf $HOME" << QStringList{"tool", ";rm", "-rf", "$HOME"};
    QTest::newRow("extra blanks") << "  tool\t a  " << QStringList{"tool", "a"};
    // An empty line gives an empty list, not a list with one empty string.
    QTest::newRow("empty") << "" << QStringList{};
}

void TestProgramLaunch::execArguments()
{
    QFETCH(QString, exec);
    QFETCH(QStringList, arguments);
    QCOMPARE(ProgramRunner::desktopExecArguments(exec), arguments);
}

void TestProgramLaunch::launchFor_data()
{
    QTest::addColumn<QString>("name");
    // The kind travels as an int, so the enum needs no registration with Qt's type system.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("program"); // "~" is the temp folder
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("document");
    using L = ProgramRunner::Launch;
    QTest::newRow("executable") << "rec args" << int(L::Program) << "~/rec args" << QStringList{} << "";
    QTest::newRow("entry with a field code and a quoted argument")
        << "board.desktop" << int(L::Program) << "~/rec args" << QStringList{"--title", "a b", "c"} << "";
    // Where sh lies differs between systems, so the expected path comes from a PATH lookup as
    // well.
    QTest::newRow("entry with a program on PATH")
        << "onpath.desktop" << int(L::Program) << QStandardPaths::findExecutable("sh") << QStringList{"-c", "true"}
        << "";
    // What counts is the program the entry names; the entry file itself does exist.
    QTest::newRow("entry of a removed program") << "gone.desktop" << int(L::Missing) << "" << QStringList{} << "";
    QTest::newRow("entry without its own Exec")
        << "action-only.desktop" << int(L::Missing) << "" << QStringList{} << "";
    // A link entry stands for its target, so the document is the text file and not the entry.
    QTest::newRow("link entry") << "link.desktop" << int(L::Document) << "" << QStringList{} << "~/plain.txt";
    QTest::newRow("link entry to nothing") << "deadlink.desktop" << int(L::Missing) << "" << QStringList{} << "";
    QTest::newRow("document") << "plain.txt" << int(L::Document) << "" << QStringList{} << "~/plain.txt";
    QTest::newRow("script without the mode bits")
        << "not-marked" << int(L::Document) << "" << QStringList{} << "~/not-marked";
    QTest::newRow("folder") << "Lessons" << int(L::Document) << "" << QStringList{} << "~/Lessons";
    QTest::newRow("missing") << "nothing.exe" << int(L::Missing) << "" << QStringList{} << "";
}

void TestProgramLaunch::launchFor()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, document);
    // Puts the temporary folder in place of the leading tilde: "~/rec args" becomes the folder's
    // path followed by "/rec args". Other values, including the empty one, pass unchanged.
    auto full = [this](QString p) { return p.startsWith(QLatin1Char('~')) ? dir.path() + p.mid(1) : p; };
    const ProgramRunner::Launch l = ProgramRunner::launchFor(path(name));
    QCOMPARE(int(l.kind), kind);
    QCOMPARE(l.program, full(program));
    QCOMPARE(l.arguments, arguments);
    // A launch without a document has an empty URL, whose local path is empty and matches the
    // empty column.
    QCOMPARE(l.document.toLocalFile(), full(document));
}

void TestProgramLaunch::startsEntryWithArguments()
{
    // A file left from an earlier run would satisfy the wait below at once.
    QFile::remove(path(QStringLiteral("argv.txt")));
    QVERIFY(ProgramRunner::startPath(path(QStringLiteral("board.desktop"))));
    // The recorder writes to a temporary name and renames it when done, so once argv.txt exists it
    // is complete.
    QTRY_VERIFY(QFile::exists(path(QStringLiteral("argv.txt"))));
    QFile f(path(QStringLiteral("argv.txt")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // "a b" on a single line shows that it arrived as one argument, and no empty line stands where
    // %U was.
    QCOMPARE(f.readAll(), QByteArray("--title\na b\nc\n"));
}

void TestProgramLaunch::startsDocumentAndRefusesMissing()
{
    opened.clear();
    QVERIFY(ProgramRunner::startPath(path(QStringLiteral("plain.txt"))));
    QVERIFY(ProgramRunner::startPath(path(QStringLiteral("link.desktop"))));
    // The link entry opens its target, so the same URL arrives twice.
    QCOMPARE(opened, (QList<QUrl>{QUrl::fromLocalFile(path(QStringLiteral("plain.txt"))),
                                  QUrl::fromLocalFile(path(QStringLiteral("plain.txt")))}));
    QVERIFY(!ProgramRunner::startPath(path(QStringLiteral("gone.desktop"))));
    QVERIFY(!ProgramRunner::startPath(path(QStringLiteral("nothing"))));
    // The count is unchanged, so the two refused paths did not reach the handler.
    QCOMPARE(opened.size(), 2);
}

void TestProgramLaunch::arrivedFromPeer_data()
{
    QTest::addColumn<QString>("path"); // relative to the temp folder
    QTest::addColumn<QStringList>("peerFolders");
    QTest::addColumn<bool>("fromPeer");
    const QStringList root{QStringLiteral("root")};
    QTest::newRow("inside") << "root/recv/a.desktop" << root << true;
    QTest::newRow("deep inside") << "root/t/2026/x/y/tool" << root << true;
    // Only what lies below the folder counts, not the folder itself.
    QTest::newRow("the folder itself") << "root" << root << false;
    // The text "root" also begins "root2", so a match has to end at a path separator.
    QTest::newRow("a sibling whose name starts alike") << "root2/a.desktop" << root << false;
    // The two steps up lead to board.desktop beside root, so the path is judged by where it ends
    // and not by how it begins.
    QTest::newRow("climbing out by name") << "root/recv/../../board.desktop" << root << false;
    // This row and the next show that either place is enough: the link's own or that of the file
    // it points to.
    QTest::newRow("a link outside to a file inside") << "into-root.desktop" << root << true;
    QTest::newRow("a link inside to a file outside") << "root/out.desktop" << root << true;
    QTest::newRow("through a linked peer folder") << "root-link/recv/a.desktop" << QStringList{"root-link"} << true;
    QTest::newRow("outside") << "board.desktop" << root << false;
    QTest::newRow("no peer folders") << "root/recv/a.desktop" << QStringList{} << false;
    // As a plain prefix, an empty name would match every path.
    QTest::newRow("an empty peer folder name") << "board.desktop" << QStringList{QString()} << false;
}

void TestProgramLaunch::arrivedFromPeer()
{
    QFETCH(QString, path);
    QFETCH(QStringList, peerFolders);
    QFETCH(bool, fromPeer);
    // This runs again for each row. mkpath accepts folders that exist and the files are simply
    // rewritten; a link that is already there makes QFile::link fail, which is ignored since it
    // still points to the right place.
    QDir d(dir.path());
    QVERIFY(d.mkpath(QStringLiteral("root/recv")) && d.mkpath(QStringLiteral("root/t/2026/x/y")) && d.mkpath(QStringLiteral("root2")));
    write(QStringLiteral("root/recv/a.desktop"), "[Desktop Entry]\n");
    write(QStringLiteral("root/t/2026/x/y/tool"), "#!/bin/sh\n", true);
    write(QStringLiteral("root2/a.desktop"), "[Desktop Entry]\n");
    // The fetched column named path hides the member function, hence the explicit this.
    QFile::link(this->path(QStringLiteral("root/recv/a.desktop")), this->path(QStringLiteral("into-root.desktop")));
    QFile::link(this->path(QStringLiteral("board.desktop")), this->path(QStringLiteral("root/out.desktop")));
    QFile::link(this->path(QStringLiteral("root")), this->path(QStringLiteral("root-link")));
    QStringList folders;
    // An empty name is passed on as it is. Sent through path() it would become the temporary
    // folder, and board.desktop would then lie inside it.
    for (const QString &f : peerFolders)
        folders << (f.isEmpty() ? f : this->path(f));
    QCOMPARE(ProgramRunner::arrivedFromPeer(this->path(path), folders), fromPeer);
}

QTEST_GUILESS_MAIN(TestProgramLaunch)
#include "tst_programlaunch.moc"
