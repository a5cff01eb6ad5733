#include "win32/plain_display.h"

#include "common/stdout.h"
#include "platform/output.h"
#include "win32/streams.h"

namespace platform::win32 {

PlainDisplay::PlainDisplay()
    : err_(std_handle(STD_ERROR_HANDLE)),
      stdout_same_(same_target(std_handle(STD_OUTPUT_HANDLE), err_)),
      screen_(80, 25, start_attribute_, false, true)
{
}

// Mode 3: 80-column colour text.
ScreenFacts PlainDisplay::facts() const
{
    return {screen_.width(), screen_.height(), screen_.row(), screen_.column(),
            screen_.attribute(), start_attribute_, 3};
}

void PlainDisplay::end()
{
    if (out_.empty())
        return;
    if (stdout_same_)
        flush_stdout();
    send(out_);
    out_.clear();
}

void PlainDisplay::send(const std::string& text)
{
    if (failed_)
        return;
    if (write_all(err_, text.data(), text.size()) != 0) {
        // The report has no channel left, and nothing may be removed
        // without its line.
        failed_ = true;
        platform::exit(1);
    }
}

void PlainDisplay::note_stdout_line_break()
{
    if (stdout_same_)
        screen_.note_line_break();
}

void PlainDisplay::before_diagnostic()
{
    std::string row_end;
    screen_.end_partial_row(row_end);
    send(row_end);
}

void PlainDisplay::after_diagnostic(int columns)
{
    screen_.note_line(columns);
}

}  // namespace platform::win32
