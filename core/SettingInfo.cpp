/*
 * Hands parent to QObject, which deletes a parented object along with itself.
 */
#include "core/SettingInfo.h"

SettingInfo::SettingInfo(QObject *parent) : QObject(parent) {}
