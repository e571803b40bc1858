/*
 * Passes the parent to QObject; the fields start from their in-class defaults.
 */
#include "core/UpdateInfo.h"

UpdateInfo::UpdateInfo(QObject *parent) : QObject(parent) {}
