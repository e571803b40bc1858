/*
 * Keeps a folder tree in a QTreeWidget, together with a flat node list and an index by path. New
 * nodes go through makeNode, which enters them in both; renaming and removing change the nodes
 * first and then rebuild the index from the list. Lookups use the path without its ending "/", so
 * both spellings reach one node. The list and the index hold bare pointers, so a node has to leave
 * them when it is deleted.
 */
#include "filemanager/FileTree.h"

#include "core/DirInfo.h"

#include <QSet>
#include <QTreeWidget>

namespace {
const char kFolderIcon[] = ":/res/image/android_file_folder.svg";

// A folder reaches the tree from listings ("…/课件/") and from the teacher's own commands
// ("…/课件"): both name one node.
QString sameForm(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}
} // namespace

FileTree::FileTree(QTreeWidget *tree, QObject *parent)
    : QObject(parent), m_tree(tree), m_folderIcon(QString::fromLatin1(kFolderIcon))
{
}

QString FileTree::pathOf(const QTreeWidgetItem *node)
{
    return node ? node->data(1, Qt::DisplayRole).toString() : QString();
}

// The caller must put the returned node into the tree, because the list and the index do not own
// it.
QTreeWidgetItem *FileTree::makeNode(const QString &name, const QString &path)
{
    auto *node = new QTreeWidgetItem;
    node->setText(0, name);
    node->setIcon(0, m_folderIcon);
    node->setData(1, Qt::DisplayRole, path);
    m_nodes.append(node);
    const QString key = sameForm(path);
    // The first node of a path keeps the key, and reindex follows the same rule by walking m_nodes
    // in the order of creation.
    if (!m_byPath.contains(key))
        m_byPath.insert(key, node);
    return node;
}

void FileTree::reindex()
{
    m_byPath.clear();
    for (QTreeWidgetItem *n : qAsConst(m_nodes)) {
        const QString key = sameForm(pathOf(n));
        if (!m_byPath.contains(key))
            m_byPath.insert(key, n);
    }
}

QTreeWidgetItem *FileTree::addRootNode(const QString &path, const QString &shownName)
{
    // The old tree goes first, with everything below it, so that its paths cannot answer lookups
    // meant for the new root.
    if (m_root) {
        removeNode(pathOf(m_root));
        m_root = nullptr;
    }
    m_root = makeNode(shownName, path);
    m_tree->addTopLevelItem(m_root);
    return m_root;
}

bool FileTree::samePath(const QString &a, const QString &b)
{
    return sameForm(a) == sameForm(b);
}

QTreeWidgetItem *FileTree::findNode(const QString &path) const
{
    return m_byPath.value(sameForm(path));
}

bool FileTree::hasChildNode(const QString &path, QTreeWidgetItem *node) const
{
    if (!node)
        return false;
    for (int i = 0; i < node->childCount(); ++i)
        if (samePath(pathOf(node->child(i)), path))
            return true;
    return false;
}

QTreeWidgetItem *FileTree::addFolders(const QString &path, const QList<DirInfo *> &folders)
{
    QTreeWidgetItem *node = findNode(path);
    if (!node)
        return nullptr;
    // With a set, each folder costs one lookup. Calling hasChildNode instead would compare 1000
    // new folders with 1000 children about a million times.
    QSet<QString> present;
    present.reserve(node->childCount());
    for (int i = 0; i < node->childCount(); ++i)
        present.insert(sameForm(pathOf(node->child(i))));
    QList<QTreeWidgetItem *> added;
    for (const DirInfo *d : folders) {
        if (d->getType() != QLatin1String("dir"))
            continue;
        const QString key = sameForm(d->getPath());
        if (present.contains(key))
            continue;
        // Entered at once, so a folder that appears twice in the listing gets one node.
        present.insert(key);
        added << makeNode(d->getName(), d->getPath());
    }
    node->addChildren(added);
    return node;
}

void FileTree::addChild(const QString &parentPath, const QString &name, const QString &path)
{
    QTreeWidgetItem *node = findNode(parentPath);
    // An unknown parent or a path already below it leaves the tree as it was.
    if (node && !hasChildNode(path, node))
        node->addChild(makeNode(name, path));
}

void FileTree::select(const QString &path)
{
    for (QTreeWidgetItem *n : m_nodes)
        n->setSelected(samePath(pathOf(n), path));
}

void FileTree::renameNode(const QString &oldPath, const QString &newPath, const QString &newName)
{
    QTreeWidgetItem *n = findNode(oldPath);
    if (!n)
        return;
    n->setData(1, Qt::DisplayRole, newPath);
    n->setText(0, newName);
    // The folders below now live under the new name.
    const QString oldHead = sameForm(oldPath) + QLatin1Char('/');
    // Both heads end in "/", so renaming "/a/b" to "/a/c" turns "/a/b/x" into "/a/c/x" but does
    // not match "/a/bc".
    const QString newHead = sameForm(newPath) + QLatin1Char('/');
    QList<QTreeWidgetItem *> below;
    for (int c = 0; c < n->childCount(); ++c)
        below.append(n->child(c));
    // The list grows while it is walked, which reaches every depth without recursion. An index is
    // used because appending can move the elements and would invalidate iterators.
    for (int i = 0; i < below.size(); ++i) {
        QTreeWidgetItem *child = below.at(i);
        const QString path = pathOf(child);
        if (path.startsWith(oldHead))
            child->setData(1, Qt::DisplayRole, newHead + path.mid(oldHead.size()));
        for (int c = 0; c < child->childCount(); ++c)
            below.append(child->child(c));
    }
    reindex();
}

void FileTree::removeNode(const QString &path)
{
    QTreeWidgetItem *node = findNode(path);
    if (!node)
        return;
    QList<QTreeWidgetItem *> gone{node};
    for (int i = 0; i < gone.size(); ++i)
        for (int c = 0; c < gone.at(i)->childCount(); ++c)
            gone.append(gone.at(i)->child(c));
    // Deleting an item deletes its children too, so the pointers to the whole subtree are dropped
    // beforehand.
    for (QTreeWidgetItem *n : gone) {
        m_nodes.removeAll(n);
        if (n == m_lastClicked)
            m_lastClicked = nullptr;
    }
    if (node == m_root)
        m_root = nullptr;
    delete node;
    // If another node shares a removed path, it now takes over the key.
    reindex();
}
