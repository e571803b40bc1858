#pragma once

#include <QPixmap>
#include <QString>

class BaseItemView;
class DesktopItemInfo;
class QWidget;

// The one place that knows which widget shows which kind of tile and which picture a kind
// carries. A new tile type gets its widget in create and, when it has no file or Android
// picture, its picture in iconFor.
namespace TileFactory
{
// The widget of a signed-in tile, a child of parent (its page's viewport); the record becomes
// the widget's child. Icon tiles are DesktopItemViews, widget tiles their own classes.
BaseItemView *create(DesktopItemInfo *info, QWidget *parent);
// The picture of a new tile: a file's own icon, the Android app's, the given record's for
// Android entries, or the kind's resource picture.
QPixmap iconFor(int type, const QString &path, const DesktopItemInfo *given);
} // namespace TileFactory
