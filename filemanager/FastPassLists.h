#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

class FileFastPassForm;
class ItemPassFIle;
class QListWidget;
class QPushButton;
class QWidget;

// The two lists of the file fast pass window: the upload list of files a phone sends (newest on
// top, each with its progress) and the download list of the files the teacher offers, with the
// choice of those files, each list's edit mode and the hover hint. What reaches beyond the lists
// (stopping a transfer, the lower QR code, the window's size) goes out as signals.
class FastPassLists final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FastPassLists)
public:
    // Phones choose how many files they send: past this many rows the oldest finished one leaves
    // the upload list (the oldest of all when none has finished).
    static constexpr int kMaxUploadRows = 500;

    FastPassLists(FileFastPassForm *form, QWidget *window);

    // Kinetic scrolling, no selection, rows of the scaled row size.
    void prepareLists();
    // Row sizes after a rescale.
    void setRatios(float widthRatio, float heightRatio);

    const QStringList &chosenFiles() const { return m_chosenFiles; }
    // A new choice of 1..10 files: it replaces the old one and the download list empties.
    void replaceChosenFiles(const QStringList &files);

    // A phone takes the chosen files: one row per file that still exists, or its name added to
    // the row already offering it.
    void addOfferedRows(qlonglong taskId, const QString &phoneMac, const QString &userName);
    // A progress report of a file being received: its row is made on the first one.
    void onRecvFileProgress(qlonglong taskId, const QString &phoneMac, const QString &path, const QString &fileName,
                            const QString &fileType, qlonglong fileSize, const QString &userName, int progress,
                            int filePosition);
    // Removes every upload row of this task and path (a cancelled file).
    void removeUploadRows(qlonglong taskId, const QString &path);
    // Removes the last row of the list of that kind with this task and file position (the phone
    // cancelled it); false when none matched.
    bool removeRowAt(int kind, qlonglong taskId, int filePosition);

    int rowCount(int kind) const;
    ItemPassFIle *row(int kind, int index) const;
    bool anyRows() const { return rowCount(0) > 0 || rowCount(1) > 0; }
    bool isEditMode(int kind) const { return kind == 0 ? m_uploadEdit : m_downloadEdit; }
    bool isAllSelected(int kind) const { return kind == 0 ? m_uploadAllSelected : m_downloadAllSelected; }

    // Edit mode of one list (0 upload, 1 download).
    void manage(int kind);
    void toggleSelectAll(int kind);
    void deleteSelected(int kind);
    void cancelEdit(int kind);
    void onSelectPassFile(ItemPassFIle *item);

    void showHint(const QPoint &globalPoint, const QString &text);
    void hideHint();

Q_SIGNALS:
    // A file being received is to stop: its row's cancel button, or delete in edit mode.
    void signalCancelRequested(ItemPassFIle *item);
    void signalOpenFile(const QString &path);
    // Deleting offered rows left no chosen file.
    void signalChosenFilesEmptied();

private:
    QListWidget *listOf(int kind) const;
    QPushButton *selectAllOf(int kind) const;
    ItemPassFIle *makeRow(int kind, qlonglong taskId, const QString &phoneMac, const QString &path, int position);
    void takeRow(QListWidget *list, int index);
    void clearRows(int kind);
    void leaveEditMode(int kind);
    void setEditMode(int kind, bool on);
    void setAllSelected(int kind, bool on);

    FileFastPassForm *m_form;
    QWidget *m_window;
    QStringList m_chosenFiles;
    bool m_uploadEdit = false;
    bool m_downloadEdit = false;
    bool m_uploadAllSelected = false;
    bool m_downloadAllSelected = false;
    float m_widthRatio = 1.0f;
    float m_heightRatio = 1.0f;
};
