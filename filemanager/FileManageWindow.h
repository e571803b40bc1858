/*
 * Holds the state of one folder view and ties a folder tree, an entry list, file commands and
 * transfer flows to it. Asking and answering are separate steps: a folder is requested through
 * calls such as openAndroidPath, and its entries arrive later as arguments of the onAndoid slots.
 * Fields such as m_showOnListing and m_openType therefore carry what was asked for across that
 * gap. The current folder, sort order, list type and mode live here as single copies, which the
 * public getters expose read-only.
 */
#pragma once

#include "core/ui/CanvasScaler.h"
#include "core/ui/LoadingDialog.h"
#include "filemanager/FileHistory.h"

#include <QHash>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSharedPointer>
#include <QString>

class DesktopItemInfo;
class DirInfo;
class FileCommands;
class FileTransferFlows;
class FileTree;
class ItemDirFileIcon;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidgetItem;
class QMyListWidget;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QFrame;
class Toast;

// Browses the Android side's storage over the link; made once, when the Android side first comes up.
class FileManageWindow : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileManageWindow)
    friend class FileCommands;

public:
    static constexpr QSize DesignSize{2020, 1420};
    // Waits before the loading overlay shows, the window shows after an opened folder's listing,
    // and the overlay goes after a listing.
    static constexpr int kLoadingDelayMs = 100;
    // If both waits start at the same listing, the overlay goes at 10 ms and the window shows at
    // 300 ms, so the overlay is gone about 290 ms before the window appears.
    static constexpr int kShowDelayMs = 300;
    static constexpr int kLoadingCloseMs = 10;

    explicit FileManageWindow(QWidget *parent = nullptr);
    // The fields of this class are destroyed before the QObject base deletes its child widgets, so
    // a child's destructor must not reach back into them.
    ~FileManageWindow() override;

    // "dir" opens the folder, any other type asks the Android side to open the file; the next
    // listing shows the window.
    void openAndroidPath(const QString &path, const QString &type);
    void showWindow();
    void hideOnAndroidOff();

    // Reorders the caller's list in place and works on borrowed pointers. The listing slots
    // receive shared pointers, so those must stay alive for as long as a raw list built from them
    // is used. Being static, it depends on the order passed in and not on m_sortType.
    static void sortDirInfos(int sortType, QList<DirInfo *> &list);

    // What the window shows, for its owner and its tests.
    QString currentFolder() const { return m_currentFolder; }
    QString mode() const { return m_mode; }
    QString listType() const { return m_listType; }
    int sortType() const { return m_sortType; }
    QMyListWidget *entryView() const { return listViewIconFile; }
    QTreeWidget *tree() const { return treeFileList; }
    FileTree *folderTree() const { return m_tree; }
    LoadingDialog *loadingDialog() const { return m_loadingDialog; }
    // A short message over the window; made on first use.
    void showMessage(const QString &text);
    // Null until showMessage has run once, so callers have to check it.
    Toast *toast() const { return m_toast; }

Q_SIGNALS:
    void signalCloseFileBrowse();
    // Passes a bare pointer: with a queued connection only the pointer is copied, so the item has
    // to outlive its delivery.
    void signalSendAndroidToLumoraDesktop(DesktopItemInfo *desktopItemInfo);

public Q_SLOTS:
    void onResolutionRatioChanged();
    // The on_object_signal form is what QMetaObject::connectSlotsByName matches against object
    // names. Renaming a slot or its widget breaks such a match silently at run time, and an
    // explicit connect beside it would run the slot twice per click.
    void on_btnMaxFile_clicked();
    void on_btnMinFile_clicked();
    void on_btnCloseFile_clicked();
    void on_splitterView_splitterMoved(int pos, int index);
    // The entries are shared pointers, so a receiver that keeps a copy keeps the entry alive after
    // the call returns.
    void onAndoidDirInfos(const QString &path, const QList<QSharedPointer<DirInfo>> &fileList);
    void onAndoidPaste(qlonglong taskId, const QString &path, const QList<QSharedPointer<DirInfo>> &fileList);
    void onAndoidSearch(const QString &path, const QList<QSharedPointer<DirInfo>> &fileList);
    void onTreeItemClicked(QTreeWidgetItem *item, int i);
    void onIconListSelectChange();
    void onIconItemDoubleClicked(QListWidgetItem *item);
    void on_btnShowIconType_clicked();
    void on_btnShowListType_clicked();
    void on_btnPreStep_clicked();
    void on_btnNextStep_clicked();
    void on_btnSearch_clicked();

    // Menus and file commands.
    void onCustomContextMenuRequested(const QPoint &pos);
    void openAction();
    void refreshAction();
    void newDirAction();
    void copyAction();
    void pasteAction();
    void renameAction();
    void deleteAction();
    void sortNameAction();
    void sortTimeAction();
    void sortSizeAction();
    void upadteListSortType(int sortType);
    void sendToDesktopAction();
    void sendToWindowsAction();
    void onSetNewName(int position, const QString &newName);

    // Transfers, carried out by the transfer flows.
    void copyToWindowsAction();
    void onCopyWinToAndroid(const QString &srcPath, const QString &destPath);
    void onMoveToAndroidDir(const QString &srcPath, const QString &destPath);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setupUi();
    void applyScaledStyle();
    static QString topButtonStyle(const QString &picture);
    void showMaxPicture();
    void openDir(const QString &path);
    void showLoadingLater();
    void deleteLoadingDialog();
    void updatePathTitle();
    void updateHistoryButtons();
    void selectCurrentTreeNode();
    void requestChildListings(QTreeWidgetItem *node);
    void addRootNode(const QString &path, const QString &shownName);
    void addTreeNode(const DirInfo *info);
    void clearEntries();
    void applyListType();
    void applyListStyle();
    void connectEntryView(bool on);
    void showEntries(const QList<QSharedPointer<DirInfo>> &fileList, bool sorted);
    // Takes the same JSON form that currentHistoryEntry returns, so a key changed in one has to
    // change in the other.
    void restoreView(const QJsonObject &entry);
    QJsonObject currentHistoryEntry() const;
    QSize entrySize() const;

public:
    // Public, unlike the helpers around it, so callers that are not friends can add an entry too.
    void addListEntry(const DirInfo *info, int position, bool rename);

private:
    // Form.
    QGroupBox *gbBackground = nullptr;
    QGroupBox *gbPage = nullptr;
    QLabel *tlTittle = nullptr;
    QFrame *lbLineH = nullptr;
    QGroupBox *gbBtnTop = nullptr;
    QPushButton *btnMinFile = nullptr;
    QPushButton *btnMaxFile = nullptr;
    QPushButton *btnCloseFile = nullptr;
    QSplitter *splitterView = nullptr;
    QTreeWidget *treeFileList = nullptr;
    QGroupBox *gbRightView = nullptr;
    QGroupBox *gbTool = nullptr;
    QPushButton *btnPreStep = nullptr;
    QPushButton *btnNextStep = nullptr;
    QLabel *tvPathTittle = nullptr;
    QGroupBox *gbSearch = nullptr;
    QLineEdit *edtSearch = nullptr;
    QPushButton *btnSearch = nullptr;
    QGroupBox *gbListPage = nullptr;
    QMyListWidget *listViewIconFile = nullptr;
    QPushButton *btnShowIconType = nullptr;
    QPushButton *btnShowListType = nullptr;

    CanvasScaler m_canvas;
    // Kept apart from m_dragPoint because a default QPoint is (0, 0), itself a valid position, and
    // cannot mean "no drag".
    bool m_dragging = false;
    QPoint m_dragPoint;
    // Default rectangles are null, with zero width and height, so they must be filled before being
    // used to restore a geometry.
    QRect m_savedBackgroundRect;
    QRect m_savedPageRect;
    QString m_currentFolder;
    int m_sortType = 0;
    // Text, not a number like m_sortType: compare it with "0", not 0. A misspelled value here or
    // in m_mode still compiles and simply matches no case.
    QString m_listType = QStringLiteral("0");
    QString m_openType;
    bool m_showOnListing = false;
    // QHash keeps no insertion order, so the order of the root nodes cannot be taken from
    // iterating it.
    QHash<QString, QString> m_rootNames;
    FileHistory m_history;
    QString m_mode = QStringLiteral("show");
    QString m_searchName;
    bool m_listingAwaited = false;
    // QPointer turns null by itself when the dialog is destroyed elsewhere, but it does not own
    // the dialog and never deletes it.
    QPointer<LoadingDialog> m_loadingDialog;
    Toast *m_toast = nullptr;
    FileTree *m_tree = nullptr;
    FileCommands *m_commands = nullptr;
    FileTransferFlows *m_flows = nullptr;
    // Stored handles let exactly these connections be undone, leaving other connections to the
    // same view in place.
    QList<QMetaObject::Connection> m_entryConnections;
};
