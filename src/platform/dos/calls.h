// The DOS services (INT 21h) and the BIOS video services (INT 10h), as
// the rest of this host calls them.
//
// The program is a .COM: code, data and stack share one segment, so an
// offset in it is a near pointer and DS:DX or DS:SI needs only the
// offset. The compiler's code is 32-bit code run in real mode; the
// services see the low 16 bits of each register.
#pragma once

#include <stdint.h>

namespace platform::dos {

struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
};

// Calls INT 21h with `r` and leaves the results in it. Returns whether
// the carry flag was set: the service failed and AX holds its error code.
inline bool int21(Regs& r)
{
    uint8_t carry;
    asm volatile("int $0x21\n\tsetc %6"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di),
                   "=qm"(carry)
                 :
                 : "cc", "memory");
    return carry != 0;
}

inline void int10(Regs& r)
{
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di)
                 :
                 : "cc", "memory");
}

// The near address of `p` in the program's segment.
inline uint16_t near(const void* p)
{
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// Memory outside the program's segment: the BIOS data area and the text
// memory, reached through FS.
inline uint8_t peek8(uint16_t seg, uint16_t off)
{
    uint8_t v;
    asm volatile("movw %1, %%fs\n\tmovb %%fs:(%2), %0" : "=q"(v) : "r"(seg), "r"(uint32_t{off}) : "memory");
    return v;
}

inline uint16_t peek16(uint16_t seg, uint16_t off)
{
    uint16_t v;
    asm volatile("movw %1, %%fs\n\tmovw %%fs:(%2), %0" : "=r"(v) : "r"(seg), "r"(uint32_t{off}) : "memory");
    return v;
}

inline void poke16(uint16_t seg, uint16_t off, uint16_t v)
{
    asm volatile("movw %0, %%fs\n\tmovw %2, %%fs:(%1)" : : "r"(seg), "r"(uint32_t{off}), "r"(v) : "memory");
}

}  // namespace platform::dos
