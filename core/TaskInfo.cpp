/*
 * Passes the parent to QObject; the fields start from their in-class defaults.
 */
#include "core/TaskInfo.h"

TaskInfo::TaskInfo(QObject *parent) : QObject(parent) {}
