/*
 * Holds a row's entry until its widget takes it over.
 */
#include "filemanager/SortListWidgetItem.h"

#include "core/DirInfo.h"

SortListWidgetItem::SortListWidgetItem() = default;

// Defined here because unique_ptr needs the full DirInfo type to delete it.
SortListWidgetItem::~SortListWidgetItem() = default;

void SortListWidgetItem::setPending(DirInfo *info, int position)
{
    m_pending.reset(info);
    m_position = position;
}

DirInfo *SortListWidgetItem::takePending()
{
    return m_pending.release();
}
