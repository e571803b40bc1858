/*
 * Passes the parent to QObject; the fields start from their in-class defaults.
 */
#include "core/UserInfo.h"

UserInfo::UserInfo(QObject *parent) : QObject(parent) {}
