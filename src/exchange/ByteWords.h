// Eight bytes at a time in a 64-bit word, for the scans of big texts where SSE2 is missing or
// a test of a whole word is enough.
#pragma once

#include <cstdint>

// Eight copies of a byte.
constexpr uint64_t Bytes(char c) {
    return 0x0101010101010101ULL * static_cast<unsigned char>(c);
}

// The high bit of each byte of w that is zero (or of some bytes after one: enough to tell
// whether there is any).
constexpr uint64_t ZeroBytes(uint64_t w) {
    return (w - 0x0101010101010101ULL) & ~w & 0x8080808080808080ULL;
}

// Whether any byte of w is c.
constexpr bool HasByte(uint64_t w, char c) {
    return ZeroBytes(w ^ Bytes(c)) != 0;
}
