#pragma once

// The web engine's renderer sandbox refuses to start for root (a kiosk board often runs the
// desktop as root), and the engine then ends the whole process. For root alone the sandbox is
// switched off before the first web view; any other user keeps it.
class WebEngineSandbox
{
public:
    static constexpr const char *kSwitch = "QTWEBENGINE_DISABLE_SANDBOX";

    // Call before the application object exists. A switch the caller set stays as it is.
    // Returns whether the switch was set here.
    static bool prepare();
};
