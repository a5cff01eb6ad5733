// What the tests that hold the program up with strace share: whether
// strace can, waiting for what the held program shows, and its report as
// one run of text.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "temp_drive.h"

namespace e2e {

// Whether strace can trace a program here.
inline bool strace_works()
{
    return !testing_support::strace_binary().empty();
}

// Waits, for at most 30 seconds, until `ready` holds.
template <typename Ready>
void wait_until(const char* what, Ready ready)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until)
            throw std::runtime_error(std::string("timed out waiting until ") + what);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The report as one run of text: standard error's rows joined again.
inline std::string report_of(const std::string& err)
{
    std::string run;
    for (char c : err)
        if (c != '\n')
            run += c;
    return run;
}

}  // namespace e2e
