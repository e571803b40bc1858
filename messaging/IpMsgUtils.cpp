#include "messaging/IpMsgUtils.h"

IpMsgUtils *IpMsgUtils::getInstance()
{
    static IpMsgUtils *s = new IpMsgUtils;
    return s;
}
