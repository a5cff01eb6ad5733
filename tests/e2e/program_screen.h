// What the program writes, as steps on a ScreenModel: the tests build the
// screen they expect from these and the console's rules.
#pragma once

#include <string>
#include <string_view>

#include "screen_model.h"
#include "tmux_pane.h"
#include "zunt_text.h"

namespace e2e {

// The attribution under the banner, as the program shows it on a drive
// without matches; the tests do not restate its words.
inline std::string attribution()
{
    static const std::string text = [] {
        TempDrive empty;
        return run_zunt(empty).row(3);
    }();
    return text;
}

// The banner and the attribution. `stdout_on_screen`: whether standard
// output's CR LFs reach the screen.
inline void write_banner(ScreenModel& m, bool stdout_on_screen)
{
    m.text("\n");
    m.text(title, light_magenta);
    m.text(separator, white);
    m.text(what, light_green);
    if (stdout_on_screen)
        m.crlf();
    m.text(attribution(), yellow);
    if (stdout_on_screen) {
        m.crlf();
        m.crlf();
    }
}

// One report line, in the terminal's own colours.
inline void write_report_line(ScreenModel& m, std::string_view line, bool stdout_on_screen)
{
    m.text(line);
    if (stdout_on_screen)
        m.crlf();
}

// The program's last words: the summary when nothing matched, then a
// line feed.
inline void write_closing(ScreenModel& m, bool matched)
{
    if (!matched) {
        m.text("\n", light_cyan);
        m.text(nothing_deleted, light_cyan);
    }
    m.text("\n");
}

}  // namespace e2e
