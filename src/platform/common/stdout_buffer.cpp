// A full buffer is written out at once, before the rest of the bytes
// are taken in. Once a write has failed, bytes are taken and dropped.
#include "common/stdout_buffer.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace platform {

void StdoutBuffer::put(const char* data, std::size_t size)
{
    if (failure_ != nullptr)
        return;
    if (!buffered_) {
        write(data, size);
        return;
    }
    while (size > 0) {
        std::size_t n = std::min(size, capacity - used_);
        std::memcpy(buffer_ + used_, data, n);
        used_ += n;
        data += n;
        size -= n;
        if (used_ == capacity)
            flush();
    }
}

int StdoutBuffer::put_text(std::string_view text)
{
    std::string crlf;
    crlf.reserve(text.size() + 8);
    int breaks = 0;
    for (char c : text) {
        if (c == '\n') {
            crlf += '\r';
            ++breaks;
        }
        crlf += c;
    }
    put(crlf.data(), crlf.size());
    return breaks;
}

void StdoutBuffer::flush()
{
    if (used_ > 0) {
        write(buffer_, used_);
        used_ = 0;
    }
}

void StdoutBuffer::write(const char* data, std::size_t size)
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
