// Standard output as the program's runtime provides it: unbuffered on a
// character device, otherwise held in a buffer of 512 bytes that is
// written out when full and when flushed (at exit). printf's text goes
// through it with each line feed as CR LF.
//
// A write that fails breaks the stream for good: nothing more is written
// to it, and the reason is handed out once, for the host to report.
// Freestanding (see core/console_format.h).
#pragma once

#include <stddef.h>

namespace platform {

class StdoutBuffer {
public:
    // Writes all of `data` to the host's standard output. Returns
    // nullptr, or a few words on why the bytes could not be written.
    using Write = const char* (*)(const char* data, size_t size);
    static constexpr size_t capacity = 512;

    constexpr StdoutBuffer(bool buffered, Write write) : write_(write), buffered_(buffered) {}

    void put(const char* data, size_t size);
    // Puts `text` with each line feed as CR LF; returns how many there
    // were. Unbuffered, the text goes out in one write (a piece of 512
    // bytes at a time).
    int put_text(const char* text, size_t size);
    void flush();

    // Why the stream broke, the first time it is asked after it did;
    // nullptr otherwise.
    const char* take_failure();

private:
    void take(char c);
    void write(const char* data, size_t size);

    Write write_;
    bool buffered_;
    const char* failure_ = nullptr;
    bool failure_taken_ = false;
    size_t used_ = 0;
    char buffer_[capacity] = {};
};

}  // namespace platform
