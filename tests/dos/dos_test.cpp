// The DOS build of the program, run in DOSBox on throw-away drives: the
// screens cell by cell with their attributes, the files removed and
// kept, standard output, the exit status, and where the user is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "../e2e/zunt_text.h"
#include "dos_screen.h"
#include "machine.h"

namespace dos_test {
namespace {

constexpr std::string_view attribution = "Sweeps the whole current drive, from its root.";

// The foreground `colour` on the background of `normattr`, as textcolor
// makes it.
std::uint8_t coloured(std::uint8_t normattr, int colour)
{
    return static_cast<std::uint8_t>((normattr & 0x70) | colour);
}

enum class Stdout { console, file, closed };

// What a run shows, step by step, on a screen painted in `paint` with
// the cursor home. Standard output's line breaks show when it is the
// console; when it is closed, its first line break makes the one
// diagnostic about it.
class Expected {
public:
    explicit Expected(std::uint8_t paint, Stdout out = Stdout::console)
        : screen(paint), normattr(paint & 0x7F), out_(out)
    {
        screen.text("\n" + std::string(e2e::title), coloured(normattr, 13));
        screen.text(e2e::separator, coloured(normattr, 15));
        screen.text(e2e::what, coloured(normattr, 10));
        line_break();
        screen.text(attribution, coloured(normattr, 14));
        line_break();
        line_break();
    }

    void deleted(std::string_view dir, std::string_view name)
    {
        screen.text(e2e::deleted(dir, name), normattr);
        line_break();
        any = true;
    }

    void not_deleted(std::string_view dir, std::string_view name, std::string_view why)
    {
        screen.text("NOT DELETED ===> " + std::string(dir) + "\\" + e2e::padded(name) + " (" +
                        std::string(why) + ")",
                    normattr);
        line_break();
        any = true;
    }

    void diagnostic(std::string_view text) { screen.diagnostic("zunt: " + std::string(text), normattr); }

    // The end of the run: the summary when nothing was reported, and the
    // last console line feed.
    DosScreen& end()
    {
        if (!any)
            screen.text("\n" + std::string(e2e::nothing_deleted), coloured(normattr, 11));
        screen.text("\n", normattr);
        return screen;
    }

    DosScreen screen;
    std::uint8_t normattr;

private:
    void line_break()
    {
        if (out_ == Stdout::console)
            screen.crlf();
        if (out_ == Stdout::closed && !out_reported_) {
            diagnostic("standard output: not open");
            out_reported_ = true;
        }
    }

    Stdout out_;
    bool any = false;
    bool out_reported_ = false;
};

std::string hex(int v)
{
    char s[8];
    std::snprintf(s, sizeof s, "%02X", v);
    return s;
}

// Both screens side by side (text, then the rows whose attributes
// differ), at the first difference.
::testing::AssertionResult shows(const DosScreen& actual, const DosScreen& wanted)
{
    for (int r = 0; r < DosScreen::rows; ++r)
        for (int c = 0; c < DosScreen::columns; ++c) {
            if (actual.at(r, c) == wanted.at(r, c))
                continue;
            auto failure = ::testing::AssertionFailure();
            failure << "row " << r + 1 << " column " << c + 1 << " holds '" << actual.at(r, c).ch
                    << "' in " << hex(actual.at(r, c).attr) << ", wanted '" << wanted.at(r, c).ch
                    << "' in " << hex(wanted.at(r, c).attr) << "\nshown | wanted\n";
            for (int n = 0; n < DosScreen::rows; ++n)
                failure << actual.text_of(n) << " | " << wanted.text_of(n) << "\n";
            return failure;
        }
    if (actual.row() != wanted.row() || actual.column() != wanted.column())
        return ::testing::AssertionFailure()
               << "the cursor is at row " << actual.row() + 1 << " column " << actual.column() + 1
               << ", wanted row " << wanted.row() + 1 << " column " << wanted.column() + 1;
    return ::testing::AssertionSuccess();
}

class DosRun : public ::testing::Test {
protected:
    Machine pc;
};

TEST_F(DosRun, NothingToRemoveShowsTheSummary)
{
    pc.host_file('C', "KEEP.TXT");
    pc.host_file('C', "WORK/NOTES.DOC");
    Result r = pc.run(Start());
    Expected want(0x07);
    EXPECT_TRUE(shows(r.screen, want.end()));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(pc.host_exists('C', "KEEP.TXT"));
    EXPECT_TRUE(pc.host_exists('C', "WORK/NOTES.DOC"));
    EXPECT_EQ(r.cwd, "C:\\");
}

// The start attribute is the one under the cursor, blink left out; the
// banner's colours keep its background.
TEST_F(DosRun, TheStartAttributeKeepsItsBackground)
{
    for (int paint : {0x1E, 0x4F, 0x9F}) {
        SCOPED_TRACE("painted " + hex(paint));
        Machine machine;
        machine.host_file('C', "A.BAK");
        Result r = machine.run(Start().painted(paint));
        Expected want(static_cast<std::uint8_t>(paint));
        want.deleted("C:\\", "A.BAK");
        // The screen was painted with blink; text written since has none.
        EXPECT_TRUE(shows(r.screen, want.end()));
        EXPECT_EQ(r.status, 0);
    }
}

// Real FAT directories on a floppy: DOS lists entries in the order they
// were made, and its attributes are its own.
TEST_F(DosRun, ReportsComeInPassOrderDirectoryByDirectory)
{
    pc.floppy('A');
    pc.floppy_file('A', "Z.OLD");
    pc.floppy_file('A', "KEEP.TXT");
    pc.floppy_file('A', "B.BAK");
    pc.floppy_file('A', "K.$$$");
    pc.floppy_file('A', "C.TMP");
    pc.floppy_file('A', "A.CPS");
    pc.floppy_file('A', "HID.BAK", "+h");
    pc.floppy_file('A', "SYS.TMP", "+s");
    pc.floppy_dir('A', "WORK");
    pc.floppy_file('A', "WORK/X.TMP");
    pc.floppy_file('A', "WORK/FOO.BAK");
    pc.floppy_dir('A', "WORK/SUB");
    pc.floppy_file('A', "WORK/SUB/D.BAK");
    pc.floppy_dir('A', "OLD.BAK");  // a directory, never removed: entered
    pc.floppy_file('A', "OLD.BAK/IN.OLD");

    Result r = pc.run(Start().on("A"));
    Expected want(0x07);
    for (auto [dir, name] : std::vector<std::pair<const char*, const char*>>{
             {"A:\\", "B.BAK"},
             {"A:\\", "HID.BAK"},
             {"A:\\", "A.CPS"},
             {"A:\\", "C.TMP"},
             {"A:\\", "SYS.TMP"},
             {"A:\\", "K.$$$"},
             {"A:\\", "Z.OLD"},
             {"A:\\WORK", "FOO.BAK"},
             {"A:\\WORK", "X.TMP"},
             {"A:\\WORK\\SUB", "D.BAK"},
             {"A:\\OLD.BAK", "IN.OLD"},
         })
        want.deleted(dir, name);
    EXPECT_TRUE(shows(r.screen, want.end()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(pc.floppy_tree('A'),
              (std::vector<std::string>{"::/KEEP.TXT", "::/WORK/", "::/OLD.BAK/", "::/WORK/SUB/"}));
    EXPECT_EQ(r.cwd, "A:\\");
}

TEST_F(DosRun, MoreThanAScreenfulScrollsInTheStartAttribute)
{
    pc.floppy('A');
    for (int i = 0; i < 30; ++i)
        pc.floppy_file('A', "N" + std::to_string(10 + i) + ".TMP");
    Result r = pc.run(Start().on("A").painted(0x1E));
    Expected want(0x1E);
    for (int i = 0; i < 30; ++i)
        want.deleted("A:\\", "N" + std::to_string(10 + i) + ".TMP");
    EXPECT_TRUE(shows(r.screen, want.end()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(pc.floppy_tree('A'), std::vector<std::string>{});
}

// 13 columns of "DELETED ===> ", a directory text of 54, the backslash
// and 12 for the name: the cursor is on the next row at once, and the
// line break leaves an empty row.
TEST_F(DosRun, AReportLineAsWideAsTheScreenLeavesAnEmptyRow)
{
    pc.floppy('A');
    std::string dir = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFF";
    std::string path;
    for (std::size_t at = 0; at != std::string::npos;) {
        std::size_t end = dir.find('/', at);
        path = dir.substr(0, end);
        pc.floppy_dir('A', path);
        at = end == std::string::npos ? end : end + 1;
    }
    pc.floppy_file('A', dir + "/ABCDEFGH.BAK");
    pc.floppy_file('A', dir + "/NEXT.OLD");
    Result r = pc.run(Start().on("A"));
    std::string text = "A:\\" + dir;
    for (char& c : text)
        if (c == '/')
            c = '\\';
    ASSERT_EQ(text.size(), 54u);
    Expected want(0x07);
    want.deleted(text, "ABCDEFGH.BAK");
    want.deleted(text, "NEXT.OLD");
    EXPECT_TRUE(shows(r.screen, want.end()));
    EXPECT_EQ(r.screen.text_of(4).size(), 80u);
    EXPECT_EQ(r.screen.text_of(5), "");
}

TEST_F(DosRun, AReadOnlyFileIsRefusedAndReported)
{
    pc.floppy('A');
    pc.floppy_file('A', "OK.BAK");
    pc.floppy_file('A', "RO.BAK", "+r");
    pc.floppy_file('A', "RO2.OLD", "+r +h");
    Result r = pc.run(Start().on("A"));
    Expected want(0x07);
    want.deleted("A:\\", "OK.BAK");
    want.not_deleted("A:\\", "RO.BAK", "read-only");
    want.not_deleted("A:\\", "RO2.OLD", "read-only");
    EXPECT_TRUE(shows(r.screen, want.end()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(pc.floppy_tree('A'), (std::vector<std::string>{"::/RO.BAK", "::/RO2.OLD"}));
}

// With standard output in a file, the screen gets none of its line
// breaks, and the file gets nothing else.
TEST_F(DosRun, StandardOutputInAFileHoldsOnlyLineBreaks)
{
    pc.host_file('C', "A.BAK");
    pc.host_file('C', "WORK/B.TMP");
    Result r = pc.run(Start().output_to("X:\\OUT.TXT"));
    Expected want(0x07, Stdout::file);
    want.deleted("C:\\", "A.BAK");
    want.deleted("C:\\WORK", "B.TMP");
    EXPECT_TRUE(shows(r.screen, want.end()));
    EXPECT_EQ(r.stdout_bytes, "\r\n\r\n\r\n\r\n\r\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(pc.host_exists('C', "A.BAK"));
    EXPECT_FALSE(pc.host_exists('C', "WORK/B.TMP"));
}

// A standard output that takes nothing (here: closed by the program
// that started it) is reported once; the sweep is whole and the status
// is 1.
TEST_F(DosRun, AStandardOutputThatCannotBeWrittenSetsTheStatus)
{
    pc.host_file('C', "A.BAK");
    pc.host_file('C', "WORK/B.OLD");
    Result r = pc.run(Start().output_closed());
    Expected want(0x07, Stdout::closed);
    want.deleted("C:\\", "A.BAK");
    want.deleted("C:\\WORK", "B.OLD");
    EXPECT_TRUE(shows(r.screen, want.end()));
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(pc.host_exists('C', "A.BAK"));
    EXPECT_FALSE(pc.host_exists('C', "WORK/B.OLD"));
}

// A .COM has its whole segment only when DOS has 64 KB to give: with
// less, nothing is done.
TEST_F(DosRun, TooLittleMemoryRemovesNothing)
{
    pc.host_file('C', "A.BAK");
    Result r = pc.run(Start().in_small_memory());
    DosScreen want(0x07);
    want.teletype("zunt: not enough memory\r\n");
    EXPECT_TRUE(shows(r.screen, want));
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(pc.host_exists('C', "A.BAK"));
}

// The deepest tree DOS can enter: 32 levels of one-letter names make 63
// characters below the root, DOS's limit. Each level is a nested sweep
// with its own directory text and search on the stack.
TEST_F(DosRun, TheDeepestTreeIsSweptToTheBottom)
{
    pc.floppy('A');
    std::string path;
    for (int level = 0; level < 32; ++level) {
        path += (level > 0 ? "/" : "") + std::string(1, static_cast<char>('A' + level % 26));
        pc.floppy_dir('A', path);
    }
    pc.floppy_file('A', path + "/Z.BAK");
    pc.floppy_file('A', "A/TOP.BAK");
    Result r = pc.run(Start().on("A"));
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> tree = pc.floppy_tree('A');
    for (const std::string& entry : tree)
        EXPECT_EQ(entry.back(), '/') << entry << " was left";
    EXPECT_EQ(tree.size(), 32u);
    EXPECT_EQ(r.cwd, "A:\\");
}

// One level more than DOS can say: passed over with a line on standard
// error, the rest of the sweep goes on, and the status is 1.
TEST_F(DosRun, ADirectoryTooDeepForDosIsPassedOver)
{
    pc.floppy('A');
    std::string path;
    for (char c = 'A'; c <= 'H'; ++c) {
        path += (c > 'A' ? "/" : "") + std::string(8, c);
        pc.floppy_dir('A', path);
    }
    std::string deepest = path.substr(0, path.rfind('/'));  // 62 characters below the root
    pc.floppy_file('A', deepest + "/DEEP.BAK");
    pc.floppy_file('A', path + "/LOST.BAK");
    pc.floppy_file('A', "AFTER.TMP");
    Result r = pc.run(Start().on("A"));
    auto text = [](std::string p) {
        for (char& c : p)
            if (c == '/')
                c = '\\';
        return "A:\\" + p;
    };
    Expected want(0x07);
    want.deleted("A:\\", "AFTER.TMP");
    want.deleted(text(deepest), "DEEP.BAK");
    want.diagnostic(text(path) + ": passed over: path too long");
    EXPECT_TRUE(shows(r.screen, want.end()));
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> tree = pc.floppy_tree('A');
    EXPECT_NE(std::find(tree.begin(), tree.end(), "::/" + path + "/LOST.BAK"), tree.end());
    EXPECT_EQ(std::find(tree.begin(), tree.end(), "::/" + deepest + "/DEEP.BAK"), tree.end());
}

struct StartCase {
    const char* name;
    const char* drive;
    const char* dir;
    const char* cwd_after;     // of the current drive
    const char* cwd_of_c;      // of drive C:
};

class DosStart : public ::testing::TestWithParam<StartCase> {};

// Only the current drive is swept, from its root, and the user is put
// back where they started.
TEST_P(DosStart, TheUserIsBackWhereTheyStarted)
{
    const StartCase& c = GetParam();
    Machine pc;
    pc.host_file('C', "C.BAK");
    pc.host_file('C', "WORK/SUB/CSUB.TMP");
    pc.host_file('D', "D.BAK");
    pc.host_file('D', "WORK/SUB/DSUB.TMP");
    Result r = pc.run(Start().on(c.drive, c.dir));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.cwd, c.cwd_after);
    EXPECT_EQ(r.cwd_of_c, c.cwd_of_c);
    bool on_c = std::string(c.drive) == "C";
    EXPECT_EQ(pc.host_exists('C', "C.BAK"), !on_c);
    EXPECT_EQ(pc.host_exists('C', "WORK/SUB/CSUB.TMP"), !on_c);
    EXPECT_EQ(pc.host_exists('D', "D.BAK"), on_c);
    EXPECT_EQ(pc.host_exists('D', "WORK/SUB/DSUB.TMP"), on_c);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, DosStart,
    ::testing::Values(StartCase{"root", "C", "\\", "C:\\", "C:\\"},
                      StartCase{"subdirectory", "C", "\\WORK\\SUB", "C:\\WORK\\SUB", "C:\\WORK\\SUB"},
                      StartCase{"other_drive", "D", "\\WORK", "D:\\WORK", "C:\\"}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

}  // namespace
}  // namespace dos_test

// Skips the whole suite (77) where it cannot run.
int main(int argc, char** argv)
{
    std::string missing = dos_test::missing_tools();
    if (!missing.empty()) {
        std::cout << "skipped: " << missing << "\n";
        return 77;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
