/*
 * Creates an empty desktop item that its parent, if given, deletes.
 */
#include "core/DesktopItemInfo.h"

DesktopItemInfo::DesktopItemInfo(QObject *parent) : QObject(parent) {}
