// Standard output as the program's runtime provides it: unbuffered on a
// character device, otherwise held in a buffer of 512 bytes that is
// written out when full and when flushed (at exit). printf's text goes
// through it with each line feed as CR LF.
//
// A write that fails breaks the stream for good: nothing more is written
// to it, and the reason is handed out once, for the host to report.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

class StdoutBuffer {
public:
    // Writes all of `data` to the host's standard output. Returns
    // nullptr, or a few words on why the bytes could not be written.
    using Write = const char* (*)(const char* data, std::size_t size);
    static constexpr std::size_t capacity = 512;

    StdoutBuffer(bool buffered, Write write) : write_(write), buffered_(buffered) {}

    void put(const char* data, std::size_t size);
    // Puts `text` with each line feed as CR LF; returns how many there
    // were.
    int put_text(std::string_view text);
    void flush();

    // Why the stream broke, the first time it is asked after it did;
    // nullptr otherwise.
    const char* take_failure();

private:
    void write(const char* data, std::size_t size);

    Write write_;
    bool buffered_;
    const char* failure_ = nullptr;
    bool failure_taken_ = false;
    std::size_t used_ = 0;
    char buffer_[capacity];
};

}  // namespace platform
