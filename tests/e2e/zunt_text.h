// Texts the program shows, as a user reads them on the screen.
#pragma once

#include <string>
#include <string_view>

namespace e2e {

inline constexpr std::string_view title = "<> ZUNT ver 1.0 <>";
inline constexpr std::string_view separator = " : ";
inline constexpr std::string_view what = ".BAK, .TMP, .$$$, .CPS, .OLD, .SWP File Remover...";
inline constexpr std::string_view nothing_deleted = "No File Deleted...";

// SGR foreground numbers of the colours used.
inline constexpr int light_green = 92;
inline constexpr int yellow = 93;
inline constexpr int light_magenta = 95;
inline constexpr int light_cyan = 96;
inline constexpr int white = 97;

inline std::string banner_row()
{
    return std::string(title) + std::string(separator) + std::string(what);
}

// `name` in a field of 12 columns, as report lines show it.
inline std::string padded(std::string_view name)
{
    std::string s(name);
    if (s.size() < 12)
        s.append(12 - s.size(), ' ');
    return s;
}

// The report line for a removed file; `dir` is a directory text such as
// "C:\" or "C:\WORK". The root's text already ends in a backslash, and
// the line adds one more.
inline std::string deleted(std::string_view dir, std::string_view name)
{
    return "DELETED ===> " + std::string(dir) + "\\" + padded(name);
}

// The same, without the blanks at its end, as capture-pane gives it.
inline std::string deleted_trimmed(std::string_view dir, std::string_view name)
{
    std::string s = deleted(dir, name);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

}  // namespace e2e
