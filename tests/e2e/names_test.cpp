// Names from the file system on the screen: shown as data whatever bytes
// they hold, and laid out by the columns they take.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "checks.h"
#include "tmux_pane.h"
#include "zunt_text.h"

namespace e2e {
namespace {

// Columns of a text whose characters each take one column.
int columns(std::string_view s)
{
    int n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string blanks(int n)
{
    return std::string(static_cast<std::size_t>(n > 0 ? n : 0), ' ');
}

// What in `bytes` is not the program's own doing, or "" when nothing:
// an escape sequence other than SGR (ESC [ 0 ; ... m) or cursor forward
// (ESC [ n C), a C0 control other than CR and LF, bytes that are not
// UTF-8, a C1 control or a bidirectional control.
std::string foreign_controls(const std::string& bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        auto b = static_cast<unsigned char>(bytes[i]);
        const std::string where = " at byte " + std::to_string(i);
        if (b == 0x1b) {
            std::size_t j = i + 1;
            if (j >= bytes.size() || bytes[j] != '[')
                return "ESC not followed by [" + where;
            ++j;
            std::size_t params = j;
            while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';'))
                ++j;
            if (j >= bytes.size())
                return "unfinished CSI" + where;
            const std::string p = bytes.substr(params, j - params);
            const bool sgr = bytes[j] == 'm' && (p == "0" || p.rfind("0;", 0) == 0);
            const bool forward = bytes[j] == 'C' && !p.empty() &&
                                 p.find(';') == std::string::npos;
            if (!sgr && !forward)
                return "CSI \"" + p + "\" final '" + bytes[j] + "'" + where;
            i = j + 1;
            continue;
        }
        if (b < 0x20 && b != '\r' && b != '\n')
            return "C0 control " + std::to_string(b) + where;
        if (b == 0x7f)
            return "DEL" + where;
        if (b < 0x80) {
            ++i;
            continue;
        }
        // A UTF-8 sequence, decoded.
        int len = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
        if (b >= 0xF5 || len == 0 || i + static_cast<std::size_t>(len) > bytes.size())
            return "not UTF-8" + where;
        char32_t cp = b & (0x7F >> len);
        for (int k = 1; k < len; ++k) {
            auto cb = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((cb & 0xC0) != 0x80)
                return "not UTF-8" + where;
            cp = cp << 6 | (cb & 0x3F);
        }
        if (cp >= 0x80 && cp <= 0x9F)
            return "C1 control" + where;
        if ((cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E ||
            cp == 0x200F || cp == 0x061C)
            return "bidirectional control" + where;
        i += static_cast<std::size_t>(len);
    }
    return "";
}

struct Hostile {
    const char* label;
    std::string bytes;  // put into a name
    std::string shown;  // what the screen shows for them
};

// Separate literals keep a hexadecimal escape from running into the
// characters after it.
const std::vector<Hostile> hostile = {
    {"OSC title ended by BEL", "\x1b]0;PWNED\x07", "␛]0;PWNED␇"},
    {"OSC title ended by ST", "\x1b]0;PWNED\x1b\\", "␛]0;PWNED␛\\"},
    {"CSI colour", "\x1b[31m", "␛[31m"},
    {"erase screen", "\x1b[2J", "␛[2J"},
    {"cursor home", "\x1b[H", "␛[H"},
    {"C1 CSI", "\xc2\x9b" "31m", "�31m"},
    {"DEL", "\x7f", "␡"},
    {"line feed", "\n", "␊"},
    {"tab", "\t", "␉"},
    {"carriage return", "\r", "␍"},
    {"right-to-left override", "\xe2\x80\xae" "kcod", "�kcod"},
    {"byte that is never UTF-8", "\xff", "�"},
    {"lead byte alone", "\xc3", "�"},
};

TEST(HostileNames, AreShownAsDataAndNeverActedOn)
{
    TempDrive drive;
    std::vector<std::string> want;
    // A letter in front of each keeps them apart and gives their order.
    char letter = 'a';
    for (const Hostile& h : hostile) {
        const std::string name = std::string(1, letter) + h.bytes + ".bak";
        const std::string shown = std::string(1, letter) + h.shown + ".bak";
        ++letter;
        drive.file(name);
        want.push_back("DELETED ===> C:\\\\" + shown + blanks(12 - columns(shown)));
    }
    // (The title's other terminator, ESC \, holds a backslash, which
    // would keep the directory from being entered.)
    const std::string dir = "D\x1b]0;PWNED\x07\x1b[2J\n\xc2\x9b" "31m\xe2\x80\xae\xff";
    const std::string dir_shown = "D␛]0;PWNED␇␛[2J␊�31m��";
    drive.file(dir + "/in.bak");
    want.push_back("DELETED ===> C:\\" + dir_shown + "\\in.bak      ");

    Pane pane = run_zunt(drive, RunOptions().recording());
    SCOPED_TRACE(pane.dump());

    EXPECT_EQ(pane.status, 0);
    EXPECT_EQ(drive.tree(), (std::vector<std::string>{dir + "/"}));

    // One row each, padded by the columns the stand-ins take.
    for (std::size_t i = 0; i < want.size(); ++i) {
        const int row = 5 + static_cast<int>(i);
        EXPECT_EQ(pane.raw_row(row), want[i])
            << (i < hostile.size() ? hostile[i].label : "directory");
        EXPECT_TRUE(plain_row(pane, row));
    }
    EXPECT_TRUE(blank_rows(pane, 5 + static_cast<int>(want.size()), pane.height));

    EXPECT_EQ(pane.title, pane.start_title);
    EXPECT_EQ(foreign_controls(pane.output), "");
    // The recording holds the program's output: its own sequences are there.
    EXPECT_NE(pane.output.find("\x1b[0;95m"), std::string::npos);
}

struct WideName {
    const char* label;
    std::string name;
    int columns;
};

const std::vector<WideName> wide_names = {
    {"CJK", "文字.bak", 8},
    {"emoji", "\xf0\x9f\x98\x80.bak", 6},       // U+1F600
    {"combining acute", "e\xcc\x81.bak", 5},    // U+0301 takes no column
    {"CJK and combining", "文e\xcc\x81.bak", 7},
};

// The field of 12 columns holds the name's display columns: the blanks
// after a removed name end the line, and those after a kept one put its
// reason in place.
TEST(WideNames, FillTheNameFieldByDisplayColumns)
{
    TempDrive drive;
    for (const WideName& w : wide_names) {
        drive.file(w.name);
        drive.file("RO/" + w.name, 0444);
    }

    Pane pane = run_zunt(drive);
    SCOPED_TRACE(pane.dump());

    EXPECT_EQ(pane.status, 1);
    // In the root names come in byte order; so they do in RO.
    std::vector<WideName> sorted = wide_names;
    std::sort(sorted.begin(), sorted.end(),
              [](const WideName& a, const WideName& b) { return a.name < b.name; });
    const std::size_t n = sorted.size();
    for (std::size_t i = 0; i < n; ++i) {
        const WideName& w = sorted[i];
        EXPECT_EQ(pane.raw_row(5 + static_cast<int>(i)),
                  "DELETED ===> C:\\\\" + w.name + blanks(12 - w.columns))
            << w.label;
        EXPECT_EQ(pane.row(5 + static_cast<int>(n + i)),
                  "NOT DELETED ===> C:\\RO\\" + w.name + blanks(12 - w.columns) + " (read-only)")
            << w.label;
        EXPECT_FALSE(drive.exists(w.name)) << w.label;
        EXPECT_TRUE(drive.exists("RO/" + w.name)) << w.label;
    }
    EXPECT_TRUE(blank_rows(pane, 5 + static_cast<int>(2 * n), pane.height));
}

struct EdgeCase {
    const char* label;
    int name_column;                 // the column the name starts in, from 1
    std::vector<std::string> rows;   // the rows the line takes, `prefix` standing
                                     // for the text before the name
};

// "文字.bak" takes 8 columns and 4 blanks follow it. Where it meets the
// screen's right edge, a wide character that does not fit starts the
// next row, and the next report line still starts on a row of its own.
const std::vector<EdgeCase> edge_cases = {
    {"wide character meets the last column", 80, {"prefix", "文字.bak"}},
    {"wide character ends in the last column", 79, {"prefix文", "字.bak"}},
    {"blanks end in the last column", 69, {"prefix文字.bak", ""}},
};

TEST(WideNames, AtTheRightEdgeKeepTheLayout)
{
    TempDrive drive;
    const std::string name = "文字.bak";
    std::vector<std::string> want;
    char letter = 'A';
    for (const EdgeCase& e : edge_cases) {
        // "DELETED ===> C:\" + directory + "\" puts the name at column 18
        // plus the directory's length.
        const std::string dir(static_cast<std::size_t>(e.name_column - 18), letter++);
        drive.file(dir + "/" + name);
        const std::string prefix = "DELETED ===> C:\\" + dir + "\\";
        for (std::string r : e.rows) {
            if (r.rfind("prefix", 0) == 0)
                r = prefix + r.substr(6);
            want.push_back(r);
        }
    }
    drive.file("Z/z.bak");
    want.push_back(deleted_trimmed("C:\\Z", "z.bak"));

    Pane pane = run_zunt(drive);
    SCOPED_TRACE(pane.dump());

    EXPECT_EQ(pane.status, 0);
    EXPECT_EQ(report(pane), want);
    EXPECT_EQ(drive.tree(), (std::vector<std::string>{std::string(62, 'A') + "/",
                                                      std::string(61, 'B') + "/",
                                                      std::string(51, 'C') + "/", "Z/"}));
}

}  // namespace
}  // namespace e2e
