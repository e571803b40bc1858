#pragma once

#include "platform/WebEngineSandbox.h"

#include <QtTest>

// QTEST_MAIN for test programs that open web views: run as root, the web engine ends the whole
// program unless its sandbox is switched off first, as the program itself does at its start.
#define LUMORA_WEB_TEST_MAIN(TestObject)                                                                               \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        WebEngineSandbox::prepare();                                                                                   \
        QTEST_MAIN_IMPL(TestObject)                                                                                    \
    }
