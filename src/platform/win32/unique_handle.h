// Owned Win32 handles, closed when they go out of scope: kernel handles
// (CloseHandle) and directory search handles (FindClose), which Win32
// keeps apart.
#pragma once

#include <utility>
#include <windows.h>

namespace platform::win32 {

template <typename Traits>
class Unique {
public:
    Unique() = default;
    explicit Unique(HANDLE h) : h_(h) {}
    Unique(Unique&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
    Unique& operator=(Unique&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.h_, INVALID_HANDLE_VALUE));
        return *this;
    }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    ~Unique() { reset(); }

    HANDLE get() const { return h_; }
    // Win32 calls give failure as INVALID_HANDLE_VALUE or as null,
    // depending on the call.
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    explicit operator bool() const { return valid(); }
    void reset(HANDLE h = INVALID_HANDLE_VALUE)
    {
        if (valid())
            Traits::close(h_);
        h_ = h;
    }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

struct KernelHandleTraits {
    static void close(HANDLE h) { ::CloseHandle(h); }
};

struct FindHandleTraits {
    static void close(HANDLE h) { ::FindClose(h); }
};

using UniqueHandle = Unique<KernelHandleTraits>;
using UniqueFind = Unique<FindHandleTraits>;

}  // namespace platform::win32
