/*
 * Works out the fast pass window's QR text, receive folder and page layout from its arguments
 * alone, keeping no state. qrText relies on networkKnown before it indexes the hotspot lists, and
 * listPageLayout derives window, page and button places from one choice between a wide and a
 * narrow design.
 */
#include "filemanager/FastPassRules.h"

#include "core/FileUtils.h"

namespace FastPassRules
{
namespace
{
QString base64Of(const QString &text)
{
    // Encoded so that a semicolon in a network name or password cannot end its field early.
    return QString::fromLatin1(text.toUtf8().toBase64());
}
} // namespace

bool networkKnown(const QStringList &hotspotInfo, const QStringList &hotspotAddress)
{
    return hotspotInfo.size() >= 2 && hotspotAddress.size() >= 2;
}

QString qrText(const QString &webRoot, Direction direction, bool filesChosen, const QStringList &hotspotInfo,
               const QStringList &hotspotAddress, const QString &windowsMac)
{
    QString text = webRoot + kPagePath;
    if (!networkKnown(hotspotInfo, hotspotAddress))
        return text;
    // With no files to offer, the code holds the page address alone, as it does without a network.
    if (direction == Direction::ToPhone && !filesChosen)
        return text;
    text += direction == Direction::ToWin ? kToWin : kToPhone;
    text += QStringLiteral(";ssid=") + base64Of(hotspotInfo.at(0)) + QStringLiteral(";password=") +
            base64Of(hotspotInfo.at(1)) + QStringLiteral(";ip=") + hotspotAddress.at(1) + QStringLiteral(";mac=") +
            windowsMac;
    return text;
}

QString receiveFolder(const QString &dataRoot, const QString &userName, const QString &phoneNum,
                      const QDateTime &time)
{
    return dataRoot + FileUtils::userFolderName(userName, phoneNum) + QLatin1Char('/') +
           time.toString(QLatin1String(FileUtils::kReceiveFolderFormat));
}

PageLayout listPageLayout(bool anyRows, const DesignCanvas::Ratios &r, const QSize &screen, const QPoint &current,
                          int buttonsWidth)
{
    using DesignCanvas::scaled;
    PageLayout l;
    l.pagesVisible = anyRows;
    const int designWidth = anyRows ? 2620 : 1220;
    const int pageWidth = anyRows ? 2600 : 1200;
    l.window = QSize(scaled(designWidth, r.x), scaled(1820, r.y));
    l.page = QSize(scaled(pageWidth, r.x), scaled(1800, r.y));
    // Puts the buttons flush with the page's right edge.
    l.buttonsX = scaled(pageWidth, r.x) - buttonsWidth;
    l.position = current;
    // Without rows the window keeps its current position; with rows it is centred, then moved left
    // if its right edge would pass the screen's.
    if (anyRows) {
        l.position = DesignCanvas::centredOnScreen(screen, l.window);
        if (l.position.x() + l.window.width() > screen.width())
            l.position.setX(screen.width() - l.window.width());
    }
    return l;
}

} // namespace FastPassRules
