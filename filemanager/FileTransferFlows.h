#pragma once

#include <QObject>
#include <QString>

class QWidget;

// The file manager's copies between the Android side and this PC and within the Android side:
// one task each, with its stream and its progress window.
class FileTransferFlows : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileTransferFlows)
public:
    // window: the file manager, parent of the save dialog and of the progress windows.
    explicit FileTransferFlows(QWidget *window);
    ~FileTransferFlows() override;

    // "   复制到windows" on one entry: asks where to save, then receives it there.
    void copyToWindows(const QString &androidPath, const QString &name);
    // A Windows file or folder dropped or pasted; an empty destPath means currentFolder.
    void copyWinToAndroid(const QString &srcPath, const QString &destPath, const QString &currentFolder);
    // An entry dropped on a folder entry.
    void moveToAndroidDir(const QString &srcPath, const QString &destPath);
    // Paste within the Android side; the progress window names currentFolder as the source.
    void pasteWithinAndroid(const QString &srcPath, const QString &destPath, const QString &currentFolder);

private:
    QWidget *m_window;
};
