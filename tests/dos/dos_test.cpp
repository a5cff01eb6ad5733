// The DOS build of the program, run on throw-away drives in DOSBox and
// on the FreeDOS kernel in qemu: the screens cell by cell with their
// attributes, the files removed and kept, standard output, the exit
// status, and where the user is left.
//
//   zunt_dos_test dosbox|freedos [gtest flags]
//
// runs the cases on that DOS: those of EveryDos on both, with the same
// expectations, on drive B: (a floppy on both); those of DosBox and
// FreeDos only on the one that can show them (skipped on the other).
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

class EveryDos : public ::testing::Test {
protected:
    Machine pc{the_dos};
};

// DOSBox's own: its host directories as drives.
class DosBox : public EveryDos {
protected:
    void SetUp() override
    {
        if (the_dos != Dos::dosbox)
            GTEST_SKIP() << "DOSBox only: host directories as drives";
    }
};

// What DOSBox's own DOS cannot show.
class FreeDos : public EveryDos {
protected:
    void SetUp() override
    {
        if (the_dos != Dos::freedos)
            GTEST_SKIP() << "FreeDOS only: DOSBox's DOS cannot show it";
    }
};

TEST_F(EveryDos, NothingToRemoveShowsTheSummary)
{
    pc.floppy('B');
    pc.floppy_file('B', "KEEP.TXT");
    pc.floppy_dir('B', "WORK");
    pc.floppy_file('B', "WORK/NOTES.DOC");
    Result r = pc.run(Start().on("B"));
    Expected want(0x07);
    EXPECT_TRUE(shows(r.screen, want.end()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(pc.floppy_tree('B'),
              (std::vector<std::string>{"::/KEEP.TXT", "::/WORK/", "::/WORK/NOTES.DOC"}));
    EXPECT_EQ(r.cwd, "B:\\");
}

// The start attribute is the one under the cursor, blink left out; the
// banner's colours keep its background.
TEST_F(EveryDos, TheStartAttributeKeepsItsBackground)
{
    for (int paint : {0x1E, 0x4F, 0x9F}) {
        SCOPED_TRACE("painted " + hex(paint));
        Machine machine(the_dos);
        machine.floppy('B');
        machine.floppy_file('B', "A.BAK");
        Result r = machine.run(Start().on("B").painted(paint));
        Expected want(static_cast<std::uint8_t>(paint));
        want.deleted("B:\\", "A.BAK");
        // The screen was painted with blink; text written since has none.
        EXPECT_TRUE(shows(r.screen, want.end()));
        EXPECT_EQ(r.status, 0);
    }
}

// Real FAT directories on a floppy: DOS lists entries in the order they
// were made, and its attributes are its own.
TEST_F(EveryDos, ReportsComeInPassOrderDirectoryByDirectory)
{
    pc.floppy('B');
    pc.floppy_file('B', "Z.OLD");
    pc.floppy_file('B', "KEEP.TXT");
    pc.floppy_file('B', "B.BAK");
    pc.floppy_file('B', "K.$$$");
    pc.floppy_file('B', "C.TMP");
    pc.floppy_file('B', "A.CPS");
    pc.floppy_file('B', "HID.BAK", "+h");
    pc.floppy_file('B', "SYS.TMP", "+s");
    pc.floppy_dir('B', "WORK");
    pc.floppy_file('B', "WORK/X.TMP");
    pc.floppy_file('B', "WORK/FOO.BAK");
    pc.floppy_dir('B', "WORK/SUB");
    pc.floppy_file('B', "WORK/SUB/D.BAK");
    pc.floppy_dir('B', "OLD.BAK");  // a directory, never removed: entered
    pc.floppy_file('B', "OLD.BAK/IN.OLD");

    Result r = pc.run(Start().on("B"));
    Expected want(0x07);
    for (auto [dir, name] : std::vector<std::pair<const char*, const char*>>{
             {"B:\\", "B.BAK"},
             {"B:\\", "HID.BAK"},
             {"B:\\", "A.CPS"},
             {"B:\\", "C.TMP"},
             {"B:\\", "SYS.TMP"},
             {"B:\\", "K.$$$"},
             {"B:\\", "Z.OLD"},
             {"B:\\WORK", "FOO.BAK"},
             {"B:\\WORK", "X.TMP"},
             {"B:\\WORK\\SUB", "D.BAK"},
             {"B:\\OLD.BAK", "IN.OLD"},
         })
        want.deleted(dir, name);
    EXPECT_TRUE(shows(r.screen, want.end()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(pc.floppy_tree('B'),
              (std::vector<std::string>{"::/KEEP.TXT", "::/WORK/", "::/OLD.BAK/", "::/WORK/SUB/"}));
    EXPECT_EQ(r.cwd, "B:\\");
}

TEST_F(EveryDos, MoreThanAScreenfulScrollsInTheStartAttribute)
{
    pc.floppy('B');
    for (int i = 0; i < 30; ++i)
        pc.floppy_file('B', "N" + std::to_string(10 + i) + ".TMP");
    Result r = pc.run(Start().on("B").painted(0x1E));
    Expected want(0x1E);
    for (int i = 0; i < 30; ++i)
        want.deleted("B:\\", "N" + std::to_string(10 + i) + ".TMP");
    EXPECT_TRUE(shows(r.screen, want.end()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(pc.floppy_tree('B'), std::vector<std::string>{});
}

// 13 columns of "DELETED ===> ", a directory text of 54, the backslash
// and 12 for the name: the cursor is on the next row at once, and the
// line break leaves an empty row.
TEST_F(EveryDos, AReportLineAsWideAsTheScreenLeavesAnEmptyRow)
{
    pc.floppy('B');
    std::string dir = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFF";
    std::string path;
    for (std::size_t at = 0; at != std::string::npos;) {
        std::size_t end = dir.find('/', at);
        path = dir.substr(0, end);
        pc.floppy_dir('B', path);
        at = end == std::string::npos ? end : end + 1;
    }
    pc.floppy_file('B', dir + "/ABCDEFGH.BAK");
    pc.floppy_file('B', dir + "/NEXT.OLD");
    Result r = pc.run(Start().on("B"));
    std::string text = "B:\\" + dir;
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

TEST_F(EveryDos, AReadOnlyFileIsRefusedAndReported)
{
    pc.floppy('B');
    pc.floppy_file('B', "OK.BAK");
    pc.floppy_file('B', "RO.BAK", "+r");
    pc.floppy_file('B', "RO2.OLD", "+r +h");
    Result r = pc.run(Start().on("B"));
    Expected want(0x07);
    want.deleted("B:\\", "OK.BAK");
    want.not_deleted("B:\\", "RO.BAK", "read-only");
    want.not_deleted("B:\\", "RO2.OLD", "read-only");
    EXPECT_TRUE(shows(r.screen, want.end()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(pc.floppy_tree('B'), (std::vector<std::string>{"::/RO.BAK", "::/RO2.OLD"}));
}

// A volume label is no file: the search with the label bit in its mask
// (the deletion passes') does not return it, even when its name
// matches, and nothing is reported for it. FreeDOS returns a floppy's
// label to such a search, DOSBox a mounted directory's.
struct LabelCase {
    const char* label;
    std::vector<const char*> files;
    std::vector<const char*> removed;
};

const std::vector<LabelCase> label_cases = {
    {"JUNK    BAK", {"KEEP.TXT"}, {}},
    {"OLD     TMP", {"A.BAK", "KEEP.TXT", "B.TMP"}, {"A.BAK", "B.TMP"}},
};

void expect_no_label_reported(const Result& r, const LabelCase& c, char drive)
{
    Expected want(0x07);
    for (const char* f : c.removed)
        want.deleted(std::string(1, drive) + ":\\", f);
    EXPECT_TRUE(shows(r.screen, want.end()));
    EXPECT_EQ(r.status, 0);
}

TEST_F(EveryDos, AVolumeLabelIsNoFile)
{
    for (const LabelCase& c : label_cases) {
        SCOPED_TRACE(std::string("labelled ") + c.label);
        Machine machine(the_dos);
        machine.floppy('B', 1440, c.label);
        for (const char* f : c.files)
            machine.floppy_file('B', f);
        Result r = machine.run(Start().on("B"));
        expect_no_label_reported(r, c, 'B');
        EXPECT_EQ(machine.floppy_tree('B'), std::vector<std::string>{"::/KEEP.TXT"});
    }
}

TEST_F(DosBox, AVolumeLabelOfAMountedDirectoryIsNoFile)
{
    for (const LabelCase& c : label_cases) {
        SCOPED_TRACE(std::string("labelled ") + c.label);
        Machine machine(the_dos);
        machine.host_drive('C', c.label);
        for (const char* f : c.files)
            machine.host_file('C', f);
        Result r = machine.run(Start());
        expect_no_label_reported(r, c, 'C');
        for (const char* f : c.files)
            EXPECT_EQ(machine.host_exists('C', f), std::string(f) == "KEEP.TXT") << f;
    }
}

// With standard output in a file, the screen gets none of its line
// breaks, and the file gets nothing else.
TEST_F(EveryDos, StandardOutputInAFileHoldsOnlyLineBreaks)
{
    pc.floppy('B');
    pc.floppy_file('B', "A.BAK");
    pc.floppy_dir('B', "WORK");
    pc.floppy_file('B', "WORK/B.TMP");
    Result r = pc.run(Start().on("B").output_to("OUT.TXT"));
    Expected want(0x07, Stdout::file);
    want.deleted("B:\\", "A.BAK");
    want.deleted("B:\\WORK", "B.TMP");
    EXPECT_TRUE(shows(r.screen, want.end()));
    EXPECT_EQ(r.stdout_bytes, "\r\n\r\n\r\n\r\n\r\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(pc.floppy_tree('B'), std::vector<std::string>{"::/WORK/"});
}

// Standard output in a file on the drive swept, under a name a pass
// matches: the sweep meets it like any other file and reports it. What
// is left is the DOS's: FreeDOS writes the entry of the open file back
// when it is closed, holding the output; DOSBox removes it.
TEST_F(EveryDos, ItsOwnOutputFileIsHandedToRemovalLikeAnyOther)
{
    pc.floppy('B');
    pc.floppy_file('B', "A.BAK");
    Result r = pc.run(Start().on("B").output_to_path("B:\\REPORT.TMP"));
    Expected want(0x07, Stdout::file);
    want.deleted("B:\\", "A.BAK");
    want.deleted("B:\\", "REPORT.TMP");
    EXPECT_TRUE(shows(r.screen, want.end()));
    EXPECT_EQ(r.status, 0);
    if (the_dos == Dos::freedos) {
        EXPECT_EQ(pc.floppy_tree('B'), std::vector<std::string>{"::/REPORT.TMP"});
        EXPECT_EQ(pc.floppy_bytes('B', "REPORT.TMP"), "\r\n\r\n\r\n\r\n\r\n");
    } else
        EXPECT_EQ(pc.floppy_tree('B'), std::vector<std::string>{});
}

// A standard output that takes nothing (here: closed by the program
// that started it) is reported once; the sweep is whole and the status
// is 1.
TEST_F(EveryDos, AStandardOutputThatCannotBeWrittenSetsTheStatus)
{
    pc.floppy('B');
    pc.floppy_file('B', "A.BAK");
    pc.floppy_dir('B', "WORK");
    pc.floppy_file('B', "WORK/B.OLD");
    Result r = pc.run(Start().on("B").output_closed());
    Expected want(0x07, Stdout::closed);
    want.deleted("B:\\", "A.BAK");
    want.deleted("B:\\WORK", "B.OLD");
    EXPECT_TRUE(shows(r.screen, want.end()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(pc.floppy_tree('B'), std::vector<std::string>{"::/WORK/"});
}

// DOSBox cannot make a hidden or system directory on a FAT image
// current; a DOS enters them, and they are swept like any other.
TEST_F(FreeDos, HiddenAndSystemDirectoriesAreEnteredAndSwept)
{
    pc.floppy('B');
    pc.floppy_dir('B', "HID", "+h");
    pc.floppy_file('B', "HID/A.BAK");
    pc.floppy_dir('B', "SYS", "+s");
    pc.floppy_file('B', "SYS/B.TMP", "+h");
    pc.floppy_dir('B', "SYS/BOTH", "+h +s");
    pc.floppy_file('B', "SYS/BOTH/C.OLD", "+s");
    pc.floppy_file('B', "SYS/BOTH/KEEP.TXT", "+h");
    Result r = pc.run(Start().on("B", "\\SYS"));
    Expected want(0x07);
    want.deleted("B:\\HID", "A.BAK");
    want.deleted("B:\\SYS", "B.TMP");
    want.deleted("B:\\SYS\\BOTH", "C.OLD");
    EXPECT_TRUE(shows(r.screen, want.end()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(pc.floppy_tree('B'), (std::vector<std::string>{"::/HID/", "::/SYS/", "::/SYS/BOTH/",
                                                             "::/SYS/BOTH/KEEP.TXT"}));
    EXPECT_EQ(r.cwd, "B:\\SYS");
}

// A standard output on a disk with no room left: DOS writes nothing and
// says so. The sweep is whole, the failure is reported once, after the
// report (standard output is written at the end), and the status is 1.
TEST_F(FreeDos, AStandardOutputOnAFullDiskIsReported)
{
    pc.floppy('B');
    pc.floppy_file('B', "A.BAK");
    pc.floppy_dir('B', "WORK");
    pc.floppy_file('B', "WORK/B.OLD");
    Result r = pc.run(Start().on("B").output_to("OUT.TXT").on_a_full_disk());
    Expected want(0x07, Stdout::file);
    want.deleted("B:\\", "A.BAK");
    want.deleted("B:\\WORK", "B.OLD");
    want.end();
    want.diagnostic("standard output: disk full");
    EXPECT_TRUE(shows(r.screen, want.screen));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.stdout_bytes, "");
    EXPECT_EQ(pc.floppy_tree('B'), std::vector<std::string>{"::/WORK/"});
}

// A .COM has its whole segment only when DOS has 64 KB to give: with
// less, nothing is done.
TEST_F(EveryDos, TooLittleMemoryRemovesNothing)
{
    pc.floppy('B');
    pc.floppy_file('B', "A.BAK");
    Result r = pc.run(Start().on("B").in_small_memory());
    DosScreen want(0x07);
    want.teletype("zunt: not enough memory\r\n");
    EXPECT_TRUE(shows(r.screen, want));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(pc.floppy_tree('B'), std::vector<std::string>{"::/A.BAK"});
}

// The deepest tree DOS can enter: 32 levels of one-letter names make 63
// characters below the root, DOS's limit. Each level is a nested sweep
// with its own directory text and search on the stack.
TEST_F(EveryDos, TheDeepestTreeIsSweptToTheBottom)
{
    pc.floppy('B');
    std::string path;
    for (int level = 0; level < 32; ++level) {
        path += (level > 0 ? "/" : "") + std::string(1, static_cast<char>('A' + level % 26));
        pc.floppy_dir('B', path);
    }
    pc.floppy_file('B', path + "/Z.BAK");
    pc.floppy_file('B', "A/TOP.BAK");
    Result r = pc.run(Start().on("B"));
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> tree = pc.floppy_tree('B');
    for (const std::string& entry : tree)
        EXPECT_EQ(entry.back(), '/') << entry << " was left";
    EXPECT_EQ(tree.size(), 32u);
    EXPECT_EQ(r.cwd, "B:\\");
}

// One level more than DOS can say: passed over with a line on standard
// error, the rest of the sweep goes on, and the status is 1.
TEST_F(EveryDos, ADirectoryTooDeepForDosIsPassedOver)
{
    pc.floppy('B');
    std::string path;
    for (char c = 'A'; c <= 'H'; ++c) {
        path += (c > 'A' ? "/" : "") + std::string(8, c);
        pc.floppy_dir('B', path);
    }
    std::string deepest = path.substr(0, path.rfind('/'));  // 62 characters below the root
    pc.floppy_file('B', deepest + "/DEEP.BAK");
    pc.floppy_file('B', path + "/LOST.BAK");
    pc.floppy_file('B', "AFTER.TMP");
    Result r = pc.run(Start().on("B"));
    auto text = [](std::string p) {
        for (char& c : p)
            if (c == '/')
                c = '\\';
        return "B:\\" + p;
    };
    Expected want(0x07);
    want.deleted("B:\\", "AFTER.TMP");
    want.deleted(text(deepest), "DEEP.BAK");
    want.diagnostic(text(path) + ": passed over: path too long");
    EXPECT_TRUE(shows(r.screen, want.end()));
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> tree = pc.floppy_tree('B');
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

class DosBoxStart : public ::testing::TestWithParam<StartCase> {
protected:
    void SetUp() override
    {
        if (the_dos != Dos::dosbox)
            GTEST_SKIP() << "DOSBox only: host directories as drives";
    }
};

// Only the current drive is swept, from its root, and the user is put
// back where they started.
TEST_P(DosBoxStart, TheUserIsBackWhereTheyStarted)
{
    const StartCase& c = GetParam();
    Machine pc(Dos::dosbox);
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
    Starts, DosBoxStart,
    ::testing::Values(StartCase{"root", "C", "\\", "C:\\", "C:\\"},
                      StartCase{"subdirectory", "C", "\\WORK\\SUB", "C:\\WORK\\SUB", "C:\\WORK\\SUB"},
                      StartCase{"other_drive", "D", "\\WORK", "D:\\WORK", "C:\\"}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

}  // namespace
}  // namespace dos_test

// Runs the cases of the DOS named first; skips them all (77) where that
// DOS cannot run.
int main(int argc, char** argv)
{
    using dos_test::Dos;
    std::string which = argc > 1 ? argv[1] : "";
    if (which != "dosbox" && which != "freedos") {
        std::cerr << "usage: " << argv[0] << " dosbox|freedos [gtest flags]\n";
        return 2;
    }
    dos_test::the_dos = which == "dosbox" ? Dos::dosbox : Dos::freedos;
    std::string missing = dos_test::missing_tools(dos_test::the_dos);
    if (!missing.empty()) {
        std::cout << "skipped: " << missing << "\n";
        return 77;
    }
    argv[1] = argv[0];
    --argc;
    ++argv;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
