/*
 * Implements the stateless helpers and the few that keep state: the command waits, the hotspot
 * program's path and the interface name it last reported. Hotspot calls run that program with one
 * word and hand its text to a parse function, so parsing can be used without the program. Adapter
 * queries go through IpconfigText, and incoming JSON and pictures go through JsonGuard and
 * PictureDecoder before use. Calls that run the program can block for as long as its waits allow.
 */
#include "core/SystemUtils.h"

#include "core/AndroidClipboardRecord.h"
#include "core/AppSettings.h"
#include "core/DesktopItemInfo.h"
#include "core/IpconfigText.h"
#include "core/JsonGuard.h"
#include "core/PictureDecoder.h"
#include "core/PublicUtils.h"
#include "core/UpdateInfo.h"
#include "platform/ProgramRunner.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLocale>
#include <QMimeData>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <atomic>

namespace {

const QString kOwnVersion = QStringLiteral("2.0.2");

// Read when a run begins, so a change applies from the next run on; being atomic, they may be set
// from another thread.
std::atomic<int> g_startTimeoutMs{SystemUtils::kCommandStartTimeoutMs};
std::atomic<int> g_finishTimeoutMs{SystemUtils::kCommandFinishTimeoutMs};

// Guards the two strings below. It is not recursive, so do not call hotspotProgram() or
// hotspotInterface() while holding it.
QMutex g_hotspotMutex;
QString g_hotspotProgram;
QString g_namedHotspotInterface; // from the switcher's last "info" answer

QString hotspotOutput(const QString &word)
{
    // A program that does not start or outlasts the waits gives no answer at all.
    const ProgramRunner::Result r =
        ProgramRunner::run(SystemUtils::hotspotProgram(), {word}, QString(), g_startTimeoutMs, g_finishTimeoutMs);
    return r.started && r.finished ? QString::fromLocal8Bit(r.output) : QString();
}

QStringList versionParts(QString v)
{
    // "V2.0.2" becomes "2", "0", "2". The parameter is a copy because remove() changes it.
    return v.remove(QLatin1Char('V')).split(QLatin1Char('.'));
}

} // namespace

void SystemUtils::setCommandTimeouts(int startMs, int finishMs)
{
    g_startTimeoutMs = startMs;
    g_finishTimeoutMs = finishMs;
}

QString SystemUtils::ipconfigOutput()
{
    return IpconfigText::render(IpconfigText::liveAdapters());
}

QStringList SystemUtils::getEthernetAddress()
{
    return IpconfigText::ethernetAddress(ipconfigOutput());
}

QString SystemUtils::getEthernetMac()
{
    return IpconfigText::ethernetMac(ipconfigOutput());
}

QStringList SystemUtils::getWifiDirectAddress()
{
    return IpconfigText::wifiDirectAddress(IpconfigText::render(IpconfigText::liveAdapters(hotspotInterface())));
}

QString SystemUtils::hotspotInterface()
{
    const QString configured =
        AppSettings::getConfig(QString::fromLatin1(SettingsKeys::kGroupSetting), QStringLiteral("hotspotInterface"))
            .trimmed();
    // The setting wins over whatever name the switcher reported.
    if (!configured.isEmpty())
        return configured;
    QMutexLocker lock(&g_hotspotMutex);
    return g_namedHotspotInterface;
}

QString SystemUtils::getWindowsMac()
{
    const QString group = QString::fromLatin1(SettingsKeys::kGroupBindAndroid);
    const QString key = QString::fromLatin1(SettingsKeys::kWindowsMac);
    QString mac;
    AppSettings::readIniValue(group, key, mac);
    // Once a MAC is stored it is kept, so the identity stays the same when adapters change later.
    // If no MAC is found, an empty value is written and the next call searches again.
    if (mac.isEmpty()) {
        mac = getEthernetMac();
        AppSettings::writeIniValue(group, key, mac);
    }
    return mac;
}

QString SystemUtils::hotspotProgram()
{
    QMutexLocker lock(&g_hotspotMutex);
    if (!g_hotspotProgram.isEmpty())
        return g_hotspotProgram;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Tethermate.exe");
}

void SystemUtils::setHotspotProgram(const QString &path)
{
    QMutexLocker lock(&g_hotspotMutex);
    g_hotspotProgram = path;
}

QStringList SystemUtils::parseHotspotInfo(const QString &output)
{
    QStringList result;
    static const QRegularExpression lineEnd(QStringLiteral("\r?\n"));
    const QStringList lines = output.split(lineEnd, Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // Values are added in the order of the output's lines, and a missing line leaves no gap:
        // with only "password:abc" the result is just "abc", at index 0.
        if (line.startsWith(QLatin1String("ssid:")))
            result << line.mid(5);
        else if (line.startsWith(QLatin1String("password:")))
            result << line.mid(9);
    }
    return result;
}

QString SystemUtils::parseHotspotInterface(const QString &output)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r?\n"));
    const QStringList lines = output.split(lineEnd, Qt::SkipEmptyParts);
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String("interface:")))
            return line.mid(10).trimmed();
    return QString();
}

bool SystemUtils::parseHotspotStatus(const QString &output)
{
    QString s = output;
    s.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    // The line breaks are gone by now, so "status:on\r\n" matches, while any further text in the
    // answer makes it count as off.
    return s.trimmed() == QLatin1String("status:on");
}

QStringList SystemUtils::getHotspotInfo()
{
    const QString output = hotspotOutput(QStringLiteral("info"));
    const QString named = parseHotspotInterface(output);
    {
        // Locked only after the program has ended, as hotspotOutput() takes the same mutex to read
        // the path. An answer without an interface line, or no answer, clears the stored name.
        QMutexLocker lock(&g_hotspotMutex);
        g_namedHotspotInterface = named;
    }
    return parseHotspotInfo(output);
}

bool SystemUtils::isHotspotOn()
{
    return parseHotspotStatus(hotspotOutput(QStringLiteral("status")));
}

void SystemUtils::openHotspot()
{
    // The answer is dropped; isHotspotOn() tells whether the switch took effect.
    hotspotOutput(QStringLiteral("open"));
}

int SystemUtils::pasteModeOf(const QMimeData *data)
{
    if (!data)
        return 0;
    const QByteArray gnome = data->data(QStringLiteral("x-special/gnome-copied-files"));
    QList<QUrl> urls = data->urls();
    if (urls.isEmpty() && !gnome.isEmpty()) {
        const QList<QByteArray> lines = gnome.split('\n');
        for (int i = 1; i < lines.size(); ++i)
            if (!lines.at(i).trimmed().isEmpty())
                urls << QUrl::fromEncoded(lines.at(i).trimmed());
    }
    bool files = false;
    for (const QUrl &u : qAsConst(urls))
        files = files || u.isLocalFile();
    // Web links alone do not count as files; one local URL among them is enough.
    if (!files)
        return 0;
    // GNOME marks a cut by the word "cut" on the first line, KDE by a separate entry holding "1".
    // Without either mark the files count as copied.
    const bool cut = gnome.split('\n').value(0).trimmed() == "cut"
                     || data->data(QStringLiteral("application/x-kde-cutselection")).trimmed() == "1";
    return cut ? 1 : 2;
}

int SystemUtils::getClipboardPasteMode(QWidget *window)
{
    Q_UNUSED(window) // the clipboard here needs no owner window
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    return pasteModeOf(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
}

void SystemUtils::copyAndroidEntry(const QString &path, const QString &name, const QString &kind, const QPixmap &icon)
{
    // Only a GUI application has a clipboard; under a plain QCoreApplication the call does
    // nothing.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    AndroidClipboardRecord r;
    r.path = path;
    r.name = name;
    r.kind = kind;
    if (!icon.isNull()) {
        QBuffer buf(&r.icon);
        buf.open(QIODevice::WriteOnly);
        icon.save(&buf, "PNG");
    }
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(AndroidClipboardRecord::kMimeType), r.toBytes());
    // The clipboard takes ownership of data, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

DesktopItemInfo *SystemUtils::pasteAndroidItem()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    const QString type = QString::fromLatin1(AndroidClipboardRecord::kMimeType);
    if (!data || !data->hasFormat(type))
        return nullptr;
    const auto record = AndroidClipboardRecord::fromBytes(data->data(type));
    // Bytes that do not form a record give null, just like a clipboard without the format.
    if (!record)
        return nullptr;
    // Created without a parent: the caller owns the item.
    auto *item = new DesktopItemInfo;
    // "dir" becomes type 4 and any other kind type 3.
    item->setType(record->kind == QLatin1String("dir") ? 4 : 3);
    item->setName(record->name);
    item->setPath(record->path);
    const QImage icon = PictureDecoder::decode(record->icon, PictureDecoder::Use::Icon, "PNG");
    // An icon that cannot be decoded is left out, and the item is still returned.
    if (!icon.isNull())
        item->setIcon(QPixmap::fromImage(icon));
    return item;
}

int SystemUtils::hashCode(const QString &text)
{
    // Unsigned arithmetic wraps by definition; the result is the same bit pattern as Java's.
    quint32 h = 0;
    // Each step multiplies by 31 and adds the UTF-16 unit: "ab" gives 97 * 31 + 98 = 3105.
    for (const QChar c : text)
        h = 31u * h + c.unicode();
    return static_cast<qint32>(h);
}

QString SystemUtils::jsonToString(const QJsonObject &object)
{
    return QString::fromUtf8(jsonToUtf8(object));
}

QByteArray SystemUtils::jsonToUtf8(const QJsonObject &object)
{
    // Line breaks inside strings are written as escapes, so every '\n' is layout.
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // std::remove() moves the kept bytes forward and returns their new end; resize() cuts off the
    // rest. The indentation stays, so {"a":1} comes out as {    "a": 1}.
    text.resize(int(std::remove(text.begin(), text.end(), '\n') - text.begin()));
    return text;
}

QJsonObject SystemUtils::stringToJson(const QString &text)
{
    return utf8ToJson(text.toUtf8());
}

QJsonObject SystemUtils::utf8ToJson(const QByteArray &text)
{
    QJsonParseError err;
    const QJsonDocument doc = JsonGuard::parse(text, &err);
    // A parse error or a top-level array gives the same empty object as "{}", so callers cannot
    // tell these apart.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    return doc.object();
}

QPixmap SystemUtils::base64ToPixmap(const QString &text)
{
    const QImage image = PictureDecoder::decode(QByteArray::fromBase64(text.toLatin1()), PictureDecoder::Use::Icon);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QString SystemUtils::getVersion()
{
    return kOwnVersion;
}

QDateTime SystemUtils::parseBuildTime(const QString &date, const QString &time)
{
    QString s = date + time;
    // The compiler pads a one-digit day with a second blank, as in "Jan  5", which the single
    // blank in the format would not match.
    while (s.contains(QLatin1String("  ")))
        s.replace(QLatin1String("  "), QLatin1String(" "));
    // Month names in __DATE__ are English, so the user's locale must not be used. Date and time
    // are joined without a blank, hence "yyyyhh".
    return QLocale(QLocale::English).toDateTime(s, QStringLiteral("MMM d yyyyhh:mm:ss"));
}

QDateTime SystemUtils::getBuildTime()
{
    // This is the moment this source file was compiled; a build that reuses its object file keeps
    // the older time.
    return parseBuildTime(QStringLiteral(__DATE__), QStringLiteral(__TIME__));
}

bool SystemUtils::isNewerVersion(const QString &offered, const QString &own)
{
    const QStringList a = versionParts(offered);
    if (a.size() != 3)
        return false;
    const QStringList b = versionParts(own);
    for (int i = 0; i < 3; ++i) {
        const int x = a.at(i).toInt();
        // Parts are compared as numbers, so 2.0.10 is above 2.0.2. A part that own lacks, or one
        // that is not a number, counts as 0.
        const int y = b.value(i).toInt();
        if (x != y)
            return x > y;
    }
    return false;
}

UpdateInfo *SystemUtils::parseUpdateInfo(const QJsonObject &updateInfo)
{
    // The result becomes a child of the singleton, and Qt requires parent and child to live in the
    // same thread.
    return parseUpdateInfo(updateInfo, getVersion(), PublicUtils::getInstance());
}

UpdateInfo *SystemUtils::parseUpdateInfo(const QJsonObject &updateInfo, const QString &ownVersion, QObject *parent)
{
    QString version = updateInfo.value(QStringLiteral("app_version")).toString();
    const QString description = updateInfo.value(QStringLiteral("app_update_desc")).toString();
    const QString url = updateInfo.value(QStringLiteral("app_url")).toString();
    // Installers can pass 2 GiB; a 32-bit read would wrap.
    const qint64 size = updateInfo.value(QStringLiteral("app_size")).toVariant().toLongLong();
    const int force = updateInfo.value(QStringLiteral("app_force_update")).toInt();
    version.remove(QLatin1Char('V'));
    // Null means nothing newer was offered, which includes a missing or malformed version.
    if (!isNewerVersion(version, ownVersion))
        return nullptr;
    auto *info = new UpdateInfo(parent);
    info->setUrl(url);
    info->setForceUpdate(force);
    info->setSize(size);
    info->setVersion(version);
    info->setDescription(description);
    return info;
}

QStringList SystemUtils::getFontFamilies()
{
    // Put first without asking the font database, so it can appear again if the system lists it
    // too.
    QStringList out{QStringLiteral("Source Han Sans CN Regular")};
    out << QFontDatabase().families(QFontDatabase::SimplifiedChinese);
    return out;
}

int SystemUtils::getRandom(int n)
{
    // bounded() needs a positive limit; its results run from 0 to n - 1.
    if (n <= 0)
        return 0;
    return static_cast<int>(QRandomGenerator::global()->bounded(n));
}

bool SystemUtils::isRectIntersect(const QRect &a, const QRect &b)
{
    // The strict comparison leaves out rectangles that only touch: spans 0 to 10 and 10 to 20 give
    // 10 < 10, which is false.
    return qMax(a.x(), b.x()) < qMin(a.x() + a.width(), b.x() + b.width())
           && qMax(a.y(), b.y()) < qMin(a.y() + a.height(), b.y() + b.height());
}

bool SystemUtils::isIpAddress(const QString &text)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral(
        "\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b")));
    return re.match(text).hasMatch();
}

QString SystemUtils::elidedText(const QString &text, const QFont &font, int width, int pixelSize)
{
    const QFontMetrics fm(font);
    const QString ellipsis(QChar(0x2026));
    const int ellipsisWidth = fm.horizontalAdvance(ellipsis);
    int used = 0;
    int i = 0;
    while (i < text.size()) {
        // A surrogate pair is one character: never cut between its halves.
        const int len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString ch = text.mid(i, len);
        const int w = ch == QLatin1String(" ") ? pixelSize / 2 : fm.horizontalAdvance(ch);
        // Room for the ellipsis is kept at every step. With width 50, an ellipsis of 10 and
        // characters of 12, the sums are 22, 34, 46 and 58, so a longer text keeps three
        // characters.
        if (ellipsisWidth + used + w > width)
            return text.left(i) + ellipsis;
        used += w;
        i += len;
    }
    return text;
}
