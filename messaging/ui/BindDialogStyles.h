#pragma once

#include <QString>

class CanvasScaler;

// Style sheets the two binding dialogs share, with pixel sizes scaled by the dialog's height ratio.
namespace BindDialogStyles
{

QString background();
QString page(const CanvasScaler &canvas);
// The filled accent buttons (bind, confirm).
QString filledButton(const CanvasScaler &canvas);
// White with an accent border (cancel).
QString outlinedButton(const CanvasScaler &canvas);
QString picture(const char *resource);
QString text(const CanvasScaler &canvas, int pixels, const char *colour);

} // namespace BindDialogStyles
