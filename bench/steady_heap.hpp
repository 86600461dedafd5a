#pragma once
// Benchmarks that make and drop whole game hosts keep the memory a dropped host gave back.
//
// glibc returns freed memory to the system when it ends at the top of the heap. Whether a
// dropped host's memory ends there depends on where the last long-lived block landed, which
// any change to the host's allocations moves; when it does, the next timed boot faults all
// of its pages in again and the figure jumps by half. Keeping freed memory makes every
// repetition start from the same heap, so the figures compare the work itself.

#include <cstdlib> // defines __GLIBC__ where glibc is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vorn::bench {

inline void keepFreedMemory() {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

} // namespace vorn::bench
