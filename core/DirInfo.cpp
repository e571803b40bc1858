/*
 * Fills a listing entry from single values or from another entry.
 */
#include "core/DirInfo.h"

// In the initialiser list the outer name is the member and the inner one the parameter.
DirInfo::DirInfo(QObject *parent, const QString &name, const QString &type, qint64 size, qint64 time,
                 const QString &path, const QString &icon)
    : QObject(parent), name(name), type(type), size(size), time(time), path(path), icon(icon)
{
}

DirInfo::DirInfo(QObject *parent, const DirInfo *other) : QObject(parent)
{
    if (!other)
        return;
    name = other->name;
    type = other->type;
    size = other->size;
    time = other->time;
    path = other->path;
    icon = other->icon;
    pixmap = other->pixmap;
}
