#include "core/JsonGuard.h"

#include <QJsonParseError>
#include <QSet>
#include <QString>

#include <cstring>
#include <memory>
#include <vector>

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

// A key of an object still compared in place: its raw bytes, free of escapes. Without escapes two
// keys are the same exactly when their bytes are (the reader refuses text that is no UTF-8).
struct RawKey
{
    const char *begin;
    int size;
};

// Objects compare their keys in place up to this many; a larger one, or one with an escaped key,
// keeps its keys decoded in a set from then on.
constexpr int kKeysInPlace = 16;

struct Level
{
    bool object = false;
    bool expectKey = false;
    int firstKey = 0; // where this object's keys start in the shared list
    std::unique_ptr<QSet<QString>> decoded;
};

// Notes a key of the innermost object; false when the object had it already.
bool addKey(Level &level, std::vector<RawKey> &keys, const char *begin, const char *end, bool escaped)
{
    const int size = int(end - begin);
    if (!level.decoded) {
        const int count = int(keys.size()) - level.firstKey;
        if (!escaped && count < kKeysInPlace) {
            for (auto k = keys.begin() + level.firstKey; k != keys.end(); ++k)
                if (k->size == size && std::memcmp(k->begin, begin, size_t(size)) == 0)
                    return false;
            keys.push_back({begin, size});
            return true;
        }
        level.decoded = std::make_unique<QSet<QString>>();
        level.decoded->reserve(count * 2 + 1);
        for (auto k = keys.begin() + level.firstKey; k != keys.end(); ++k)
            level.decoded->insert(QString::fromUtf8(k->begin, k->size));
        keys.resize(size_t(level.firstKey));
    }
    const QString key = escaped ? decodedKey(begin, end) : QString::fromUtf8(begin, size);
    const int before = level.decoded->size();
    level.decoded->insert(key);
    return level.decoded->size() != before;
}

// The closing quote of the string whose text starts at p, or end; escaped tells whether a
// backslash came on the way.
const char *stringEnd(const char *p, const char *end, bool *escaped)
{
    *escaped = false;
    for (;;) {
        const char *quote = static_cast<const char *>(std::memchr(p, '"', size_t(end - p)));
        if (!quote)
            return end;
        // A quote after an odd run of backslashes belongs to the text.
        const char *b = quote;
        while (b > p && b[-1] == '\\')
            --b;
        if (b != quote || (!*escaped && std::memchr(p, '\\', size_t(quote - p))))
            *escaped = true;
        if ((quote - b) % 2 == 0)
            return quote;
        p = quote + 1;
    }
}

Verdict check(const QByteArray &utf8, int maxDepth)
{
    std::vector<Level> stack;
    std::vector<RawKey> keys;
    stack.reserve(8);
    keys.reserve(32);
    const char *p = utf8.constData();
    const char *const end = p + utf8.size();
    while (p < end) {
        const char c = *p++;
        switch (c) {
        case '{':
        case '[':
            if (int(stack.size()) >= maxDepth)
                return Verdict::TooDeep;
            stack.emplace_back();
            stack.back().object = c == '{';
            stack.back().expectKey = c == '{';
            stack.back().firstKey = int(keys.size());
            break;
        case '}':
        case ']':
            if (stack.empty())
                return Verdict::Safe; // not JSON: the reader says so
            keys.resize(size_t(stack.back().firstKey));
            stack.pop_back();
            break;
        case ',':
            if (!stack.empty() && stack.back().object)
                stack.back().expectKey = true;
            break;
        case ':':
            if (!stack.empty())
                stack.back().expectKey = false;
            break;
        case '"': {
            bool escaped = false;
            const char *close = stringEnd(p, end, &escaped);
            if (close >= end)
                return Verdict::Safe; // an open string: the reader refuses it
            if (!stack.empty() && stack.back().object && stack.back().expectKey) {
                if (!addKey(stack.back(), keys, p, close, escaped))
                    return Verdict::Duplicate;
                stack.back().expectKey = false;
            }
            p = close + 1;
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
