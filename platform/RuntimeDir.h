#pragma once

#include <QString>

// The per-user folder for the instance lock and the instance channel's socket.
// LUMORA_RUNTIME_DIR overrides it (tests give every run a folder of its own); otherwise it is
// the XDG runtime folder, which only the user can enter.
class RuntimeDir
{
public:
    static QString path();
};
