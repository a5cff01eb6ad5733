// Fuzzes the wildcard matcher and the search mask rule.
//
// The input is a pattern, a NUL byte and a name; its first two bytes are
// also taken as an attribute byte and a mask. Beyond not crashing, every
// answer must agree with a plain reference matcher (a memoised search
// over both halves, nothing like the greedy scan it checks), with the
// rules the sweep depends on: "*.*" and "*" match every name, letter case
// never counts (ASCII only), blanks-only patterns match nothing, and a
// name without wildcards matches itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/search_mask.h"
#include "common/wildcard.h"

namespace {

[[noreturn]] void broken(const char* property, std::string_view pattern, std::string_view name)
{
    std::fprintf(stderr, "property broken: %s\n  pattern (%zu bytes): \"", property,
                 pattern.size());
    for (unsigned char c : pattern)
        std::fprintf(stderr, c >= 0x20 && c < 0x7f && c != '"' ? "%c" : "\\x%02x", c);
    std::fprintf(stderr, "\"\n  name (%zu bytes): \"", name.size());
    for (unsigned char c : name)
        std::fprintf(stderr, c >= 0x20 && c < 0x7f && c != '"' ? "%c" : "\\x%02x", c);
    std::fprintf(stderr, "\"\n");
    std::abort();
}

char fold(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

std::string map_case(std::string_view s, bool upper)
{
    std::string out(s);
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - ('a' - 'A'));
        else if (!upper)
            c = fold(c);
    }
    return out;
}

// Whether pat[i..] matches text[j..]; memo holds 0 unknown, 1 no, 2 yes.
bool part_matches(std::string_view pat, std::string_view text, std::size_t i, std::size_t j,
                  std::vector<unsigned char>& memo)
{
    unsigned char& m = memo[i * (text.size() + 1) + j];
    if (m != 0)
        return m == 2;
    bool r;
    if (i == pat.size())
        r = j == text.size();
    else if (pat[i] == '*')
        r = part_matches(pat, text, i + 1, j, memo) ||
            (j < text.size() && part_matches(pat, text, i, j + 1, memo));
    else
        r = j < text.size() && (pat[i] == '?' || fold(pat[i]) == fold(text[j])) &&
            part_matches(pat, text, i + 1, j + 1, memo);
    m = r ? 2 : 1;
    return r;
}

bool part_reference(std::string_view pat, std::string_view text)
{
    std::vector<unsigned char> memo((pat.size() + 1) * (text.size() + 1), 0);
    return part_matches(pat, text, 0, 0, memo);
}

void halves(std::string_view s, std::string_view& base, std::string_view& ext)
{
    std::size_t dot = s.rfind('.');
    base = dot == std::string_view::npos ? s : s.substr(0, dot);
    ext = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
}

bool reference(std::string_view pattern, std::string_view name)
{
    if (pattern.find_first_not_of(' ') == std::string_view::npos)
        return false;
    if (pattern == "*" || pattern == "*.*")
        return true;
    std::string_view pb, pe, nb, ne;
    halves(pattern, pb, pe);
    halves(name, nb, ne);
    return part_reference(pb, nb) && part_reference(pe, ne);
}

void check_mask(int attrib, int mask)
{
    using platform::mask_admits;
    constexpr int selective = 0x02 | 0x04 | 0x10;
    bool admitted = mask_admits(attrib, mask);
    // Read-only, label and archive never count, nor do bits above them.
    if (admitted != mask_admits(attrib & selective, mask))
        std::abort();
    // A wider mask admits at least as much.
    for (int bit = 1; bit < 0x100; bit <<= 1)
        if (admitted && !mask_admits(attrib, mask | bit))
            std::abort();
    // Every mask admits a plain file; a full mask admits every entry.
    if (!mask_admits(attrib & ~selective, mask) || !mask_admits(attrib, mask | selective))
        std::abort();
    // Each selective bit of the entry must be in the mask.
    for (int bit : {0x02, 0x04, 0x10})
        if ((attrib & bit) && !(mask & bit) && admitted)
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size >= 2)
        check_mask(data[0], data[1]);

    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::size_t cut = in.find('\0');
    std::string_view pattern = in.substr(0, cut);
    std::string_view name = cut == std::string_view::npos ? std::string_view() : in.substr(cut + 1);
    if (pattern.size() > 128 || name.size() > 512)
        return 0;  // keeps the reference cheap; longer inputs add nothing

    using platform::wildcard_match;
    bool got = wildcard_match(pattern, name);
    if (got != reference(pattern, name))
        broken(got ? "matches, but the reference does not" : "the reference matches, it does not",
               pattern, name);
    if (platform::Wildcard(pattern).matches(name) != got)
        broken("a pattern looked at once answers otherwise", pattern, name);
    if (!wildcard_match("*.*", name) || !wildcard_match("*", name))
        broken("*.* and * match every name", "*.*", name);
    if (wildcard_match(map_case(pattern, true), map_case(name, false)) != got ||
        wildcard_match(map_case(pattern, false), map_case(name, true)) != got)
        broken("letter case does not count", pattern, name);
    if (pattern.find_first_not_of(' ') == std::string_view::npos && got)
        broken("a pattern of blanks matches nothing", pattern, name);
    if (!name.empty() && name.find_first_of("*?") == std::string_view::npos &&
        name.find_first_not_of(' ') != std::string_view::npos && !wildcard_match(name, name))
        broken("a name without wildcards matches itself", name, name);
    // "*.EXT" with the name's own extension matches it.
    std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        std::string own = "*." + std::string(name.substr(dot + 1));
        if (!wildcard_match(own, name))
            broken("*. and the name's own extension match it", own, name);
    }
    return 0;
}
