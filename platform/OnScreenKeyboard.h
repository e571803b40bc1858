#pragma once

#include <QString>

// The touch keyboard a press on an address field brings up. A program of the desktop ("onboard"
// unless set otherwise) started on its own; where none is installed nothing happens.
class OnScreenKeyboard
{
public:
    static constexpr const char *kDefaultProgram = "onboard";

    // The keyboard program found on the search path (or the path set), "" when there is none.
    static QString program();
    static void setProgram(const QString &nameOrPath);
    // Starts the keyboard when there is one and the one started before is not running any more;
    // false when none could be started.
    static bool open();
    // Ends the keyboard open() started, when it still runs; nothing else is touched.
    static bool close();
    static bool isOpen();
};
