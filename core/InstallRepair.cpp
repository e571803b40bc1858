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
    };
    return rows;
}

bool repairRow(const QString &appDir, const Row &row)
{
    if (QFileInfo::exists(appDir + QLatin1String(row.lookedFor)))
        return false;
    if (row.makeFolder)
        QDir(appDir).mkpath(QLatin1String(row.makeFolder));
    return FileUtils::shellCopy(appDir + QLatin1String(row.source), appDir + QLatin1String(row.target));
}

void repairRuntimeFiles(const QString &appDir)
{
    for (const Row &row : runtimeRows())
        repairRow(appDir, row);
}

} // namespace InstallRepair
