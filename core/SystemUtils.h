#pragma once

#include <QDateTime>
#include <QFont>
#include <QJsonObject>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>

class DesktopItemInfo;
class QMimeData;
class QObject;
class QWidget;
class UpdateInfo;

// System queries and small helpers; reached through PublicUtils.
class SystemUtils
{
public:
    // Waits of the command-line helpers (ipconfig stand-in, hotspot switcher).
    static constexpr int kCommandStartTimeoutMs = 30000;
    static constexpr int kCommandFinishTimeoutMs = 30000;
    static void setCommandTimeouts(int startMs, int finishMs);

    // Network adapters: the readers of IpconfigText over this machine's adapter report.
    static QString ipconfigOutput();
    static QStringList getEthernetAddress();
    static QString getEthernetMac();
    // [MAC, IPv4] of the adapter that carries the hotspot: a Wi-Fi Direct group interface, or the
    // one hotspotInterface() names.
    static QStringList getWifiDirectAddress();
    // The PC's identity towards the board, cached in "BindAndroid"/"windowsMac".
    static QString getWindowsMac();

    // Hotspot switcher: "Tethermate.exe" in the application folder unless set otherwise.
    static QString hotspotProgram();
    static void setHotspotProgram(const QString &path);
    static QStringList getHotspotInfo();
    static bool isHotspotOn();
    static void openHotspot();
    static QStringList parseHotspotInfo(const QString &output);
    static bool parseHotspotStatus(const QString &output);
    // The "interface:" line of an "info" answer; "" without one.
    static QString parseHotspotInterface(const QString &output);
    // The network interface the hotspot runs on: "Setting"/"hotspotInterface" when set, otherwise
    // the one the switcher named in its last "info" answer; "" when neither says.
    static QString hotspotInterface();

    // Clipboard. 1 = files cut, 2 = files copied, 0 = no files.
    static int getClipboardPasteMode(QWidget *window);
    static int pasteModeOf(const QMimeData *data);
    // Item is the file manager's entry widget; only its four getters are used.
    template <class Item>
    static void copyAndroidItem(Item *item)
    {
        if (item)
            copyAndroidEntry(item->getFilePath(), item->getFileName(), item->getFileType(), item->getFilePixmap());
    }
    static void copyAndroidEntry(const QString &path, const QString &name, const QString &kind, const QPixmap &icon);
    static DesktopItemInfo *pasteAndroidItem();

    // Texts and data.
    static int hashCode(const QString &text);
    // The object indented, with the line breaks taken out (the form the peers read).
    static QString jsonToString(const QJsonObject &object);
    static QByteArray jsonToUtf8(const QJsonObject &object);
    // The object of peer JSON (looked over by JsonGuard), or an empty one.
    static QJsonObject stringToJson(const QString &text);
    static QJsonObject utf8ToJson(const QByteArray &text);
    static QPixmap base64ToPixmap(const QString &text);
    static QString getVersion();
    static QDateTime getBuildTime();
    static QDateTime parseBuildTime(const QString &date, const QString &time);
    // True when offered ("V" letters allowed) has three parts and is above own.
    static bool isNewerVersion(const QString &offered, const QString &own);
    static UpdateInfo *parseUpdateInfo(const QJsonObject &updateInfo);
    // The same for a program of version ownVersion; the result is a child of parent.
    static UpdateInfo *parseUpdateInfo(const QJsonObject &updateInfo, const QString &ownVersion, QObject *parent);
    static QStringList getFontFamilies();
    static int getRandom(int n);
    static bool isRectIntersect(const QRect &a, const QRect &b);
    static bool isIpAddress(const QString &text);

    // The longest start of text that fits width together with "…" (a blank counts pixelSize / 2),
    // or the whole text when it fits; font is the label's font already set to pixelSize.
    static QString elidedText(const QString &text, const QFont &font, int width, int pixelSize);
    // Label is a QLabel; a template so this header needs no widgets.
    template <class Label>
    static void setElidedText(const QString &text, Label *label, int pixelSize)
    {
        if (!label)
            return;
        const int width = label->width();
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        label->setFont(font);
        label->setText(elidedText(text, font, width, pixelSize));
    }
};
