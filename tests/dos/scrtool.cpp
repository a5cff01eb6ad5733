// The DOS tests' screen tool, run in the emulator beside the program.
//
//   SCRTOOL PAINT AA     fills the screen with blanks in attribute AA
//                        (two hex digits) and puts the cursor home
//   SCRTOOL DUMP FILE    writes the screen to FILE: each row's cells
//                        (character, attribute), rows times columns,
//                        then the cursor's row and column (a byte each)
//   SCRTOOL SHUT PROG    runs the program PROG with standard output
//                        (handle 1) closed, and ends with its exit status
//   SCRTOOL SMALL PROG   runs PROG in 40 KB of memory, the same way
//   SCRTOOL OFF N        writes the byte N (decimal) to port F4h, where
//                        qemu's isa-debug-exit device powers the machine
//                        off with exit status 2N+1; elsewhere it returns 6
#include "dos/calls.h"

using namespace platform::dos;

namespace {

constexpr uint16_t bios_data = 0x40;

struct Screen {
    uint16_t segment, start;
    uint8_t page;
    int columns, rows;
};

Screen look()
{
    Screen s;
    s.segment = peek8(bios_data, 0x49) == 7 ? 0xB000 : 0xB800;
    s.start = peek16(bios_data, 0x4E);
    s.page = peek8(bios_data, 0x62);
    s.columns = peek16(bios_data, 0x4A);
    int last_row = peek8(bios_data, 0x84);
    s.rows = last_row >= 24 && last_row < 255 ? last_row + 1 : 25;
    return s;
}

int hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int paint(const char* arg)
{
    int hi = hex(arg[0]), lo = hi < 0 ? -1 : hex(arg[1]);
    if (lo < 0)
        return 2;
    Screen s = look();
    uint16_t cell = static_cast<uint16_t>((hi * 16 + lo) << 8 | ' ');
    for (int i = 0; i < s.rows * s.columns; ++i)
        poke16(s.segment, static_cast<uint16_t>(s.start + i * 2), cell);
    Regs r;
    r.ax = 0x0200;
    r.bx = static_cast<uint16_t>(s.page << 8);
    r.dx = 0;
    int10(r);
    return 0;
}

int dump(const char* name)
{
    Screen s = look();
    Regs r;
    r.ax = 0x0300;
    r.bx = static_cast<uint16_t>(s.page << 8);
    int10(r);
    uint16_t cursor = r.dx;

    r = Regs{};
    r.ax = 0x3C00;  // create
    r.dx = near(name);
    if (int21(r))
        return 3;
    uint16_t handle = r.ax;
    char row[2 * 256];
    bool ok = true;
    for (int y = 0; y < s.rows && ok; ++y) {
        for (int i = 0; i < s.columns * 2; i += 2) {
            uint16_t cell = peek16(s.segment, static_cast<uint16_t>(s.start + (y * s.columns) * 2 + i));
            row[i] = static_cast<char>(cell & 0xFF);
            row[i + 1] = static_cast<char>(cell >> 8);
        }
        r = Regs{};
        r.ax = 0x4000;
        r.bx = handle;
        r.cx = static_cast<uint16_t>(s.columns * 2);
        r.dx = near(row);
        ok = !int21(r) && r.ax == r.cx;
    }
    row[0] = static_cast<char>(cursor >> 8);
    row[1] = static_cast<char>(cursor & 0xFF);
    r = Regs{};
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = 2;
    r.dx = near(row);
    ok = ok && !int21(r) && r.ax == 2;
    r = Regs{};
    r.ax = 0x3E00;
    r.bx = handle;
    int21(r);
    return ok ? 0 : 3;
}

// The segment the program runs in (a .COM's CS, DS, ES and SS).
uint16_t own_segment()
{
    uint16_t seg;
    asm volatile("movw %%ds, %0" : "=r"(seg));
    return seg;
}

// Runs `program` with standard output closed, or in a block of 40 KB.
int run_child(const char* program, bool close_stdout)
{
    // DOS gave a .COM all of memory: keep 64 KB, so the child has room.
    Regs r;
    r.ax = 0x4A00;
    r.bx = 0x1000;  // paragraphs
    if (int21(r))
        return 4;
    if (close_stdout) {
        r = Regs{};
        r.ax = 0x3E00;
        r.bx = 1;
        int21(r);
    } else {
        // Take all the memory there is but 40 KB: DOS loads the child
        // in what is left.
        r = Regs{};
        r.ax = 0x4800;
        r.bx = 0xFFFF;
        int21(r);  // fails, and tells the largest block
        uint16_t largest = r.bx;
        r = Regs{};
        r.ax = 0x4800;
        r.bx = static_cast<uint16_t>(largest - 0x0A00);
        if (largest <= 0x0A00 || int21(r))
            return 4;
    }

    static const char tail[2] = {0, '\r'};
    static const char fcb[16] = {};
    uint16_t seg = own_segment();
    struct [[gnu::packed]] {
        uint16_t environment;  // 0: a copy of ours
        uint16_t tail_offset, tail_segment;
        uint16_t fcb1_offset, fcb1_segment;
        uint16_t fcb2_offset, fcb2_segment;
    } block = {0, near(tail), seg, near(fcb), seg, near(fcb), seg};
    r = Regs{};
    r.ax = 0x4B00;  // ES:BX the block, DS:DX the program; ES is DS here
    r.bx = near(&block);
    r.dx = near(program);
    if (int21(r))
        return 5;
    r = Regs{};
    r.ax = 0x4D00;  // the child's exit status
    int21(r);
    return r.ax & 0xFF;
}

int power_off(const char* arg)
{
    int n = 0;
    for (; *arg >= '0' && *arg <= '9'; ++arg)
        n = n * 10 + (*arg - '0');
    if (*arg != '\0' || n > 255)
        return 2;
    uint8_t byte = static_cast<uint8_t>(n);
    asm volatile("outb %0, $0xf4" : : "a"(byte));
    return 6;  // no such device: the machine runs on
}

bool starts_with(const char* s, const char* word)
{
    while (*word != '\0')
        if (*s++ != *word++)
            return false;
    return *s == ' ';
}

}  // namespace

int main()
{
    // The command tail, in the program segment prefix: a length byte at
    // 80h, the text after it, ended by a carriage return.
    char tail[128];
    const volatile char* psp_tail = reinterpret_cast<const volatile char*>(0x80);
    int n = static_cast<unsigned char>(psp_tail[0]);
    int at = 0;
    for (int i = 1; i <= n && at < 127; ++i)
        tail[at++] = psp_tail[i];
    tail[at] = '\0';
    const char* p = tail;
    while (*p == ' ')
        ++p;
    // The file name ends at a blank or at the end.
    char arg[80];
    auto word_after = [&](const char* q) {
        while (*q != ' ' && *q != '\0')
            ++q;
        while (*q == ' ')
            ++q;
        int k = 0;
        while (*q != ' ' && *q != '\0' && k < 79)
            arg[k++] = *q++;
        arg[k] = '\0';
    };
    if (starts_with(p, "PAINT") || starts_with(p, "paint")) {
        word_after(p);
        return paint(arg);
    }
    if (starts_with(p, "DUMP") || starts_with(p, "dump")) {
        word_after(p);
        return dump(arg);
    }
    if (starts_with(p, "SHUT") || starts_with(p, "shut")) {
        word_after(p);
        return run_child(arg, true);
    }
    if (starts_with(p, "SMALL") || starts_with(p, "small")) {
        word_after(p);
        return run_child(arg, false);
    }
    if (starts_with(p, "OFF") || starts_with(p, "off")) {
        word_after(p);
        return power_off(arg);
    }
    return 2;
}
