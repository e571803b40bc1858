#include "core/JsonGuard.h"

#include <QJsonParseError>
#include <QSet>
#include <QString>
#include <QVector>

namespace JsonGuard {
namespace {

enum class Verdict { Safe, Duplicate, TooDeep };

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The key as the reader will see it: escapes decoded, UTF-16 units in a QString.
QString decodedKey(const char *begin, const char *end)
{
    QString out;
    for (const char *p = begin; p < end; ++p) {
        if (*p != '\\') {
            // Plain runs are UTF-8; gather them up to the next escape.
            const char *run = p;
            while (p < end && *p != '\\')
                ++p;
            out += QString::fromUtf8(run, int(p - run));
            --p;
            continue;
        }
        if (++p >= end)
            break;
        switch (*p) {
        case 'b': out += QLatin1Char('\b'); break;
        case 'f': out += QLatin1Char('\f'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'u': {
            int unit = 0;
            for (int i = 0; i < 4; ++i) {
                const int h = (p + 1 < end) ? hexValue(*(p + 1)) : -1;
                if (h < 0)
                    break;
                unit = unit * 16 + h;
                ++p;
            }
            out += QChar(ushort(unit));
            break;
        }
        default: out += QLatin1Char(*p); break;
        }
    }
    return out;
}

Verdict check(const QByteArray &utf8, int maxDepth)
{
    struct Level
    {
        bool object = false;
        bool expectKey = false;
        QSet<QString> keys;
    };
    QVector<Level> stack;
    const char *p = utf8.constData();
    const char *const end = p + utf8.size();
    while (p < end) {
        const char c = *p++;
        switch (c) {
        case '{':
        case '[':
            if (stack.size() >= maxDepth)
                return Verdict::TooDeep;
            stack.append(Level());
            stack.last().object = c == '{';
            stack.last().expectKey = c == '{';
            break;
        case '}':
        case ']':
            if (stack.isEmpty())
                return Verdict::Safe; // not JSON: the reader says so
            stack.removeLast();
            break;
        case ',':
            if (!stack.isEmpty() && stack.last().object)
                stack.last().expectKey = true;
            break;
        case ':':
            if (!stack.isEmpty())
                stack.last().expectKey = false;
            break;
        case '"': {
            const char *start = p;
            bool escaped = false;
            while (p < end && *p != '"') {
                if (*p == '\\') {
                    escaped = true;
                    ++p;
                }
                ++p;
            }
            if (p >= end)
                return Verdict::Safe; // an open string: the reader refuses it
            if (!stack.isEmpty() && stack.last().object && stack.last().expectKey) {
                const QString key = escaped ? decodedKey(start, p) : QString::fromUtf8(start, int(p - start));
                QSet<QString> &keys = stack.last().keys;
                if (keys.contains(key))
                    return Verdict::Duplicate;
                keys.insert(key);
                stack.last().expectKey = false;
            }
            ++p;
            break;
        }
        default:
            break;
        }
    }
    return Verdict::Safe;
}

} // namespace

bool isSafe(const QByteArray &utf8, int maxDepth)
{
    return check(utf8, maxDepth) == Verdict::Safe;
}

QJsonDocument parse(const QByteArray &utf8, QJsonParseError *error)
{
    const Verdict verdict = check(utf8, kMaxDepth);
    if (verdict != Verdict::Safe) {
        if (error) {
            error->offset = 0;
            error->error = verdict == Verdict::Duplicate ? QJsonParseError::IllegalValue : QJsonParseError::DeepNesting;
        }
        return {};
    }
    return QJsonDocument::fromJson(utf8, error);
}

} // namespace JsonGuard
