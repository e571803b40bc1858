#pragma once

// Large buffers (from 8 MiB) get their own mapping, given back whole when freed. Left to itself
// the allocator raises that bound to the largest block it has freed, so one 16 MiB message from
// the broker would make every later one of that size come from a thread's heap, whose top it
// then keeps for good. Called once at start, before any thread.
void keepLargeBuffersOutOfHeap();
