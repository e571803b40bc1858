#include "core/InstallRepair.h"

#include "core/FileUtils.h"

#include <QDir>
#include <QFileInfo>

namespace InstallRepair {

const Row &fontsRow()
{
    static const Row row{"/fonts", "fonts", "/../../fonts", "/"};
    return row;
}

const QList<Row> &runtimeRows()
{
    // OpenSSL and OpenCV come from the system here, so their library rows have no counterpart.
    static const QList<Row> rows{
        {"/Tethermate.exe", nullptr, "/../../exe/Tethermate.exe", "/"},
        {"/FaceDetection", "FaceDetection", "/../../FaceDetection/data", "/FaceDetection/"},
        {"/qwebchannel.js", nullptr, "/../../dll/qwebchannel/qwebchannel.js", "/qwebchannel.js"},
        // Without an installation tree (a build folder) Qt's own copy of the script serves.
        {"/qwebchannel.js", nullptr, ":/qtwebchannel/qwebchannel.js", "/qwebchannel.js"},
    };
    return rows;
}

bool repairRow(const QString &appDir, const Row &row)
{
    if (QFileInfo::exists(appDir + QLatin1String(row.lookedFor)))
        return false;
    if (row.makeFolder)
        QDir(appDir).mkpath(QLatin1String(row.makeFolder));
    const QString source = QLatin1String(row.source);
    // A source in the embedded resources is taken as it is.
    const QString from = source.startsWith(QLatin1Char(':')) ? source : appDir + source;
    return FileUtils::shellCopy(from, appDir + QLatin1String(row.target));
}

void repairRuntimeFiles(const QString &appDir)
{
    for (const Row &row : runtimeRows())
        repairRow(appDir, row);
}

} // namespace InstallRepair
