// The one owner of the screen: the cursor, by the PC's rules
// (core/cursor.h), the current attribute, and the order in which console
// text, standard output and standard error reach the screen. The console
// (core/console.cpp), standard output (core/output.cpp) and diagnostics
// (core/diag.cpp) go through it; the host only shows cells and moves the
// cursor (host_screen.h).
//
// The screen's cursor is the host's too: DOS moves it when it writes
// standard output or standard error there. So it is looked at as each
// console call begins and put back as the call ends.
// Freestanding (see core/console_format.h).
#pragma once

#include "common/core/console_format.h"
#include "platform/console.h"

namespace platform::screen {

// The attribute in force now, and the one at start.
int attribute();
void set_attribute(int attr);
int start_attribute();

// What gettextinfo tells.
void describe(text_info& info);

// One console call: the cursor is taken from the screen, the pieces go
// through the sink, and the cursor is put back.
class Call final : public ConsoleSink {
public:
    Call();
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    void literal(const char* text, size_t size) override;
    void data(const char* text, size_t size) override;
    void pad(int columns) override;
    int columns(const char*, size_t size) override { return static_cast<int>(size); }
};

// Standard error is about to get a line: when it shows on the screen,
// the line starts on a row of its own.
void before_diagnostic();

}  // namespace platform::screen
