#pragma once

#include <QDateTime>
#include <QString>

// Where the pictures of one picture request (annotation, screenshot, sign-in) are received.
namespace PictureFolder {

// The folder word of a picture request's type: "批注", "截屏", "签到", "" for any other type.
QString kindWord(int type);
// parent/kind/yyyy-MM-dd-hh-mm-ss (parent/yyyy-... without a kind), made with its parents; a
// request within the same second gets "-2", "-3" ..., so no two requests share a folder. ""
// when none could be made.
QString make(const QString &parent, const QString &kind, const QDateTime &now);

} // namespace PictureFolder
