// Where the program starts: DOS loads a .COM at offset 100h of a segment
// that holds everything (the program segment prefix below it), with
// CS, DS, ES and SS all that segment and SP near its top. The code is
// 32-bit code run in real mode, so the upper halves of the registers it
// uses for addresses must be zero. DOS gives a .COM the whole segment
// only when it has 64 KB to give; with less the program says so and
// ends, having removed nothing. The uninitialised data is cleared, since
// DOS loads only the image itself.
#include "dos/calls.h"
#include "platform/output.h"

int main();

extern "C" char __bss_start[], __bss_end[];

using namespace platform::dos;

extern "C" [[noreturn]] void zunt_start_c()
{
    uint16_t segment;
    asm volatile("movw %%ds, %0" : "=r"(segment));
    // The segment just past the memory DOS gave, from the program
    // segment prefix.
    uint16_t top = peek16(segment, 2);
    if (static_cast<uint16_t>(top - segment) < 0x1000) {
        static const char message[] = "zunt: not enough memory\r\n";
        Regs r;
        r.ax = 0x4000;
        r.bx = 2;
        r.cx = sizeof message - 1;
        r.dx = near(message);
        int21(r);
        r = Regs{};
        r.ax = 0x4C02;
        int21(r);
    }
    for (char* p = __bss_start; p != __bss_end; ++p)
        *p = 0;
    platform::exit(main());
}

// Kept first in the image by the linker script.
asm(R"(
    .section .start, "ax", @progbits
    .code16
    .globl zunt_start
zunt_start:
    cld
    movzwl %sp, %esp
    xorl %ebp, %ebp
    calll zunt_start_c
)");

// A pure virtual function called through a bad object; never reached.
extern "C" void __cxa_pure_virtual()
{
    platform::exit(255);
}
