#pragma once

#include "core/DesignCanvas.h"

#include <QDateTime>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

// Rules of the file fast pass window that need no widget: the pairing text of its QR codes, the
// folder a phone's files go to, and the size of the window as its lists fill and empty.
namespace FastPassRules
{
inline const QString kPagePath = QStringLiteral("/hmteacher/#/download/mobile");
inline const QString kToWin = QStringLiteral("?from=filePass;type=toWin");
inline const QString kToPhone = QStringLiteral("?from=filePass;type=toPhone");

// Upper code: the phone sends to the PC. Lower code: the PC offers its chosen files.
enum class Direction { ToWin, ToPhone };

// The network part is there when both the hotspot's [name, password] and its adapter's
// [MAC, IPv4] are known.
bool networkKnown(const QStringList &hotspotInfo, const QStringList &hotspotAddress);

// The page address, then for the upper code always and for the lower one only with files
// chosen: the direction, ";ssid=" and ";password=" in Base64 of their UTF-8 bytes, ";ip=" and
// ";mac=". Fields are joined by ";" and nothing is URL-encoded.
QString qrText(const QString &webRoot, Direction direction, bool filesChosen, const QStringList &hotspotInfo,
               const QStringList &hotspotAddress, const QString &windowsMac);

// dataRoot (ending in "/") + userName "_" phoneNum + "/" + the time as yyyy-MM-dd-hh-mm-ss. Both
// names come from the phone and pass safeName(), so the folder stays below the data root.
QString receiveFolder(const QString &dataRoot, const QString &userName, const QString &phoneNum,
                      const QDateTime &time);

// Where the window goes when its lists change: 2620 x 1820 design pixels centred on the screen
// (then pushed back left of its right edge) while a list has rows, 1220 x 1820 in place otherwise.
struct PageLayout {
    bool pagesVisible = false;
    QSize window;
    QPoint position; // where the window goes; its current place when it stays
    QSize page;      // gbPage
    int buttonsX = 0; // left edge of gbBtnTop
};
PageLayout listPageLayout(bool anyRows, const DesignCanvas::Ratios &r, const QSize &screen, const QPoint &current,
                          int buttonsWidth);

// The most files the teacher can offer at once.
inline constexpr int kMaxChosenFiles = 10;

} // namespace FastPassRules
