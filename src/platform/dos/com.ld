/* A .COM image: loaded at offset 100h of its segment, entered at its
   first byte. Code, data and the zeroed data follow one another; the
   stack takes the rest of the 64 KB segment, from its top down. */
ENTRY(zunt_start)
SECTIONS
{
    . = 0x100;
    .text : { KEEP(*(.start)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        __bss_end = .;
    }
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
/* Room for the deepest sweep's stack (about 6 KB) and to spare. */
ASSERT(__bss_end <= 0x10000 - 0x4000, "the program leaves too little of its segment for the stack")
