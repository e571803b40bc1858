/*
 * Passes parent to QObject, so a parented entry is deleted with it.
 */
#include "core/RecommendAppInfo.h"

RecommendAppInfo::RecommendAppInfo(QObject *parent) : QObject(parent) {}
