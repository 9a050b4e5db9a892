// The tests' own writer of binary files: fields appended one by one, little-endian, fixed width,
// so that fixtures do not share code with the readers under test.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

namespace testutil {

struct LeWriter {
    std::string b;
    void u8(uint32_t v) { b += char(v & 0xFF); }
    void u16(uint32_t v)
    {
        u8(v);
        u8(v >> 8);
    }
    void u32(uint32_t v)
    {
        u16(v);
        u16(v >> 16);
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f32(float f)
    {
        uint32_t u;
        memcpy(&u, &f, 4);
        u32(u);
    }
};

} // namespace testutil
