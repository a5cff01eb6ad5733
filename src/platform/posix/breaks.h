// Breaks: SIGINT, SIGTERM and SIGHUP stop the sweep at its next safe
// point, where no report line is half written, instead of wherever it
// stands: the line of a file just removed is written, nothing more is
// removed, and the program ends as the signal asked once what it holds
// is written out and the terminal has its own colours back.
#pragma once

namespace platform::posix {

// Catches the three break signals, except one ignored from the start
// (as under nohup), and ignores SIGPIPE, so that an output whose reader
// has gone shows up as a write that fails.
void catch_breaks();

// The break signal received, or 0.
int break_received();

// Ends the process by `sig` with its default action.
[[noreturn]] void raise_again(int sig);

}  // namespace platform::posix
