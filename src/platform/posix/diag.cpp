// Diagnostic lines on standard error, each written at once, after what
// the console and standard output hold.
#include "common/diagnostic_line.h"

#include <unistd.h>

#include "posix/terminal.h"

namespace platform {

void write_diagnostic(DiagnosticLine line)
{
    // A terminal gets CR LF, whatever its own line discipline adds.
    line.text += ::isatty(2) ? "\r\n" : "\n";
    posix::console_before_diagnostic();
    posix::flush_stdout();
    if (int err = posix::write_all(2, line.text.data(), line.text.size()))
        posix::diagnostic_write_failed(err);
    posix::console_after_diagnostic(line.columns);
}

}  // namespace platform
