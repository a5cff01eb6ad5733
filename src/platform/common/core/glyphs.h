// Text as the host's screen shows it (host_screen.h), a piece at a
// time: a run of bytes that are each a cell showing itself, or one glyph.
// Freestanding (see core/console_format.h).
#pragma once

#include <stddef.h>

#include "host_screen.h"

namespace platform {

// The piece that starts `text` (`size` > 0): a run of at most `limit`
// (> 0) plain bytes, or else the glyph there.
inline host::Glyph next_piece(const char* text, size_t size, size_t limit)
{
    size_t run = size < limit ? size : limit;
    if constexpr (!host::bytes_are_cells) {
        run = host::plain_run(text, run);
        if (run == 0)
            return host::glyph_at(text, size);
    }
    return {text, run, static_cast<int>(run), run};
}

}  // namespace platform
