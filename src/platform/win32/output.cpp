// Standard output on Windows: the standard output handle, held in a
// buffer unless it is a character device (the console, NUL).
#include "platform/output.h"

#include <cstdarg>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/failure.h"
#include "common/format_text.h"
#include "common/stdout_buffer.h"
#include "win32/drive_config.h"
#include "win32/streams.h"
#include "win32/terminal.h"

namespace platform {
namespace win32 {
namespace {

HANDLE out_handle = nullptr;
std::optional<StdoutBuffer> out;

StdoutBuffer& get()
{
    // Built at the first use, so a refused drive setting ends the program before any text is
    // taken.
    if (!out) {
        refuse_drive_settings();
        out_handle = std_handle(STD_OUTPUT_HANDLE);
        // With no handle the output counts as unbuffered, and write_all then drops the text.
        bool buffered = out_handle != nullptr && ::GetFileType(out_handle) != FILE_TYPE_CHAR;
        out.emplace(buffered, [](const char* data, std::size_t size) -> const char* {
            write_all(out_handle, data, size);
            return nullptr;
        });
    }
    return *out;
}

}  // namespace

void reset_stdout()
{
    // The next get() looks the handle up again.
    out.reset();
    out_handle = nullptr;
}

void flush_stdout()
{
    // No buffer means nothing was printed yet, and none is made just to flush it.
    if (out)
        out->flush();
}

}  // namespace win32

using namespace win32;

int printf(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string text = format_text(fmt, ap);
    va_end(ap);
    int breaks = get().put_text(text);
    while (breaks-- > 0)
        console_note_stdout_line_break();
    return static_cast<int>(text.size());
}

void exit(int status)
{
    flush_stdout();
    console_finish();
    // The status is raised to least_status() when lower: if that is 1, exit(0) ends with 1 and
    // exit(2) with 2.
    std::exit(status > least_status() ? status : least_status());
}

}  // namespace platform
