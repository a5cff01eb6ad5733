// The matcher works on the two halves of each name without copying:
// a greedy scan with one back-track point per "*", which is linear for
// a half that is a lone "*" or holds none, and never worse than
// quadratic.
#include "common/wildcard.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace platform {
namespace {

char fold(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool match_part(std::string_view pat, std::string_view text)
{
    std::size_t p = 0, t = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pat.size() && pat[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pat.size() && (pat[p] == '?' || fold(pat[p]) == fold(text[t]))) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*')
        ++p;
    return p == pat.size();
}

// Splits at the last full stop: "a.tar.bak" gives "a.tar" and "bak";
// a name without one has an empty extension.
void split(std::string_view s, std::string_view& base, std::string_view& ext)
{
    std::size_t dot = s.rfind('.');
    if (dot == std::string_view::npos) {
        base = s;
        ext = {};
    } else {
        base = s.substr(0, dot);
        ext = s.substr(dot + 1);
    }
}

// "*.ext" with a plain extension: only the name's extension needs
// comparing.
bool plain_extension(std::string_view pattern)
{
    return pattern.size() > 2 && pattern[0] == '*' && pattern[1] == '.' &&
           pattern.find_first_of("*?.", 2) == std::string_view::npos;
}

bool same_folded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

}  // namespace

std::uint64_t extension_key(std::string_view name)
{
    // Only the last eight bytes can hold the full stop of a short
    // extension; beyond them, a full stop makes a long one.
    std::size_t n = name.size(), near = n < 8 ? n : 8;
    for (std::size_t length = 0; length < near; ++length) {
        if (name[n - 1 - length] != '.')
            continue;
        std::uint64_t key = std::uint64_t{length} << 56;
        for (std::size_t i = 0; i < length; ++i)
            key |= std::uint64_t{static_cast<unsigned char>(fold(name[n - length + i]))} << (8 * i);
        return key;
    }
    return name.substr(0, n - near).find('.') == std::string_view::npos ? 0 : long_extension;
}

Wildcard::Wildcard(std::string_view pattern) : pattern_(pattern)
{
    if (pattern == "*" || pattern == "*.*")
        kind_ = Kind::everything;
    else if (pattern.find_first_not_of(' ') == std::string_view::npos)
        kind_ = Kind::nothing;
    else if (plain_extension(pattern))
        kind_ = Kind::extension;
    else
        kind_ = Kind::general;
    if (kind_ == Kind::extension && extension_key(pattern) != long_extension)
        key_ = extension_key(pattern);
}

bool Wildcard::matches(std::string_view name) const
{
    switch (kind_) {
    case Kind::everything:
        return true;
    case Kind::nothing:
        return false;
    case Kind::extension: {
        std::size_t dot = name.rfind('.');
        return dot != std::string_view::npos && same_folded(pattern_.substr(2), name.substr(dot + 1));
    }
    case Kind::general:
        break;
    }
    std::string_view pbase, pext, nbase, next;
    split(pattern_, pbase, pext);
    split(name, nbase, next);
    return match_part(pbase, nbase) && match_part(pext, next);
}

const Wildcard& known_wildcard(const char* pattern)
{
    struct Known {
        explicit Known(const char* p) : text(p), wildcard(text) {}
        std::string text;
        Wildcard wildcard;  // looks into `text`
    };
    constexpr std::size_t kept = 16;
    static std::array<std::unique_ptr<Known>, kept> known;
    static std::size_t last = 0, oldest = 0;
    // Patterns come round in the same order: the one after the last
    // asked is looked at first.
    for (std::size_t i = 1; i <= kept; ++i) {
        const std::unique_ptr<Known>& k = known[(last + i) % kept];
        if (k && std::strcmp(k->text.c_str(), pattern) == 0) {
            last = (last + i) % kept;
            return k->wildcard;
        }
    }
    last = oldest;
    oldest = (oldest + 1) % kept;
    known[last] = std::make_unique<Known>(pattern);
    return known[last]->wildcard;
}

bool wildcard_match(std::string_view pattern, std::string_view name)
{
    return Wildcard(pattern).matches(name);
}

}  // namespace platform
