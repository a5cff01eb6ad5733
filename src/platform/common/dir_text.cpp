/*
 * Splits directory text into a drive and parts, applies the parts to a list of current names, and
 * joins names into text again. All of it works on strings alone, so a path that resolves need not
 * exist. Malformed text, or a climb above the root, gives nullopt.
 */
#include "common/dir_text.h"

namespace platform {

std::optional<PathText> parse_path_text(std::string_view text)
{
    PathText out;
    if (text.empty())
        return std::nullopt;
    if (text.size() >= 2 && text[1] == ':') {
        char letter = text[0];
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<char>(letter - 'a' + 'A');
        if (letter < 'A' || letter > 'Z')
            return std::nullopt;
        out.drive = letter - 'A';
        text.remove_prefix(2);
    }
    auto is_sep = [](char c) { return c == '\\' || c == '/'; };
    if (!text.empty() && is_sep(text.front())) {
        out.from_root = true;
        text.remove_prefix(1);
    }
    if (text.empty())
        return out.drive >= 0 || out.from_root ? std::optional(out) : std::nullopt;
    // One trailing separator is tolerated, as in "C:\WORK\".
    if (is_sep(text.back()))
        text.remove_suffix(1);
    std::size_t start = 0;
    // The <= allows one more pass after a last separator: "A\\" is cut to "A\", and the empty part
    // at 2 is refused.
    while (start <= text.size()) {
        std::size_t end = start;
        while (end < text.size() && !is_sep(text[end]))
            ++end;
        if (end == start)
            return std::nullopt;
        out.parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::optional<DirNames> resolve_path(const DirNames& cwd, const PathText& path)
{
    // path.drive is not looked at here, so for a relative path cwd must hold that drive's names.
    DirNames names = path.from_root ? DirNames{} : cwd;
    for (const std::string& part : path.parts) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (names.empty())
                return std::nullopt;
            names.pop_back();
            continue;
        }
        names.push_back(part);
    }
    return names;
}

std::string format_dir_text(int drive, const DirNames& names)
{
    std::string text;
    text += static_cast<char>('A' + drive);
    text += ":\\";
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The root has its backslash already: drive 2 gives "C:\" with no names and "C:\A\B" with
        // A and B.
        if (i > 0)
            text += '\\';
        text += names[i];
    }
    return text;
}

}  // namespace platform
