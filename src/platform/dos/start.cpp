// Where the program starts: DOS loads a .COM at offset 100h of a segment
// that holds everything (the program segment prefix below it), with
// CS, DS, ES and SS all that segment and SP near its top. The code is
// 32-bit code run in real mode, so the upper halves of the registers it
// uses for addresses must be zero. The uninitialised data is cleared,
// since DOS loads only the image itself.
#include "platform/output.h"

int main();

extern "C" char __bss_start[], __bss_end[];

extern "C" [[noreturn]] void zunt_start_c()
{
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
