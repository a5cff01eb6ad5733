// The table of open searches that a search record names. The record
// holds only a tag, its slot's index and the slot's generation, so a
// search holds nothing of the host's while nested searches run, and a
// stale or foreign record is never taken for a live search. Also how a
// record gets the entry found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/search.h"

namespace platform {

// `Search` is the host's state of one search; slots are reused, so it
// keeps what it held until the host clears it.
template <class Search>
class SearchSlots {
public:
    // `tag`: four bytes that mark this host's records.
    explicit SearchSlots(const char (&tag)[5]) { std::memcpy(tag_, tag, sizeof tag_); }

    // A free slot's search (a new one when none is free), not yet open.
    Search& take()
    {
        if (free_.empty()) {
            // Room for every slot to be freed, so that release() never
            // needs memory.
            free_.reserve(slots_.size() + 1);
            return slots_.emplace_back();
        }
        Slot& s = slots_[free_.back()];
        free_.pop_back();
        return s;
    }

    // Opens the search taken under a generation of its own.
    void open(Search& search)
    {
        Slot& s = slot(search);
        ++s.generation;
        s.live = true;
    }

    // Names the open search in `blk`.
    void name_in(const Search& search, ffblk* blk) const
    {
        const Slot& s = static_cast<const Slot&>(search);
        Ref ref;
        std::memcpy(ref.tag, tag_, sizeof tag_);
        ref.index = static_cast<std::uint32_t>(&s - slots_.data());
        ref.generation = s.generation;
        std::memcpy(blk->ff_reserved, &ref, sizeof ref);
    }

    // The open search that `blk` names, or nullptr.
    Search* named_by(const ffblk* blk)
    {
        Ref ref;
        std::memcpy(&ref, blk->ff_reserved, sizeof ref);
        if (std::memcmp(ref.tag, tag_, sizeof tag_) != 0 || ref.index >= slots_.size())
            return nullptr;
        Slot& s = slots_[ref.index];
        return s.live && s.generation == ref.generation ? &s : nullptr;
    }

    // Frees the slot of a search taken or opened; what the search holds
    // is the host's to clear.
    void release(Search& search)
    {
        Slot& s = slot(search);
        s.live = false;
        free_.push_back(static_cast<std::uint32_t>(&s - slots_.data()));
    }

    // The searches taken and not yet released.
    std::size_t in_use() const { return slots_.size() - free_.size(); }

private:
    struct Slot : Search {
        std::uint32_t generation = 0;
        bool live = false;
    };
    struct Ref {
        char tag[4];
        std::uint32_t index;
        std::uint32_t generation;
    };
    static_assert(sizeof(Ref) <= sizeof(ffblk::ff_reserved));

    static Slot& slot(Search& search) { return static_cast<Slot&>(search); }

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    char tag_[4];
};

// Puts an entry found in `blk`; `name` must fit in ff_name with the
// terminator that follows its `length` bytes.
inline void fill_entry(ffblk* blk, int attrib, unsigned short time, unsigned short date,
                       long size, const char* name, std::size_t length)
{
    blk->ff_attrib = static_cast<char>(attrib);
    blk->ff_ftime = time;
    blk->ff_fdate = date;
    blk->ff_fsize = size;
    std::memcpy(blk->ff_name, name, length + 1);
}

}  // namespace platform
