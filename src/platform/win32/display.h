// Where the console text goes: the Windows console itself, or, when the
// process has none, standard error as plain text.
#pragma once

#include "platform/console.h"
#include <cstddef>
#include <string_view>

#include "common/core/console_format.h"
#include "common/core/screen_facts.h"
#include "common/visible_text.h"

namespace platform::win32 {

class Display : public ConsoleSink {
public:
    virtual ~Display() = default;

    int columns(const char* text, std::size_t size) override
    {
        return display_width(std::string_view(text, size));
    }

    // What gettextinfo tells: the size, the cursor and the attributes.
    virtual ScreenFacts facts() const = 0;
    virtual int attribute() const = 0;
    virtual void set_attribute(int attr) = 0;
    // Writes out what the pieces of one cprintf call made.
    virtual void end() = 0;

    virtual void note_stdout_line_break() = 0;
    virtual void before_diagnostic() = 0;
    virtual void after_diagnostic(int columns) = 0;
    // Puts the target back as it was found.
    virtual void finish() = 0;
};

}  // namespace platform::win32
