// The console: text written at the cursor in the current attribute, by
// the owner of the screen (core/screen.h).
#include "platform/console.h"

#include <stdarg.h>

#include "common/core/console_format.h"
#include "common/core/screen.h"
#include "common/core/screen_facts.h"

namespace platform {

void gettextinfo(text_info* info)
{
    screen::describe(*info);
}

void textcolor(int colour)
{
    screen::set_attribute(with_colour(screen::attribute(), colour));
}

void textattr(int attr)
{
    screen::set_attribute(attr);
}

int cprintf(const char* fmt, ...)
{
    screen::Call call;
    va_list ap;
    va_start(ap, fmt);
    int n = format_console(call, fmt, ap);
    va_end(ap);
    call.end();
    return n;
}

}  // namespace platform
