#include "core/HeapTuning.h"

#include <malloc.h>

void keepLargeBuffersOutOfHeap()
{
    // The trim bound stays where the allocator would take it for 8 MiB blocks, so the file
    // stream's socket buffers of a few MiB are still reused rather than handed back each time.
    mallopt(M_MMAP_THRESHOLD, 8 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
}
