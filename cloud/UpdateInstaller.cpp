#include "cloud/UpdateInstaller.h"

#include "cloud/UpdateVerifier.h"
#include "platform/ProgramRunner.h"
#include "platform/RuntimeDir.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace
{
constexpr const char *kCannotCopy = "无法读取安装包";
constexpr const char *kCannotStart = "安装程序无法启动";

bool fail(QString *reason, const char *text)
{
    if (reason)
        *reason = QString::fromUtf8(text);
    return false;
}
} // namespace

bool UpdateInstaller::startVerified(const QString &installerPath, const QByteArray &signature,
                                    const UpdateVerifier &verifier, const QStringList &arguments, QString *reason,
                                    QString *startedPath)
{
    // No one else can swap the file between the check and the start: the folder is the user's
    // alone (mode 0700) and the copy is what gets checked.
    QTemporaryDir folder(RuntimeDir::path() + QStringLiteral("/update-XXXXXX"));
    if (!folder.isValid())
        return fail(reason, kCannotCopy);
    const QString copy = folder.filePath(QFileInfo(installerPath).fileName());
    if (!QFile::copy(installerPath, copy))
        return fail(reason, kCannotCopy);
    if (!verifier.verifyFile(copy, signature, reason))
        return false;
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!ProgramRunner::startDetached(copy, arguments, folder.path()))
        return fail(reason, kCannotStart);
    // The installer may read itself while it runs: the folder stays.
    folder.setAutoRemove(false);
    if (startedPath)
        *startedPath = copy;
    return true;
}
