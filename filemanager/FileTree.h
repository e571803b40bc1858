#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

class DirInfo;
class QTreeWidget;
class QTreeWidgetItem;

// The folder tree of the file manager. A node shows the folder's name and keeps its Android
// path as column 1 data; nodes are found by that path.
class FileTree : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileTree)
public:
    explicit FileTree(QTreeWidget *tree, QObject *parent = nullptr);

    static QString pathOf(const QTreeWidgetItem *node);
    // Whether two paths name one folder, a trailing "/" aside.
    static bool samePath(const QString &a, const QString &b);
    QTreeWidgetItem *addRootNode(const QString &path, const QString &shownName);
    QTreeWidgetItem *rootNode() const { return m_root; }
    QTreeWidgetItem *findNode(const QString &path) const;
    bool hasChildNode(const QString &path, QTreeWidgetItem *node) const;
    // A child for each folder of a listing of path not yet under its node; the node or null.
    QTreeWidgetItem *addFolders(const QString &path, const QList<DirInfo *> &folders);
    // A child of parentPath's node for one folder.
    void addChild(const QString &parentPath, const QString &name, const QString &path);
    // Selects exactly the nodes of path.
    void select(const QString &path);
    void renameNode(const QString &oldPath, const QString &newPath, const QString &newName);
    // Removes path's node and everything below it.
    void removeNode(const QString &path);
    void setLastClicked(QTreeWidgetItem *node) { m_lastClicked = node; }
    QTreeWidgetItem *lastClicked() const { return m_lastClicked; }
    const QList<QTreeWidgetItem *> &nodes() const { return m_nodes; }

private:
    QTreeWidgetItem *makeNode(const QString &name, const QString &path);
    void reindex();

    QTreeWidget *m_tree;
    QTreeWidgetItem *m_root = nullptr;
    QTreeWidgetItem *m_lastClicked = nullptr;
    QList<QTreeWidgetItem *> m_nodes;
    // The first node made for each path (trailing "/" aside): a listing's folders are looked up
    // by path, and a folder of thousands has as many child listings.
    QHash<QString, QTreeWidgetItem *> m_byPath;
    QIcon m_folderIcon;
};
