/*
 * Only hands the parent to QObject, which then owns the object.
 */
#include "core/PageItemInfo.h"

PageItemInfo::PageItemInfo(QObject *parent) : QObject(parent) {}
