#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// Back and forward history of the file manager: each entry is {"key": mode, "path": folder,
// "searchName": search text}, newest last.
class FileHistory
{
public:
    static QJsonObject entry(const QString &mode, const QString &path, const QString &searchName);

    // A new view: current goes back, the forward history is dropped.
    void push(const QJsonObject &current);
    // Steps back (or forward): current goes to the other side; the entry to show is returned.
    QJsonObject back(const QJsonObject &current);
    QJsonObject forward(const QJsonObject &current);
    bool canBack() const { return !m_back.isEmpty(); }
    bool canForward() const { return !m_forward.isEmpty(); }

private:
    QList<QJsonObject> m_back;
    QList<QJsonObject> m_forward;
};
