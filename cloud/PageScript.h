#pragma once

#include <QString>
#include <QStringList>

class QUrl;

// The JavaScript texts the program runs in its own web pages. Every text handed to a page
// function travels as a single-quoted string literal that reads back exactly as it was sent,
// whatever the name or path holds.
namespace PageScript
{

// 'text' with backslashes, quotes, line breaks, U+2028, U+2029 and the other control characters
// escaped.
QString literal(const QString &text);
// name('first','second'): a call of a global page function with text arguments.
QString call(const QString &name, const QStringList &arguments = {});
// Stores the signed-in teacher's token in the page's localStorage, on documents of pageUrl's own
// scheme and host only.
QString tokenScript(const QString &token, const QUrl &pageUrl);

} // namespace PageScript
