/*
 * Takes buffers of 4 MB and more from mmap, smaller ones (or all, should mmap fail) from new[],
 * and records in the deleter which way to free them.
 */
#include "core/BigBuffer.h"

#include <algorithm>
#include <sys/mman.h>

void TBigBufferRelease::operator()(char* p) const {
    if (Mapped)
        ::munmap(p, Mapped);
    else
        delete[] p;
}

TBigBuffer NewBigBuffer(size_t size) {
    constexpr size_t Huge = size_t{2} << 20;
    if (size >= 2 * Huge) {
        // Rounded up to whole 2 MB pages: 5 MB maps 6 MB.
        const size_t length = (size + Huge - 1) / Huge * Huge;
        void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
#ifdef MADV_HUGEPAGE
            ::madvise(p, length, MADV_HUGEPAGE);
#endif
            return TBigBuffer(static_cast<char*>(p), TBigBufferRelease{length});
        }
    }
    return TBigBuffer(new char[std::max<size_t>(size, 1)], TBigBufferRelease{0});
}
