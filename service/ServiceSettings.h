#pragma once

#include <QString>

namespace service {

// The service's settings file "HMMessageCenter.ini": the same groups and keys as the desktop's
// file, plus the service's own timers and its serial port. Every shared helper reads it once
// useServiceSettings() has run.
class ServiceSettings
{
public:
    static constexpr const char *kFileName = "HMMessageCenter.ini";
    static constexpr const char *kOverrideVariable = "HMMESSAGECENTER_SETTINGS_FILE";

    // Group "Service".
    static constexpr const char *kGroup = "Service";
    static constexpr const char *kStartDelayKey = "startDelayMs";
    static constexpr int kDefaultStartDelayMs = 30000;
    // "1" or "0" take the place of the adapter test (a machine without the board's USB link).
    static constexpr const char *kAssumeUsbKey = "assumeUsbAdapter";
    // The desktop's process name; "Lumora" unless set.
    static constexpr const char *kDesktopProcessKey = "desktopProcess";
    static constexpr const char *kDefaultDesktopProcess = "Lumora";
    static constexpr const char *kLumoraRestartKey = "lumoraRestartMs";
    static constexpr int kDefaultLumoraRestartMs = 200;
    static constexpr const char *kUpdateRetryKey = "updateRetryMs";
    static constexpr int kDefaultUpdateRetryMs = 10000;

    // Group "Serial".
    static constexpr const char *kSerialGroup = "Serial";
    // The board's port, e.g. "/dev/ttyS1"; the first port the system lists when unset.
    static constexpr const char *kPortNameKey = "portName";
    static constexpr const char *kFallbackKey = "fallbackMs";
    static constexpr int kDefaultFallbackMs = 3000;
    static constexpr const char *kProbeRepeatKey = "probeRepeatMs";
    static constexpr int kDefaultProbeRepeatMs = 4000;
    // Bytes that arrive within this much of each other are one frame.
    static constexpr const char *kQuietKey = "frameQuietMs";
    static constexpr int kDefaultQuietMs = 50;

    // $HMMESSAGECENTER_SETTINGS_FILE, else the file beside the executable while that folder is
    // writable (a build tree), else the same name under "<XDG config>/Lumora/".
    static QString settingsFilePath();
    static QString choosePath(const QString &overridePath, const QString &appDir, bool appDirWritable,
                              const QString &configHome);
    // Points every shared settings reader at the service's file.
    static void useServiceSettings();

    // An integer of group/key within [min, max], otherwise the default.
    static int intValue(const char *group, const char *key, int defaultValue, int min, int max);
    static QString textValue(const char *group, const char *key);
};

} // namespace service
