// The string functions of <cstring>, and memcpy and memset, which the
// compiler also calls for copies and zeroed arrays of its own. Written
// so that the compiler does not turn their loops back into calls to
// themselves.
#include <cstring>

extern "C" {

size_t strlen(const char* s)
{
    size_t n = 0;
    while (s[n] != '\0')
        ++n;
    return n;
}

int strcmp(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

char* strcat(char* to, const char* from)
{
    char* end = to + strlen(to);
    while ((*end++ = *from++) != '\0') {
    }
    return to;
}

// Copies at most `n` characters and fills the rest of the `n` with
// terminators; a source of `n` or more characters leaves `to`
// unterminated.
char* strncpy(char* to, const char* from, size_t n)
{
    size_t i = 0;
    for (; i < n && from[i] != '\0'; ++i)
        to[i] = from[i];
    for (; i < n; ++i)
        to[i] = '\0';
    return to;
}

void* memcpy(void* to, const void* from, size_t n)
{
    auto* d = static_cast<unsigned char*>(to);
    auto* s = static_cast<const unsigned char*>(from);
    while (n-- > 0)
        *d++ = *s++;
    return to;
}

void* memset(void* to, int c, size_t n)
{
    auto* d = static_cast<unsigned char*>(to);
    while (n-- > 0)
        *d++ = static_cast<unsigned char>(c);
    return to;
}

}  // extern "C"
