// Where the console's text goes on Windows: the Windows console itself
// (console_window.h), or, when the process has none, standard error as
// plain text (plain_display.h). Each carries out the core's moves as
// host_screen.h describes them; win32/screen.cpp chooses one.
#pragma once

#include <cstddef>

#include "host_screen.h"

namespace platform::win32 {

class Display {
public:
    Display() = default;
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    virtual host::ScreenShape shape() const = 0;
    virtual int start_attribute() const = 0;
    virtual bool stdout_on_screen() const = 0;
    virtual bool stderr_on_screen() const = 0;

    virtual void show_text(const char* text, std::size_t size, int attribute) = 0;
    virtual void next_row(bool wrapped) = 0;
    virtual void move_in_row(int column) = 0;
    virtual const char* end_call() = 0;
    virtual const char* hand_on() = 0;
    virtual void restore() = 0;
    virtual const char* target() const = 0;

protected:
    ~Display() = default;
};

}  // namespace platform::win32
