/*
 * Gathers display text in a fixed buffer that goes to standard error when it fills or a call ends.
 */
#include "win32/plain_display.h"

#include <algorithm>
#include <cstring>

#include "win32/errors.h"
#include "win32/streams.h"

namespace platform::win32 {

PlainDisplay::PlainDisplay()
    : err_(std_handle(STD_ERROR_HANDLE)), stdout_same_(same_target(std_handle(STD_OUTPUT_HANDLE), err_))
{
}

void PlainDisplay::move_in_row(int column)
{
    if (column == 0) {
        append("\r", 1);
        return;
    }
    static const char blanks[] = "                ";
    // Column 20 takes 16 blanks, then 4.
    for (; column > 0; column -= 16)
        append(blanks, static_cast<std::size_t>(std::min(column, 16)));
}

void PlainDisplay::append(const char* bytes, std::size_t size)
{
    while (size > 0) {
        // write_out() empties the buffer even after a failure, so this loop goes on.
        if (used_ == sizeof held_)
            write_out();
        std::size_t piece = std::min(size, sizeof held_ - used_);
        std::memcpy(held_ + used_, bytes, piece);
        used_ += piece;
        bytes += piece;
        size -= piece;
    }
}

const char* PlainDisplay::write_out()
{
    // The first error is kept: later text is dropped, and each later call returns that same
    // reason.
    if (error_ == 0)
        error_ = write_all(err_, held_, used_);
    used_ = 0;
    return error_ == 0 ? nullptr : describe_win32(error_);
}

}  // namespace platform::win32
