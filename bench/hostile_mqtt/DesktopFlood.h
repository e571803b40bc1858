#pragma once

#include <QStringList>

// Floods from a broker client that is not the board at the running desktop (the Lumora program,
// signed out, bound to lumora-board the way it binds itself), measured on the desktop process:
//   "pictures": app lists whose one icon is far beyond an icon, a real 12000×12000 PNG and a
//               142-byte one that only declares 16000×16000, in turn;
//   "asks":     annotatPic asks, each of its own task id.
// Resident memory before and after, and the round trip of a second start's command over the
// instance channel, during the flood and after it.
namespace DesktopFlood
{

// 0 when every case met its targets.
int run(const QStringList &cases, int messages);

} // namespace DesktopFlood
