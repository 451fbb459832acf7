// Room for hundreds of megabytes that are filled at once (a file read for import, the texts of
// an export): not cleared first, and a big one mapped for it in huge pages where the system
// gives them on request: a fraction of the page faults to fill it and of the work to free it.
#pragma once

#include <cstddef>
#include <memory>

struct TBigBufferRelease {
    size_t Mapped = 0; // the length mapped, 0 for memory from new[]
    void operator()(char* p) const;
};
using TBigBuffer = std::unique_ptr<char, TBigBufferRelease>;

// At least one byte, so that the pointer is never null; throws std::bad_alloc.
TBigBuffer NewBigBuffer(size_t size);
