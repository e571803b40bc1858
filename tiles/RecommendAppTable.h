#pragma once

#include <QString>

// The nine rows of the recommended-apps tile and what a click on each does, shared by the tile
// and the not-installed hint. Titles and pictures are the build's own; the actions are fixed by
// the row.
namespace RecommendAppTable
{

constexpr int kRowCount = 9;
// Rows 0 to 5 are shown; 6 to 8 are hidden.
constexpr int kShownRows = 6;

struct Row {
    const char *name; // display name
    const char *icon; // picture under ":/res/image/"
};
// Row index (0 to 8); an index outside the table gives an empty row.
Row row(int index);
QString nameOf(int index);
// ":/res/image/" + the row's picture; empty outside the table.
QString iconPath(int index);

enum class Action { None, LaunchSibling, OpenPortalPage };
struct Click {
    Action action = Action::None;
    // LaunchSibling: the row of the sibling launcher table.
    int launcherRow = -1;
    // Whether nobody signed in stops it (with the sign-in toast).
    bool needsSignIn = false;
    // OpenPortalPage: the page's path on the portal's root.
    const char *pagePath = nullptr;
};
Click clickFor(int index);

// The portal page a row opens (rows 3, 5 and 6), without the token; empty for other rows.
QString pageAddress(int index);
// The download page of a row's program that is not installed (rows 0, 1 and 4); empty for the
// others, whose hint asks the teacher to contact after-sales.
QString downloadAddress(int index);

} // namespace RecommendAppTable
