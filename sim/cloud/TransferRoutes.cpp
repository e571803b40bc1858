/*
 * Takes files in over HTTP, keeps them under the server's data directory and serves them back in
 * pieces. An init call opens a session row, part calls store numbered files and rows under its
 * upload id, and the merge joins them under resDir, checks size and MD5 and drops the session;
 * clean-up drops it without a merge. Courseware skips the session and is stored in one call. The
 * handlers share the transfer_ tables and one g_mode, which has its own mutex and is replaced as a
 * whole by the control call. Log tables outlive the sessions, so the state call can still show
 * finished uploads.
 */
#include "sim/cloud/CloudRoutes.h"
#include "sim/cloud/CloudServer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>

// Files served with Range, chunked uploads (upload id, parts, merge, clean-up) and the
// single-file courseware upload. The multipart forms are read here byte for byte, so what the
// program sends is checked as sent. "/__standin/transfer/..." sets the faults and shows the state.
namespace {

// Upper bound for one piece, both when a body is streamed and when parts are copied in the merge.
// Streaming may go below it for a throttle, a cut or a hold.
constexpr qint64 kChunk = 256 * 1024;
// The route appends "(.+)" to this prefix, so the captured path is relative to resDir:
// "/gateway/resDir/cloud/abc" looks up "cloud/abc".
constexpr const char *kFilesPrefix = "/gateway/resDir/";
constexpr const char *kJson = "application/json;charset=UTF-8";

// Faults of the file and part routes, set by the control call.
struct TransferMode
{
    qint64 throttle = 0;   // bytes per second of a file body; 0 = as fast as it goes
    qint64 cutAfter = -1;  // the connection closes after this many body bytes
    int cutTimes = 0;      // how many responses are cut (-1 = all)
    bool ignoreRange = false;
    std::string redirect;  // a Location every file request is sent to with 302
    int failPart = 0;      // this part number is answered with code 500
    // How many more times failPart is refused; 0 stops the fault and a negative count never runs
    // out. Part numbers start at 1, so failPart = 0 matches no part.
    int failPartTimes = 0;
    qint64 holdAt = -1;    // file bodies stop at this offset of the file until the mode changes
};

// Guards every access to g_mode, including the countdowns made by request handlers. It is separate
// from the server lock because file bodies read the mode without holding that lock.
std::mutex g_modeMutex;
TransferMode g_mode;

// Reads the live value rather than a response's own copy of the mode, so a change reaches bodies
// already being sent. It locks g_modeMutex, which is not recursive, so it must not be called with
// that mutex held.
qint64 currentHoldAt()
{
    std::lock_guard<std::mutex> guard(g_modeMutex);
    return g_mode.holdAt;
}

constexpr int kHoldPollMs = 10;

QString fromStd(const std::string &s)
{
    return QString::fromStdString(s);
}

std::string toStd(const QString &s)
{
    return s.toStdString();
}

// The HTTP status stays 200 even for errors; the outcome is the code inside the JSON envelope.
// File downloads don't use this and answer with real HTTP statuses.
void reply(httplib::Response &res, int code, const QString &msg, const QJsonValue &data = QJsonValue())
{
    res.status = 200;
    res.set_content(CloudServer::envelope(code, msg, data), kJson);
}

// One part of a multipart form as parseForm cut it out. The raw header block is kept beside the
// parsed values because the upload handlers write it to the database for later inspection.
struct FormField
{
    std::string headers; // the header block exactly as sent, lines joined by CRLF
    QString name;
    QString fileName;
    // True once a filename parameter was seen, even an empty one, which fileName alone can't tell
    // from none.
    bool hasFileName = false;
    QString contentType;
    std::string body;
};

// Reads "form-data; name=..." with the file name quoted or not (the courseware call sends it bare).
void readDisposition(const std::string &line, FormField *field)
{
    const QString v = fromStd(line);
    // The first match wins, and filename=" also contains name=", so the name parameter has to come
    // before a quoted file name. In form-data; name="file"; filename="a.pdf" the match is at 11,
    // the value starts at 17 and its closing quote is at 21, giving the 4 characters "file".
    const int n = v.indexOf(QLatin1String("name=\""));
    if (n >= 0) {
        const int end = v.indexOf(QLatin1Char('"'), n + 6);
        field->name = v.mid(n + 6, end - n - 6);
    }
    const int f = v.indexOf(QLatin1String("filename="));
    if (f >= 0) {
        field->hasFileName = true;
        // An unquoted name runs to the end of the header value, so it has to be the last
        // parameter. A quoted one stops at its closing quote.
        QString rest = v.mid(f + 9);
        if (rest.startsWith(QLatin1Char('"')))
            rest = rest.mid(1, rest.indexOf(QLatin1Char('"'), 1) - 1);
        field->fileName = rest;
    }
}

// Walks the body from delimiter to delimiter and appends one FormField for each part, in the order
// sent, which the callers check. It returns true only when the closing delimiter is reached; on
// false, fields may already hold some parts and the callers drop them.
bool parseForm(const httplib::Request &req, std::vector<FormField> *fields)
{
    // The form's content type, with its boundary, is expected under this header name and not under
    // Content-Type, so whatever calls the handler has to have put it there.
    const std::string type = req.get_header_value("X-Form-Content-Type");
    const auto b = type.find("boundary=");
    if (b == std::string::npos)
        return false;
    std::string boundary = type.substr(b + 9);
    // A quoted boundary loses its first and last character, so the closing quote must end the
    // header value.
    if (!boundary.empty() && boundary.front() == '"')
        boundary = boundary.substr(1, boundary.size() - 2);
    const std::string delim = "--" + boundary;
    const std::string &body = req.body;
    size_t pos = body.find(delim);
    if (pos == std::string::npos)
        return false;
    // At the top of each round pos is at the "--" of a delimiter. Two dashes after it end the
    // form, CRLF starts another part, and anything else, including the end of the body, makes the
    // form malformed.
    for (;;) {
        pos += delim.size();
        if (body.compare(pos, 2, "--") == 0)
            return true;
        if (body.compare(pos, 2, "\r\n") != 0)
            return false;
        pos += 2;
        const size_t headEnd = body.find("\r\n\r\n", pos);
        if (headEnd == std::string::npos)
            return false;
        FormField field;
        field.headers = body.substr(pos, headEnd - pos);
        size_t line = 0;
        // The block has no CRLF after its last header, so the block's end serves as that line's
        // end. For "A\r\nB", 4 bytes long, line goes 0, 3, 6 and the loop stops.
        while (line <= field.headers.size()) {
            size_t eol = field.headers.find("\r\n", line);
            if (eol == std::string::npos)
                eol = field.headers.size();
            const std::string h = field.headers.substr(line, eol - line);
            const auto colon = h.find(':');
            if (colon != std::string::npos) {
                const QString key = fromStd(h.substr(0, colon)).trimmed().toLower();
                const std::string value = fromStd(h.substr(colon + 1)).trimmed().toStdString();
                if (key == QLatin1String("content-disposition"))
                    readDisposition(value, &field);
                else if (key == QLatin1String("content-type"))
                    field.contentType = fromStd(value);
            }
            line = eol + 2;
        }
        // The CRLF before a delimiter belongs to the delimiter, not to the content, so it is part
        // of the search and stays out of the body. Looking from headEnd + 4 also finds a delimiter
        // right after the headers' blank line, which gives an empty body.
        const size_t next = body.find("\r\n" + delim, headEnd + 4);
        if (next == std::string::npos)
            return false;
        field.body = body.substr(headEnd + 4, next - headEnd - 4);
        fields->push_back(std::move(field));
        // Skips that CRLF, so pos is at the delimiter's dashes again as the loop expects.
        pos = next + 2;
    }
}

// Returns the user behind the access token, or an empty string after it has already written the
// error reply. Callers must then return at once, or they would overwrite that answer.
QString userOf(CloudServer &server, const httplib::Request &req, httplib::Response &res)
{
    if (req.get_header_value("device_type") != "client") {
        reply(res, 401, QStringLiteral("device_type missing"));
        return QString();
    }
    int code = 0;
    const QString uuid = server.uuidForToken(fromStd(req.get_header_value("access_token")), &code);
    if (uuid.isEmpty())
        reply(res, code, code == 403 ? QStringLiteral("您的账号已在别处登录") : QStringLiteral("请先登录"));
    return uuid;
}

// Creates the directory on each call, so callers can open files in it straight away, even on a
// fresh data directory.
QString dirOf(CloudServer &server, const QString &sub)
{
    const QString dir = QDir(server.dataDir()).absoluteFilePath(sub);
    QDir().mkpath(dir);
    return dir;
}

// The only place that builds a part's path, shared by the part call and the merge. Each upload has
// its own directory, so all its parts can be removed with that directory.
QString partFile(CloudServer &server, const QString &uploadId, int part)
{
    return dirOf(server, QStringLiteral("transfer/parts/") + uploadId) + QStringLiteral("/%1").arg(part);
}

// A file under "<data>/resDir" named by the decoded URL path; nothing outside it.
QString servedFile(CloudServer &server, const QString &relative)
{
    const QString root = QDir(dirOf(server, QStringLiteral("resDir"))).canonicalPath();
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Empty segments were dropped by the split, so "cloud//abc" is the same as "cloud/abc", while
    // a dot segment refuses the whole path instead of being resolved.
    if (parts.isEmpty() || parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral(".")))
        return QString();
    // Resolves symbolic links and gives an empty path for a file that doesn't exist, so the prefix
    // test looks at the real location. The slash after root matters: without it a sibling such as
    // "resDir2" would pass as being inside "resDir".
    const QString path = QFileInfo(root + QLatin1Char('/') + parts.join(QLatin1Char('/'))).canonicalFilePath();
    if (path.isEmpty() || !path.startsWith(root + QLatin1Char('/')) || !QFileInfo(path).isFile())
        return QString();
    return path;
}

// Turns a query result into JSON objects keyed by column name. A query that fails gives an empty
// array, the same as a table without rows.
QJsonArray rows(CloudServer &server, const QString &sql)
{
    QSqlQuery q(server.db());
    QJsonArray out;
    if (!q.exec(sql))
        return out;
    while (q.next()) {
        QJsonObject o;
        for (int i = 0; i < q.record().count(); ++i) {
            // Text columns stay strings; other types go out as JSON numbers, which are doubles and
            // exact for whole numbers up to 2^53.
            const QVariant v = q.value(i);
            o.insert(q.record().fieldName(i), v.type() == QVariant::String ? QJsonValue(v.toString())
                                                                           : QJsonValue(v.toDouble()));
        }
        out.append(o);
    }
    return out;
}

// Settles status, range and type first, then hands httplib a provider that is called again and
// again after this function has returned. Throttle, cut and redirect come from the copy of the
// mode taken here; only the hold is read live.
void serveFile(CloudServer &server, const httplib::Request &req, httplib::Response &res)
{
    // Ranges are answered here, not by httplib, so that they can also be ignored.
    const_cast<httplib::Request &>(req).ranges.clear();
    TransferMode mode;
    bool cut = false;
    {
        std::lock_guard<std::mutex> guard(g_modeMutex);
        mode = g_mode;
        // Whether this response is cut is decided and counted under the lock, so parallel requests
        // can't share one count. It happens before the redirect and the file lookup, so a request
        // that ends in either still uses a count.
        if (g_mode.cutAfter >= 0 && g_mode.cutTimes != 0) {
            cut = true;
            if (g_mode.cutTimes > 0)
                --g_mode.cutTimes;
        }
    }
    if (!mode.redirect.empty()) {
        res.status = 302;
        res.set_header("Location", mode.redirect);
        res.set_content("moved", "text/plain");
        return;
    }
    const QString path = servedFile(server, fromStd(req.matches[1].str()));
    if (path.isEmpty()) {
        res.status = 404;
        res.set_header("X-Standin-Fault", "missing");
        res.set_content("no such file", "text/plain");
        return;
    }
    const qint64 size = QFileInfo(path).size();
    qint64 offset = 0;
    qint64 length = size;
    res.status = 200;
    const std::string range = req.get_header_value("Range");
    if (!range.empty() && !mode.ignoreRange) {
        const QString spec = fromStd(range).trimmed();
        // Accepts "bytes=first-" and "bytes=first-last". With a size of 1000, "bytes=100-199" has
        // its dash at 9 and gives first 100, last 199, length 100; "bytes=500-" gives last 999,
        // length 500. A suffix form such as "bytes=-500" has its dash at 6 and gets 416, as does a
        // list of ranges, whose tail isn't a number.
        const int dash = spec.indexOf(QLatin1Char('-'));
        bool ok = spec.startsWith(QLatin1String("bytes=")) && dash > 6;
        const qint64 first = ok ? spec.mid(6, dash - 6).toLongLong(&ok) : 0;
        qint64 last = size - 1;
        // A last byte beyond the file is clamped to its end rather than refused. An unreadable
        // number clears ok and leads to the 416 below.
        if (ok && dash + 1 < spec.size())
            last = qMin(size - 1, spec.mid(dash + 1).toLongLong(&ok));
        if (!ok || first >= size || last < first) {
            res.status = 416;
            res.set_header("X-Standin-Fault", "range");
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            res.set_content("", "text/plain");
            return;
        }
        offset = first;
        length = last - first + 1;
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/"
                                            + std::to_string(size));
    }
    // Stream and buffer are shared pointers because the provider outlives this call and
    // std::function needs a copyable lambda, which a captured ifstream would not be.
    auto stream = std::make_shared<std::ifstream>(QFile::encodeName(path).toStdString(), std::ios::binary);
    // One buffer per response: a fresh 256 KiB string per piece costs an mmap, page faults and a
    // zero fill each time, which would make the stand-in the slowest part of a transfer.
    auto buffer = std::make_shared<std::string>(size_t(kChunk), '\0');
    const qint64 limit = cut ? mode.cutAfter : -1;
    // The type a web server would give (a video page plays what it is told is a video).
    const std::string type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toStdString();
    res.set_content_provider(
        size_t(length), type,
        [&server, stream, buffer, offset, length, limit, mode](size_t at, size_t, httplib::DataSink &sink) {
            // The at argument counts from the start of the body, not of the file, so a cut also
            // works on a range. With cutAfter = 300000 the pieces are 262144 and 37856 bytes, and
            // the third call ends the connection. A body no longer than cutAfter is sent whole.
            if (limit >= 0 && qint64(at) >= limit)
                return false; // the connection drops mid-body
            qint64 n = qMin<qint64>(kChunk, length - qint64(at));
            if (limit >= 0)
                n = qMin(n, limit - qint64(at));
            // A held body waits at the offset, the connection open, until the mode lets it go on.
            for (qint64 hold = currentHoldAt(); hold >= 0 && offset + qint64(at) >= hold; hold = currentHoldAt()) {
                if (!server.pause(kHoldPollMs))
                    return false;
            }
            // Shortens the piece so that it ends exactly at a hold still ahead; otherwise it could
            // run past the offset before the next call waits. The hold is an offset in the file,
            // hence offset is added to at.
            if (const qint64 hold = currentHoldAt(); hold > offset + qint64(at))
                n = qMin(n, hold - offset - qint64(at));
            if (mode.throttle > 0) {
                // Sends about a tenth of a second's worth at a time: at 1000000 bytes per second a
                // piece is 100000 bytes and the pause 100 ms. The minimum of 1 keeps rates under
                // 10 moving: at 5 bytes per second it is one byte every 200 ms.
                n = qMin(n, qMax<qint64>(1, mode.throttle / 10));
                if (!server.pause(int(n * 1000 / mode.throttle)))
                    return false;
            }
            // Pieces normally follow one another, so the seek is needed only for the first piece
            // of a range or after a jump.
            if (stream->tellg() != std::streampos(offset + qint64(at)))
                stream->seekg(offset + qint64(at));
            stream->read(&(*buffer)[0], n);
            // A short read means the file can't supply the length already announced in the
            // headers, so the response is broken off.
            if (stream->gcount() != n)
                return false;
            return sink.write(buffer->data(), size_t(n));
        });
}

// Stores one part of an open upload. The order matters: user, form, session, log row, fault, file,
// part row. A part refused on purpose therefore appears in the log but not among the stored parts.
void handlePart(CloudServer &server, const httplib::Request &req, httplib::Response &res)
{
    auto guard = server.lock();
    const QString uuid = userOf(server, req, res);
    if (uuid.isEmpty())
        return;
    std::vector<FormField> fields;
    if (!parseForm(req, &fields)) {
        reply(res, 400, QStringLiteral("not a multipart form"));
        return;
    }
    QStringList names;
    for (const FormField &f : fields)
        names << f.name;
    // Both the names and their order must match, since the fields are read by position below.
    if (names != QStringList{"file", "part", "uploadId", "fileName"}) {
        reply(res, 400, QStringLiteral("fields must be file, part, uploadId, fileName"));
        return;
    }
    const FormField &file = fields[0];
    bool ok = false;
    const int part = fromStd(fields[1].body).toInt(&ok);
    const QString uploadId = fromStd(fields[2].body);
    const QString fileName = QString::fromUtf8(fields[3].body.data(), int(fields[3].body.size()));
    QSqlQuery q(server.db());
    q.prepare(QStringLiteral("SELECT fileName FROM transfer_sessions WHERE uploadId = ? AND uuid = ?"));
    q.addBindValue(uploadId);
    q.addBindValue(uuid);
    // An unreadable or non-positive part number gets the same answer as an unknown upload id. The
    // query also binds the user, so an upload belonging to someone else counts as unknown.
    if (!ok || part < 1 || !q.exec() || !q.next()) {
        reply(res, 404, QStringLiteral("no such upload"));
        return;
    }
    server.exec(QStringLiteral("INSERT INTO transfer_part_log (uploadId, part, size, filename, contentType, fileNameField,"
                               " token, headers) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {uploadId, part, qint64(file.body.size()), file.fileName, file.contentType, fileName,
                 fromStd(req.get_header_value("access_token")), fromStd(file.headers)});
    {
        std::lock_guard<std::mutex> g(g_modeMutex);
        // With failPart = 3 and failPartTimes = 2, the first two sends of part 3 get code 500 and
        // the third is stored.
        if (g_mode.failPart == part && g_mode.failPartTimes != 0) {
            if (g_mode.failPartTimes > 0)
                --g_mode.failPartTimes;
            reply(res, 500, QStringLiteral("part not stored"));
            return;
        }
    }
    QFile out(partFile(server, uploadId, part));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || out.write(file.body.data(), qint64(file.body.size())) != qint64(file.body.size())) {
        reply(res, 500, QStringLiteral("cannot store the part"));
        return;
    }
    // The row is written only after the file is complete, because the merge takes its list of
    // parts from the table and then expects each file to exist.
    out.close();
    // A resent part replaces the one before.
    server.exec(QStringLiteral("INSERT OR REPLACE INTO transfer_parts (uploadId, part, size) VALUES (?, ?, ?)"),
                {uploadId, part, qint64(file.body.size())});
    reply(res, 200, QStringLiteral("success"));
}

// Joins the stored parts into one file under resDir/cloud and checks it against the announced size
// and MD5. The session and its parts are removed only on success, so after a mismatch the client
// can resend parts and merge again under the same upload id.
CloudReply handleMerge(CloudCall &call)
{
    CloudReply failure;
    const QString uuid = call.requireUser(&failure);
    if (uuid.isEmpty())
        return failure;
    CloudServer &server = call.server;
    // The request is logged before its fields are checked, so refused merges show up in the state
    // too.
    server.exec(QStringLiteral("INSERT INTO transfer_merges (body) VALUES (?)"),
                {QString::fromUtf8(QJsonDocument(call.json()).toJson(QJsonDocument::Compact))});
    using Need = CloudMembers::Need;
    const int loginFlag = int(call.integer("loginFlag", Need::Required));
    const qint64 size = call.integer("size", Need::Required);
    if (call.text("refProjectId", Need::Required) != QLatin1String("1"))
        return CloudReply::fail(400, QStringLiteral("refProjectId must be \"1\""));
    const QString uploadId = call.text("uploadId", Need::Required);
    const QString md5 = call.text("uniqueIdentifier", Need::Required);
    const QString name = call.text("name", Need::Required);
    const QString parentId = call.id("parentId", Need::Required);
    QSqlQuery s(server.db());
    s.prepare(QStringLiteral("SELECT md5, fileName FROM transfer_sessions WHERE uploadId = ? AND uuid = ?"));
    s.addBindValue(uploadId);
    s.addBindValue(uuid);
    if (!s.exec() || !s.next())
        return CloudReply::fail(404, QStringLiteral("no such upload"));
    if (s.value(0).toString() != md5 || s.value(1).toString() != name)
        return CloudReply::fail(400, QStringLiteral("the merge names another file than the upload"));
    QSqlQuery p(server.db());
    p.prepare(QStringLiteral("SELECT part FROM transfer_parts WHERE uploadId = ? ORDER BY part"));
    p.addBindValue(uploadId);
    p.exec();
    QList<int> parts;
    while (p.next())
        parts << p.value(0).toInt();
    // Part numbers must run from 1 without gaps: for 1, 2, 4 the test fails at i = 2 and reports
    // part 3. Parts missing at the end can't be noticed here; the size and MD5 check catches them.
    for (int i = 0; i < parts.size(); ++i) {
        if (parts[i] != i + 1)
            return CloudReply::fail(500, QStringLiteral("part %1 is missing").arg(i + 1));
    }
    if (parts.isEmpty())
        return CloudReply::fail(500, QStringLiteral("no parts"));
    const QString fileId = CloudServer::newId();
    const QString target = dirOf(server, QStringLiteral("resDir/cloud")) + QLatin1Char('/') + fileId;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return CloudReply::fail(500, QStringLiteral("cannot store the file"));
    QCryptographicHash hash(QCryptographicHash::Md5);
    qint64 total = 0;
    for (int part : qAsConst(parts)) {
        QFile in(partFile(server, uploadId, part));
        if (!in.open(QIODevice::ReadOnly))
            return CloudReply::fail(500, QStringLiteral("part %1 is lost").arg(part));
        // Copies block by block and hashes on the way, so the whole file never has to fit in
        // memory.
        while (!in.atEnd()) {
            const QByteArray block = in.read(kChunk);
            hash.addData(block);
            out.write(block);
            total += block.size();
        }
    }
    out.close();
    // The digest is upper-case hex and is compared as plain text, so a client that sends its MD5
    // in lower case fails the check.
    const QString got = QString::fromLatin1(hash.result().toHex().toUpper());
    if (total != size || got != md5) {
        QFile::remove(target);
        return CloudReply::fail(500, QStringLiteral("merged file differs: %1 bytes, MD5 %2").arg(total).arg(got));
    }
    // This location is relative to resDir: the file is served at "/gateway/resDir" plus this
    // value. The courseware accessUrl below differs in that it already starts with "/resDir".
    const QString accLocation = QStringLiteral("/cloud/") + fileId;
    server.exec(QStringLiteral("INSERT INTO transfer_files (fileId, uuid, name, size, md5, parentId, loginFlag,"
                               " accLocation, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {fileId, uuid, name, size, got, parentId, loginFlag, accLocation, QDateTime::currentSecsSinceEpoch()});
    server.exec(QStringLiteral("DELETE FROM transfer_sessions WHERE uploadId = ?"), {uploadId});
    server.exec(QStringLiteral("DELETE FROM transfer_parts WHERE uploadId = ?"), {uploadId});
    QDir(dirOf(server, QStringLiteral("transfer/parts/") + uploadId)).removeRecursively();
    return CloudReply::ok(QJsonObject{{"id", fileId}, {"accLocation", accLocation}});
}

// Discards unfinished uploads by user, MD5 and file name; no upload id is needed. It answers
// success even when nothing matches, so repeating the call does no harm.
void handleCleanup(CloudServer &server, const httplib::Request &req, httplib::Response &res)
{
    auto guard = server.lock();
    const QString uuid = userOf(server, req, res);
    if (uuid.isEmpty())
        return;
    std::vector<FormField> fields;
    if (!parseForm(req, &fields) || fields.size() != 2 || fields[0].name != QLatin1String("filename")
        || fields[1].name != QLatin1String("identifier")) {
        reply(res, 400, QStringLiteral("fields must be filename, identifier"));
        return;
    }
    const QString fileName = QString::fromUtf8(fields[0].body.data(), int(fields[0].body.size()));
    const QString md5 = fromStd(fields[1].body);
    server.exec(QStringLiteral("INSERT INTO transfer_cleanups (uuid, filename, identifier) VALUES (?, ?, ?)"),
                {uuid, fileName, md5});
    QSqlQuery q(server.db());
    q.prepare(QStringLiteral("SELECT uploadId FROM transfer_sessions WHERE uuid = ? AND md5 = ? AND fileName = ?"));
    q.addBindValue(uuid);
    q.addBindValue(md5);
    q.addBindValue(fileName);
    q.exec();
    // The ids are collected first so that no rows are deleted from transfer_sessions while the
    // query is still stepping through it.
    QStringList ids;
    while (q.next())
        ids << q.value(0).toString();
    for (const QString &id : qAsConst(ids)) {
        server.exec(QStringLiteral("DELETE FROM transfer_parts WHERE uploadId = ?"), {id});
        server.exec(QStringLiteral("DELETE FROM transfer_sessions WHERE uploadId = ?"), {id});
        QDir(dirOf(server, QStringLiteral("transfer/parts/") + id)).removeRecursively();
    }
    reply(res, 200, QStringLiteral("success"));
}

// Stores a whole file from one form, with no session, parts or MD5 check. The file on disk is
// named by a new id, and the sent name is kept only in the table and the reply, so equal names
// don't collide.
void handleCourseware(CloudServer &server, const httplib::Request &req, httplib::Response &res)
{
    auto guard = server.lock();
    const QString uuid = userOf(server, req, res);
    if (uuid.isEmpty())
        return;
    std::vector<FormField> fields;
    if (!parseForm(req, &fields) || fields.size() != 1 || fields[0].name != QLatin1String("files")
        || fields[0].fileName.isEmpty()) {
        reply(res, 400, QStringLiteral("one field \"files\" with a file name"));
        return;
    }
    const FormField &f = fields[0];
    const QString id = CloudServer::newId();
    const QString target = dirOf(server, QStringLiteral("resDir/courseware")) + QLatin1Char('/') + id;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(f.body.data(), qint64(f.body.size())) != qint64(f.body.size())) {
        reply(res, 500, QStringLiteral("cannot store the file"));
        return;
    }
    const QString accessUrl = QStringLiteral("/resDir/courseware/") + id;
    server.exec(QStringLiteral("INSERT INTO transfer_courseware (id, uuid, fileName, size, accessUrl, headers)"
                               " VALUES (?, ?, ?, ?, ?, ?)"),
                {id, uuid, f.fileName, qint64(f.body.size()), accessUrl, fromStd(f.headers)});
    // The data is an array holding one object, although exactly one file is accepted per call.
    reply(res, 200, QStringLiteral("success"),
          QJsonArray{QJsonObject{{"id", id}, {"accessUrl", accessUrl}, {"fileName", f.fileName}}});
}

} // namespace

// Creates the tables and then registers the handlers that rely on them. Several handlers capture
// server by reference, so it must outlive them.
void registerTransferRoutes(CloudServer &server)
{
    // transfer_sessions and transfer_parts hold uploads in progress and lose their rows on merge
    // or clean-up. The tables with a seq column are logs that are only appended to here, and seq
    // keeps the order of arrival.
    const char *schema[] = {
        "CREATE TABLE IF NOT EXISTS transfer_sessions (uploadId TEXT PRIMARY KEY, uuid TEXT, md5 TEXT,"
        " fileName TEXT, created_at INTEGER)",
        "CREATE TABLE IF NOT EXISTS transfer_parts (uploadId TEXT, part INTEGER, size INTEGER,"
        " PRIMARY KEY (uploadId, part))",
        "CREATE TABLE IF NOT EXISTS transfer_part_log (seq INTEGER PRIMARY KEY AUTOINCREMENT, uploadId TEXT,"
        " part INTEGER, size INTEGER, filename TEXT, contentType TEXT, fileNameField TEXT, token TEXT, headers TEXT)",
        "CREATE TABLE IF NOT EXISTS transfer_inits (seq INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT, md5 TEXT,"
        " fileName TEXT, uploadId TEXT)",
        "CREATE TABLE IF NOT EXISTS transfer_merges (seq INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT)",
        "CREATE TABLE IF NOT EXISTS transfer_cleanups (seq INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT,"
        " filename TEXT, identifier TEXT)",
        "CREATE TABLE IF NOT EXISTS transfer_files (fileId TEXT PRIMARY KEY, uuid TEXT, name TEXT, size INTEGER,"
        " md5 TEXT, parentId TEXT, loginFlag INTEGER, accLocation TEXT, updated_at INTEGER)",
        "CREATE TABLE IF NOT EXISTS transfer_courseware (id TEXT PRIMARY KEY, uuid TEXT, fileName TEXT,"
        " size INTEGER, accessUrl TEXT, headers TEXT)",
    };
    {
        auto guard = server.lock();
        for (const char *sql : schema)
            server.exec(QString::fromLatin1(sql));
    }

    // Also over plain HTTP: the cloud-disk page reads media through "http://" addresses.
    server.raw(
        Verb::Get, std::string(kFilesPrefix) + "(.+)",
        [&server](const httplib::Request &req, httplib::Response &res) { serveFile(server, req, res); }, true);

    // One session per teacher, MD5 and name: a task restarted without its id still finds its parts.
    server.api(Verb::Post, "/gateway/basic/oss/init/uploadId/oss", [](CloudCall &call) {
        CloudReply failure;
        const QString uuid = call.requireUser(&failure);
        if (uuid.isEmpty())
            return failure;
        const QString md5 = call.text("md5", CloudMembers::Need::Required);
        const QString fileName = call.text("fileName", CloudMembers::Need::Required);
        if (md5.isEmpty() || fileName.isEmpty())
            return CloudReply::fail(400, QStringLiteral("fileName and md5 are required"));
        QSqlQuery q(call.db());
        q.prepare(QStringLiteral("SELECT uploadId FROM transfer_sessions WHERE uuid = ? AND md5 = ? AND fileName = ?"));
        q.addBindValue(uuid);
        q.addBindValue(md5);
        q.addBindValue(fileName);
        QString id;
        // An open session for the same user, MD5 and name is reused, which keeps the parts already
        // stored under its id. After a merge or clean-up the row is gone, so the same file gets a
        // new id.
        if (q.exec() && q.next()) {
            id = q.value(0).toString();
        } else {
            id = CloudServer::newId();
            call.server.exec(QStringLiteral("INSERT INTO transfer_sessions (uploadId, uuid, md5, fileName, created_at)"
                                            " VALUES (?, ?, ?, ?, ?)"),
                             {id, uuid, md5, fileName, QDateTime::currentSecsSinceEpoch()});
        }
        // Written for reused sessions too, so a resumed upload shows as two inits with the same
        // uploadId.
        call.server.exec(QStringLiteral("INSERT INTO transfer_inits (uuid, md5, fileName, uploadId) VALUES (?, ?, ?, ?)"),
                         {uuid, md5, fileName, id});
        return CloudReply::ok(id);
    });

    server.rawForm("/gateway/basic/oss/continue/upload/oss",
                   [&server](const httplib::Request &req, httplib::Response &res) { handlePart(server, req, res); });
    server.api(Verb::Post, "/gateway/basic/oss/merge/oss", handleMerge);
    server.rawForm("/gateway/basic/uploader/del/chunks",
                   [&server](const httplib::Request &req, httplib::Response &res) { handleCleanup(server, req, res); });
    server.rawForm("/gateway/basic/upload/files/used", [&server](const httplib::Request &req, httplib::Response &res) {
        handleCourseware(server, req, res);
    });

    // Body: {"throttle", "cutAfter", "cutTimes", "ignoreRange", "redirect", "failPart", "failPartTimes",
    // "holdAt"}; missing keys switch their fault off.
    server.api(Verb::Post, "/__standin/transfer/mode", [](CloudCall &call) {
        // Built up from defaults and then swapped in whole, so no fault and no remaining count
        // survives from the call before. Leaving out holdAt also releases bodies that are waiting.
        TransferMode mode;
        mode.throttle = call.integer("throttle");
        mode.cutAfter = call.has("cutAfter") ? call.integer("cutAfter") : -1;
        // Naming a fault without a count makes it happen once: {"cutAfter": 1000} cuts one
        // response, and {"failPart": 2} below refuses part 2 a single time.
        mode.cutTimes = call.has("cutTimes") ? int(call.integer("cutTimes")) : (mode.cutAfter >= 0 ? 1 : 0);
        mode.ignoreRange = call.boolean("ignoreRange");
        mode.redirect = toStd(call.text("redirect"));
        mode.failPart = int(call.integer("failPart"));
        mode.failPartTimes = call.has("failPartTimes") ? int(call.integer("failPartTimes")) : (mode.failPart > 0 ? 1 : 0);
        mode.holdAt = call.has("holdAt") ? call.integer("holdAt") : -1;
        // The lock is taken only for the swap, after the request has been read, so running
        // transfers are hardly delayed and see either the old mode or the new one, not a mix.
        std::lock_guard<std::mutex> guard(g_modeMutex);
        g_mode = mode;
        return CloudReply::ok();
    }, ApiFlag::AnyClient);

    // Returns the tables as JSON without changing them. Comparing partLog with parts shows resent
    // and refused parts, since parts holds one row per stored number and partLog one per accepted
    // request.
    server.api(Verb::Get, "/__standin/transfer/state", [](CloudCall &call) {
        CloudServer &s = call.server;
        return CloudReply::ok(QJsonObject{
            {"sessions", rows(s, QStringLiteral("SELECT uploadId, uuid, md5, fileName FROM transfer_sessions"))},
            {"parts", rows(s, QStringLiteral("SELECT uploadId, part, size FROM transfer_parts ORDER BY uploadId, part"))},
            {"partLog", rows(s, QStringLiteral("SELECT uploadId, part, size, filename, contentType, fileNameField, token,"
                                               " headers FROM transfer_part_log ORDER BY seq"))},
            {"inits", rows(s, QStringLiteral("SELECT uuid, md5, fileName, uploadId FROM transfer_inits ORDER BY seq"))},
            {"merges", rows(s, QStringLiteral("SELECT body FROM transfer_merges ORDER BY seq"))},
            {"cleanups", rows(s, QStringLiteral("SELECT uuid, filename, identifier FROM transfer_cleanups ORDER BY seq"))},
            {"files", rows(s, QStringLiteral("SELECT fileId, uuid, name, size, md5, parentId, loginFlag, accLocation"
                                             " FROM transfer_files"))},
            {"courseware", rows(s, QStringLiteral("SELECT id, fileName, size, accessUrl, headers FROM transfer_courseware"))},
        });
    }, ApiFlag::AnyClient);
}
