/*
 * Turns an entry's type, path and name, plus what was found at the path, into one action for a
 * click. Nothing is started or shown here: the caller gets a kind and, for toasts, a text. The
 * disk is not read, so the result depends on the arguments alone.
 */
#include "tiles/ItemOpenRule.h"

#include "tiles/LumoraEnum.h"

namespace ItemOpenRule
{

bool isProgramPath(const QString &path)
{
    return path.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
}

ItemOpenAction actionFor(int type, const QString &path, const QString &name, LocalKind local)
{
    ItemOpenAction a;
    switch (type) {
    case LumoraEnum::AppLink:
    case LumoraEnum::DesktopFile:
        // Tested before the Missing check, because a peer's program would otherwise pass as not
        // missing and be opened as a document.
        if (local == LocalKind::ProgramFromPeer) {
            a.kind = ItemOpenAction::ShowToast;
            a.text = QString::fromUtf8(kFromPeer);
        } else if (local != LocalKind::Missing) {
            a.kind = local == LocalKind::Program ? ItemOpenAction::StartProgram : ItemOpenAction::OpenDocument;
        } else {
            a.kind = ItemOpenAction::ShowToast;
            // Only the strings can tell what is gone: a path ending in .EXE was a program, the
            // name notes.txt a file, Photos a folder.
            if (isProgramPath(path))
                a.text = QString::fromUtf8(kAppNotInstalled);
            else if (name.contains(QLatin1Char('.')))
                a.text = QString::fromUtf8(kFileGone);
            else
                a.text = QString::fromUtf8(kFolderGone);
        }
        break;
    case LumoraEnum::AndroidApp:
        a.kind = ItemOpenAction::StartAndroidApp;
        break;
    case LumoraEnum::ResourceCenter:
    case LumoraEnum::MyComputer:
    case LumoraEnum::RecycleBin:
        a.kind = ItemOpenAction::OpenResource;
        break;
    case LumoraEnum::AndroidFile:
    case LumoraEnum::AndroidFolder:
    case LumoraEnum::CloudDisk:
    case LumoraEnum::AndroidFileManager:
    case LumoraEnum::AndroidSettings:
    case LumoraEnum::FileFastPass:
    case LumoraEnum::Whiteboard:
    case LumoraEnum::ScreenCast:
    case LumoraEnum::DocumentCamera:
        a.kind = ItemOpenAction::EmitClicked;
        break;
    default: // content tiles and unknown kinds
        break;
    }
    return a;
}

} // namespace ItemOpenRule
