// A full buffer is written out at once, before the rest of the bytes
// are taken in. Once a write has failed, bytes are taken and dropped.
// Unbuffered text is gathered in the same buffer, so that a call's text
// goes out in one write.
#include "common/core/stdout_buffer.h"

namespace platform {

void StdoutBuffer::put(const char* data, size_t size)
{
    if (failure_ != nullptr)
        return;
    if (!buffered_) {
        flush();
        write(data, size);
        return;
    }
    for (size_t i = 0; i < size; ++i)
        take(data[i]);
}

int StdoutBuffer::put_text(const char* text, size_t size)
{
    int breaks = 0;
    for (size_t i = 0; i < size; ++i) {
        if (text[i] == '\n') {
            take('\r');
            ++breaks;
        }
        take(text[i]);
    }
    if (!buffered_)
        flush();
    return breaks;
}

void StdoutBuffer::take(char c)
{
    if (failure_ != nullptr)
        return;
    buffer_[used_++] = c;
    if (used_ == capacity)
        flush();
}

void StdoutBuffer::flush()
{
    if (used_ > 0) {
        write(buffer_, used_);
        used_ = 0;
    }
}

void StdoutBuffer::write(const char* data, size_t size)
{
    if (failure_ == nullptr)
        failure_ = write_(data, size);
}

const char* StdoutBuffer::take_failure()
{
    if (failure_ == nullptr || failure_taken_)
        return nullptr;
    failure_taken_ = true;
    return failure_;
}

}  // namespace platform
