/*
 * Two stacks of views, newest last: a step pops one stack and pushes the view being left onto the
 * other, so back followed by forward ends where it began.
 */
#include "filemanager/FileHistory.h"

QJsonObject FileHistory::entry(const QString &mode, const QString &path, const QString &searchName)
{
    return QJsonObject{{QStringLiteral("key"), mode},
                       {QStringLiteral("path"), path},
                       {QStringLiteral("searchName"), searchName}};
}

void FileHistory::push(const QJsonObject &current)
{
    m_back.append(current);
    m_forward.clear();
}

QJsonObject FileHistory::back(const QJsonObject &current)
{
    // With nothing to go back to, neither stack changes.
    if (m_back.isEmpty())
        return current;
    const QJsonObject e = m_back.takeLast();
    m_forward.append(current);
    return e;
}

QJsonObject FileHistory::forward(const QJsonObject &current)
{
    if (m_forward.isEmpty())
        return current;
    const QJsonObject e = m_forward.takeLast();
    m_back.append(current);
    return e;
}
