#pragma once

#include <QListWidgetItem>

#include <memory>

class DirInfo;

// A row of the entry view. No row sorts before another, so the view's own sort keeps the order
// the entries were inserted in. Until its widget is made (when the row first comes into view)
// the row holds its entry itself.
class SortListWidgetItem : public QListWidgetItem
{
public:
    SortListWidgetItem();
    ~SortListWidgetItem() override;
    bool operator<(const QListWidgetItem &) const override { return false; }

    // Takes ownership of info.
    void setPending(DirInfo *info, int position);
    DirInfo *pending() const { return m_pending.get(); }
    // Hands the entry over to the widget that shows it.
    DirInfo *takePending();
    int position() const { return m_position; }

private:
    std::unique_ptr<DirInfo> m_pending;
    int m_position = 0;
};
