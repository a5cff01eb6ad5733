// Diagnostic lines on standard error, each written at once with a CR LF
// line break, after what the console and standard output hold; a
// console gets the line as UTF-16.
#include "common/diagnostic_line.h"

#include "win32/streams.h"
#include "win32/terminal.h"

namespace platform {

void write_diagnostic(DiagnosticLine line)
{
    line.text += "\r\n";
    win32::console_before_diagnostic();
    win32::flush_stdout();
    win32::write_text(win32::std_handle(STD_ERROR_HANDLE), line.text);
    win32::console_after_diagnostic(line.columns);
}

}  // namespace platform
