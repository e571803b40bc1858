#pragma once

#include <QString>

// Turns a name that came from the cloud or a peer into one file or folder name that stays inside
// its folder: separators, the characters Windows forbids, control characters, lone surrogates
// (UTF-16 halves without their pair, which no encoding keeps) and the names "." and ".." (as the
// file system sees the encoded name) are replaced by "_". A clean name comes back unchanged.
QString safeName(const QString &name);
