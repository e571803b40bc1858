#pragma once

#include <QString>

class QWidget;

// The looks the course widgets share: the accent buttons, the outlined buttons, the input fields
// and the soft shadow under the popup cards. Sizes are pixels already scaled by the caller.
namespace CourseStyles
{

// White text on the accent colour, darker when pressed or hovered, grey when disabled.
QString fillButton(int fontPx, int radiusPx);
// Accent text and border on white; white on the darker accent when pressed or hovered.
QString outlineButton(int fontPx, int borderPx, int radiusPx);
// A field of the course dialogs (line edit or button acting as one): dark text on white in a grey frame.
QString inputField(const char *type, int fontPx, int borderPx, int radiusPx, int paddingPx);
// Replaces the widget's drop shadow with the cards' one, its blur following the width factor.
void setCardShadow(QWidget *card, float xScale);

} // namespace CourseStyles
