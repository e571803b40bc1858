#include "cloud/WkJsBridge.h"

WkJsBridge *WkJsBridge::getInstance()
{
    static WkJsBridge *s = new WkJsBridge;
    return s;
}
