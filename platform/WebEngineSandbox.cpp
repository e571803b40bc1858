/*
 * Sets the switch in the process environment, where child processes started later inherit it.
 */
#include "platform/WebEngineSandbox.h"

#include <QByteArray>
#include <QtGlobal>

#include <unistd.h>

bool WebEngineSandbox::prepare()
{
    if (geteuid() != 0 || qEnvironmentVariableIsSet(kSwitch))
        return false;
    qputenv(kSwitch, QByteArray("1"));
    return true;
}
