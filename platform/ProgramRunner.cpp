#include "platform/ProgramRunner.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace
{

QString unescapeEntryValue(const QString &v)
{
    QString out;
    for (int i = 0; i < v.size(); ++i) {
        if (v.at(i) != QLatin1Char('\\') || i + 1 >= v.size()) {
            out += v.at(i);
            continue;
        }
        const QChar e = v.at(++i);
        if (e == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (e == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (e == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (e == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else
            out += e;
    }
    return out;
}

bool isDesktopEntryPath(const QString &path)
{
    return path.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
}

} // namespace

ProgramRunner::Result ProgramRunner::run(const QString &program, const QStringList &arguments,
                                         const QString &workingDirectory, int startTimeoutMs, int finishTimeoutMs)
{
    Result r;
    if (program.isEmpty())
        return r;
    QProcess p;
    if (!workingDirectory.isEmpty())
        p.setWorkingDirectory(workingDirectory);
    p.setProgram(program);
    p.setArguments(arguments);
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(startTimeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return r;
    }
    r.started = true;
    p.closeWriteChannel();
    if (p.waitForFinished(finishTimeoutMs)) {
        r.finished = true;
        r.crashed = p.exitStatus() == QProcess::CrashExit;
        r.exitCode = p.exitCode();
    } else {
        p.kill();
        p.waitForFinished(1000);
    }
    r.output = p.readAllStandardOutput();
    r.errorOutput = p.readAllStandardError();
    return r;
}

bool ProgramRunner::startDetached(const QString &program, const QStringList &arguments,
                                  const QString &workingDirectory, qint64 *pid)
{
    if (program.isEmpty())
        return false;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    if (!workingDirectory.isEmpty())
        p.setWorkingDirectory(workingDirectory);
    p.setStandardInputFile(QProcess::nullDevice());
    return p.startDetached(pid);
}

QStringList ProgramRunner::desktopExecArguments(const QString &exec)
{
    QStringList args;
    QString cur;
    // An argument exists once a character or a pair of quotes was seen; one that held nothing
    // but field codes is dropped.
    bool inArg = false, quotedOrText = false, quoted = false;
    auto finish = [&] {
        if (inArg && quotedOrText)
            args << cur;
        cur.clear();
        inArg = quotedOrText = false;
    };
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (c == QLatin1Char('%') && i + 1 < exec.size()) {
            const QChar code = exec.at(++i);
            inArg = true;
            if (code == QLatin1Char('%')) {
                cur += code;
                quotedOrText = true;
            }
            continue;
        }
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size())
                cur += exec.at(++i);
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                cur += c;
        } else if (c == QLatin1Char('"')) {
            quoted = inArg = quotedOrText = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            finish();
        } else if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
            cur += exec.at(++i);
            inArg = quotedOrText = true;
        } else {
            cur += c;
            inArg = quotedOrText = true;
        }
    }
    finish();
    return args;
}

QMap<QString, QString> ProgramRunner::parseDesktopEntry(const QByteArray &text)
{
    QMap<QString, QString> out;
    bool inEntry = false;
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Only the main group counts: actions and vendor groups carry their own Name and Exec.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (!inEntry || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (!out.contains(key))
            out.insert(key, unescapeEntryValue(line.mid(eq + 1).trimmed()));
    }
    return out;
}

QMap<QString, QString> ProgramRunner::readDesktopEntry(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return parseDesktopEntry(f.read(1 << 20));
}

bool ProgramRunner::isDesktopEntry(const QString &path)
{
    return isDesktopEntryPath(path);
}

bool ProgramRunner::arrivedFromPeer(const QString &path, const QStringList &peerFolders)
{
    const auto resolved = [](const QString &p) {
        const QFileInfo fi(p);
        const QString canonical = fi.canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
    };
    if (path.isEmpty())
        return false;
    // The path as given and where its links lead: either inside a peer folder is enough.
    const QStringList candidates{QDir::cleanPath(QFileInfo(path).absoluteFilePath()), resolved(path)};
    for (const QString &folder : peerFolders) {
        if (folder.isEmpty())
            continue;
        for (const QString &root : {QDir::cleanPath(QFileInfo(folder).absoluteFilePath()), resolved(folder)}) {
            const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
            for (const QString &c : candidates)
                if (c.startsWith(prefix))
                    return true;
        }
    }
    return false;
}

ProgramRunner::Launch ProgramRunner::launchFor(const QString &path)
{
    Launch l;
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists())
        return l;
    if (fi.isFile() && isDesktopEntryPath(path)) {
        const QMap<QString, QString> entry = readDesktopEntry(path);
        const QString type = entry.value(QStringLiteral("Type"));
        if (type == QLatin1String("Link")) {
            const QUrl url(entry.value(QStringLiteral("URL")));
            if (url.isValid() && (!url.isLocalFile() || QFileInfo::exists(url.toLocalFile()))) {
                l.kind = Launch::Document;
                l.document = url;
            }
            return l;
        }
        if (type != QLatin1String("Application"))
            return l;
        QStringList args = desktopExecArguments(entry.value(QStringLiteral("Exec")));
        if (args.isEmpty())
            return l;
        QString program = args.takeFirst();
        if (!QFileInfo(program).isAbsolute())
            program = QStandardPaths::findExecutable(program);
        const QFileInfo p(program);
        if (program.isEmpty() || !p.isFile() || !p.isExecutable())
            return l;
        l.kind = Launch::Program;
        l.program = p.absoluteFilePath();
        l.arguments = args;
        return l;
    }
    if (fi.isFile() && fi.isExecutable()) {
        l.kind = Launch::Program;
        l.program = fi.absoluteFilePath();
        return l;
    }
    l.kind = Launch::Document;
    l.document = QUrl::fromLocalFile(fi.absoluteFilePath());
    return l;
}

bool ProgramRunner::startPath(const QString &path)
{
    const Launch l = launchFor(path);
    switch (l.kind) {
    case Launch::Program:
        return startDetached(l.program, l.arguments);
    case Launch::Document:
        return QDesktopServices::openUrl(l.document);
    case Launch::Missing:
        break;
    }
    return false;
}
