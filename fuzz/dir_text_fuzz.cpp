// Fuzzes the directory-text parser, resolver and formatter.
//
// The input is a text to parse, then NUL-separated names that make up a
// current directory (those that could be names of directories: not
// empty, without separators, not "." nor ".."), and a last byte that
// picks a drive. Beyond not crashing:
//   - a parsed text names a drive A..Z or none, and only non-empty parts
//     without separators; "/" and "\" are the same separator; one
//     trailing separator changes nothing;
//   - resolving never yields an empty name, ".", ".." or a separator,
//     refuses exactly the paths that climb above the root, and with no
//     ".." in the text only adds to where it starts;
//   - a formatted text parses back to its drive and names, and
//     format(parse(format(x))) is format(x).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/dir_text.h"

namespace {

using platform::DirNames;
using platform::PathText;

[[noreturn]] void broken(const char* property, std::string_view text)
{
    std::fprintf(stderr, "property broken: %s\n  text (%zu bytes): \"", property, text.size());
    for (unsigned char c : text)
        std::fprintf(stderr, c >= 0x20 && c < 0x7f && c != '"' ? "%c" : "\\x%02x", c);
    std::fprintf(stderr, "\"\n");
    std::abort();
}

bool is_sep(char c)
{
    return c == '\\' || c == '/';
}

bool valid_name(std::string_view n)
{
    return !n.empty() && n != "." && n != ".." && n.find_first_of("\\/") == std::string_view::npos;
}

bool same(const std::optional<PathText>& a, const std::optional<PathText>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->drive == b->drive && a->from_root == b->from_root && a->parts == b->parts);
}

void check_round_trip(int drive, const DirNames& names, std::string_view origin)
{
    std::string text = platform::format_dir_text(drive, names);
    if (text.find('/') != std::string::npos)
        broken("a formatted text separates with backslashes only", origin);
    std::optional<PathText> back = platform::parse_path_text(text);
    if (!back || back->drive != drive || !back->from_root || back->parts != names)
        broken("a formatted text parses back to its drive and names", origin);
    std::optional<DirNames> resolved = platform::resolve_path({"else", "where"}, *back);
    if (!resolved || *resolved != names)
        broken("a formatted text resolves to its names from anywhere", origin);
    if (platform::format_dir_text(drive, *resolved) != text)
        broken("format(parse(format(x))) is format(x)", origin);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    int drive = size > 0 ? data[size - 1] % 26 : 2;
    std::size_t cut = in.find('\0');
    std::string_view text = in.substr(0, cut);
    DirNames cwd;
    while (cut != std::string_view::npos) {
        std::size_t next = in.find('\0', cut + 1);
        std::string_view n = in.substr(cut + 1, next == std::string_view::npos ? next : next - cut - 1);
        if (valid_name(n))
            cwd.emplace_back(n);
        cut = next;
    }

    std::optional<PathText> parsed = platform::parse_path_text(text);
    if (parsed) {
        if (parsed->drive < -1 || parsed->drive > 25)
            broken("a drive is A..Z or none", text);
        if (text.empty())
            broken("an empty text is refused", text);
        for (const std::string& p : parsed->parts)
            if (p.empty() || p.find_first_of("\\/") != std::string::npos)
                broken("parts are not empty and hold no separator", text);
    }
    std::string swapped(text);
    for (char& c : swapped)
        if (c == '/')
            c = '\\';
    if (!same(parsed, platform::parse_path_text(swapped)))
        broken("/ and \\ separate alike", text);
    if (parsed && !parsed->parts.empty() && is_sep(text.back()) &&
        !same(parsed, platform::parse_path_text(text.substr(0, text.size() - 1))))
        broken("one trailing separator changes nothing", text);
    if (parsed && !parsed->parts.empty() && !is_sep(text.back()) &&
        !same(parsed, platform::parse_path_text(std::string(text) + "\\")))
        broken("one trailing separator changes nothing", text);

    check_round_trip(drive, cwd, text);

    if (!parsed)
        return 0;
    std::optional<DirNames> resolved = platform::resolve_path(cwd, *parsed);
    bool climbs = false, above_root = false;
    std::size_t depth = parsed->from_root ? 0 : cwd.size();
    for (const std::string& p : parsed->parts) {
        climbs |= p == "..";
        if (p == ".." && depth-- == 0)
            above_root = true;
        else if (p != "." && p != "..")
            ++depth;
    }
    if (resolved.has_value() == above_root)
        broken(above_root ? "climbing above the root is refused"
                          : "a path that stays below the root resolves",
               text);
    if (!resolved)
        return 0;
    if (resolved->size() != depth)
        broken("each name goes down one level and each .. up one", text);
    for (const std::string& n : *resolved)
        if (!valid_name(n))
            broken("resolving yields no empty name, no . or .., no separator", text);
    if (!climbs) {
        const DirNames start = parsed->from_root ? DirNames{} : cwd;
        if (resolved->size() < start.size() ||
            !std::equal(start.begin(), start.end(), resolved->begin()))
            broken("without .. a path only goes down from where it starts", text);
    }
    check_round_trip(parsed->drive >= 0 ? parsed->drive : drive, *resolved, text);
    return 0;
}
