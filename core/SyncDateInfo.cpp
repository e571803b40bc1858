/*
 * Passes parent to QObject, which then deletes the object with itself.
 */
#include "core/SyncDateInfo.h"

SyncDateInfo::SyncDateInfo(QObject *parent) : QObject(parent) {}
