#pragma once

#include <QListWidgetItem>

// A row of the entry view. No row sorts before another, so the view's own sort keeps the order
// the entries were inserted in.
class SortListWidgetItem : public QListWidgetItem
{
public:
    SortListWidgetItem() = default;
    bool operator<(const QListWidgetItem &) const override { return false; }
};
