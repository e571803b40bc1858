#include "service/ServiceUnit.h"

#include "platform/ProgramRunner.h"
#include "platform/Registry.h"
#include "service/WindowService.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace service {

namespace {

QString appPathsKey(const char *name)
{
    return QLatin1String(Registry::kAppPathsKey) + QLatin1Char('\\') + QLatin1String(name);
}

QString nativeName(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

QString ServiceUnit::unitDirectory()
{
    const QString dir = qEnvironmentVariable(kUnitDirVariable);
    if (!dir.isEmpty())
        return QDir::cleanPath(dir);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/systemd/user");
}

bool ServiceUnit::isDefaultDirectory()
{
    return qEnvironmentVariable(kUnitDirVariable).isEmpty();
}

QString ServiceUnit::unitPath()
{
    return unitDirectory() + QLatin1Char('/') + QLatin1String(kUnitName);
}

bool ServiceUnit::isInstalled()
{
    return QFileInfo(unitPath()).isFile();
}

QString ServiceUnit::quoteExecArgument(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        // "%%" is a literal "%", not a specifier.
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

bool ServiceUnit::isUnitSafePath(const QString &path)
{
    // systemd refuses a program name with control characters, quotes or backslashes.
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('"') || c == QLatin1Char('\\')
            || c == QLatin1Char('\''))
            return false;
    return !path.isEmpty();
}

QString ServiceUnit::unitText(const QString &exePath)
{
    if (!isUnitSafePath(QFileInfo(exePath).absoluteFilePath()))
        return QString();
    return QStringLiteral("[Unit]\n"
                          "Description=%1\n"
                          "\n"
                          "[Service]\n"
                          "Type=simple\n"
                          "ExecStart=%2 -e\n"
                          "Restart=on-failure\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=default.target\n")
        .arg(QLatin1String(WindowService::kDescription), quoteExecArgument(QFileInfo(exePath).absoluteFilePath()));
}

bool ServiceUnit::userManagerRuns()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/systemd/private"))
           && !QStandardPaths::findExecutable(QStringLiteral("systemctl")).isEmpty();
}

bool ServiceUnit::systemctl(const QStringList &args, QStringList *messages)
{
    const ProgramRunner::Result r =
        ProgramRunner::run(QStandardPaths::findExecutable(QStringLiteral("systemctl")), QStringList{QStringLiteral("--user")} + args);
    if (!r.succeeded())
        messages->append(QStringLiteral("systemctl --user %1 failed: %2")
                             .arg(args.join(QLatin1Char(' ')), QString::fromLocal8Bit(r.errorOutput).trimmed()));
    return r.succeeded();
}

ServiceUnit::Result ServiceUnit::install(const QString &exePath)
{
    Result result;
    const QString text = unitText(exePath);
    if (text.isEmpty()) {
        result.messages << QStringLiteral("systemd takes no program whose path holds quotes, backslashes or control characters: %1")
                               .arg(exePath);
        return result;
    }
    const QString dir = unitDirectory();
    QSaveFile file(unitPath());
    if (!QDir().mkpath(dir) || !file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        result.messages << QStringLiteral("cannot write %1").arg(unitPath());
        return result;
    }
    const QString appDir = QFileInfo(exePath).absolutePath();
    Registry::setValue(appPathsKey(kServiceKey), QStringLiteral("Name"), nativeName(exePath));
    Registry::setValue(appPathsKey(kServiceKey), QStringLiteral("Path"), QDir::toNativeSeparators(appDir));
    const QString desktop = appDir + QLatin1Char('/') + QLatin1String(kDesktopProgram);
    if (QFileInfo(desktop).isExecutable()) {
        Registry::setValue(appPathsKey(kDesktopKey), QStringLiteral("Name"), nativeName(desktop));
        Registry::setValue(appPathsKey(kDesktopKey), QStringLiteral("Path"), QDir::toNativeSeparators(appDir));
    }
    result.messages << QStringLiteral("installed %1").arg(unitPath());
    result.ok = true;
    if (isDefaultDirectory() && userManagerRuns()) {
        if (systemctl({QStringLiteral("daemon-reload")}, &result.messages)
            && systemctl({QStringLiteral("enable"), QStringLiteral("--now"), QLatin1String(kUnitName)}, &result.messages))
            result.messages << QStringLiteral("started %1").arg(QLatin1String(kUnitName));
    } else {
        result.messages << QStringLiteral("start it with: systemctl --user daemon-reload && systemctl --user enable "
                                          "--now %1 (or run the program with -e)")
                               .arg(QLatin1String(kUnitName));
    }
    return result;
}

ServiceUnit::Result ServiceUnit::uninstall(const QString &exePath)
{
    Result result;
    const bool manage = isDefaultDirectory() && userManagerRuns();
    if (manage && isInstalled())
        systemctl({QStringLiteral("disable"), QStringLiteral("--now"), QLatin1String(kUnitName)}, &result.messages);
    if (QFileInfo::exists(unitPath()) && !QFile::remove(unitPath())) {
        result.messages << QStringLiteral("cannot remove %1").arg(unitPath());
        return result;
    }
    if (manage)
        systemctl({QStringLiteral("daemon-reload")}, &result.messages);
    Registry::removeKey(appPathsKey(kServiceKey));
    // The desktop's row goes only when it names the desktop beside this program.
    const QString desktop = nativeName(QFileInfo(exePath).absolutePath() + QLatin1Char('/') + QLatin1String(kDesktopProgram));
    if (Registry::value(appPathsKey(kDesktopKey), QStringLiteral("Name")).toString() == desktop)
        Registry::removeKey(appPathsKey(kDesktopKey));
    result.messages << QStringLiteral("uninstalled %1").arg(QLatin1String(kUnitName));
    result.ok = true;
    return result;
}

} // namespace service
