#pragma once

#include <QRect>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// The named parts the schedule's forms are built of, at their design rectangles.
namespace FormParts
{

QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &geometry);
// A button for the finger: a pointing hand, and no focus frame to draw.
QPushButton *button(QWidget *parent, const char *name, const QString &text, const QRect &geometry);

} // namespace FormParts
