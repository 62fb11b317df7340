// Reads a fuzz input front to back; past its end every read gives 0.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport {

struct Cursor {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // Low part first. Each read is a statement of its own: two reads in
    // one expression come in either order (GCC and clang differ), and a
    // replay must read what the fuzzer read.
    uint16_t Word()
    {
        const uint16_t low = Byte();
        return uint16_t(low | Byte() << 8);
    }
    uint32_t Long()
    {
        const uint32_t low = Word();
        return low | uint32_t(Word()) << 16;
    }
    // A length byte, then up to that many bytes (fewer at the end).
    std::string Bytes()
    {
        const size_t want = Byte();
        const size_t n = std::min(want, size - at);
        std::string s(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return s;
    }
};

}  // namespace fuzzsupport
