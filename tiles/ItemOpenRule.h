#pragma once

#include <QString>

// What a click on an icon does, decided from the entry alone.
struct ItemOpenAction {
    enum Kind {
        Nothing,
        StartProgram,    // the path, as the program with no arguments
        OpenDocument,    // the path, handed to the desktop's default handler
        ShowToast,       // text
        StartAndroidApp, // the path is the package name
        OpenResource,    // the entry's type
        EmitClicked,     // the desktop window opens it
    };
    Kind kind = Nothing;
    QString text;
};

namespace ItemOpenRule
{

inline constexpr const char *kAppNotInstalled = "该应用未安装";
inline constexpr const char *kFileGone = "该文件已不存在";
inline constexpr const char *kFolderGone = "该目录已不存在";
inline constexpr const char *kFromPeer = "该文件来自外部，不能作为程序运行";

// A path that names a program even when it is gone: a desktop entry or a Windows program.
bool isProgramPath(const QString &path);
// What is at path (only asked for types 0 and 1): gone, a program, or a document or folder; a
// program or desktop entry that arrived from a peer is none of these and never runs.
enum class LocalKind { Missing, Program, Document, ProgramFromPeer };
ItemOpenAction actionFor(int type, const QString &path, const QString &name, LocalKind local);

} // namespace ItemOpenRule
