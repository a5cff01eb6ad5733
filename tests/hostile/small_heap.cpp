// Preloaded into the program: every allocation larger than
// SMALL_HEAP_MAX_BLOCK bytes fails, as it does when memory runs out, and
// the rest are the C library's own. (free, and the aligned allocations,
// are left to the C library, whose allocator this is.)
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* ptr, std::size_t size);
}

namespace {

std::size_t max_block()
{
    static std::size_t max = 0;  // 0: not yet read
    if (max == 0) {
        const char* text = std::getenv("SMALL_HEAP_MAX_BLOCK");
        max = text != nullptr ? std::strtoull(text, nullptr, 10) : static_cast<std::size_t>(-1);
        if (max == 0)
            max = static_cast<std::size_t>(-1);
    }
    return max;
}

void* refused()
{
    errno = ENOMEM;
    return nullptr;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size)
{
    return size > max_block() ? refused() : __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    if (size != 0 && count > max_block() / size)
        return refused();
    return __libc_calloc(count, size);
}

void* realloc(void* ptr, std::size_t size)
{
    return size > max_block() ? refused() : __libc_realloc(ptr, size);
}

}
