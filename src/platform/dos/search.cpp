// Directory searches with DOS's own find first / find next. DOS keeps a
// search's state in the first 21 bytes of the disk transfer area; each
// call here lends DOS a transfer area of its own, filled from the
// record and copied back into it, so a search lives in its record and
// nested searches never disturb it.
//
// A search returns no volume label: with the label bit in the mask DOS
// returns the label among the files when its name matches, but a label
// is no file, and nothing can remove it.
#include "platform/search.h"

#include <cstring>

#include "common/core/failure.h"
#include "dos/calls.h"
#include "dos/errors.h"

namespace platform {

using namespace dos;

namespace {

// The transfer area as DOS fills it.
struct [[gnu::packed]] TransferArea {
    char reserved[21];
    uint8_t attrib;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];
};
static_assert(sizeof(TransferArea) == 43);
static_assert(sizeof ffblk::ff_reserved == sizeof TransferArea::reserved);
static_assert(sizeof ffblk::ff_name >= sizeof TransferArea::name);

void lend(TransferArea& dta)
{
    Regs r;
    r.ax = 0x1A00;
    r.dx = near(&dta);
    int21(r);
}

constexpr uint8_t volume_label = 0x08;

// Takes the entry DOS put in `dta` (lent), or the next one that is no
// volume label.
int take(TransferArea& dta, ffblk* blk)
{
    while (dta.attrib & volume_label) {
        Regs r;
        r.ax = 0x4F00;
        if (int21(r))
            return fail_dos(r.ax);
    }
    memcpy(blk->ff_reserved, dta.reserved, sizeof dta.reserved);
    blk->ff_attrib = static_cast<char>(dta.attrib);
    blk->ff_ftime = dta.time;
    blk->ff_fdate = dta.date;
    blk->ff_fsize = static_cast<long>(dta.size);
    memcpy(blk->ff_name, dta.name, sizeof dta.name);
    blk->ff_name[sizeof dta.name - 1] = '\0';
    return 0;
}

}  // namespace

int findfirst(const char* pattern, ffblk* blk, int attrib)
{
    TransferArea dta;
    lend(dta);
    Regs r;
    r.ax = 0x4E00;
    r.cx = static_cast<uint16_t>(attrib);
    r.dx = near(pattern);
    if (int21(r))
        return fail_dos(r.ax);
    return take(dta, blk);
}

int findnext(ffblk* blk)
{
    TransferArea dta;
    memcpy(dta.reserved, blk->ff_reserved, sizeof dta.reserved);
    dta.attrib = static_cast<uint8_t>(blk->ff_attrib);
    dta.time = blk->ff_ftime;
    dta.date = blk->ff_fdate;
    dta.size = static_cast<uint32_t>(blk->ff_fsize);
    memcpy(dta.name, blk->ff_name, sizeof dta.name);
    lend(dta);
    Regs r;
    r.ax = 0x4F00;
    if (int21(r))
        return fail_dos(r.ax);
    return take(dta, blk);
}

}  // namespace platform
