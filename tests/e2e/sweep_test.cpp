// What the sweep removes, what it leaves, where it goes, and in which
// order it reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "checks.h"
#include "tmux_pane.h"
#include "zunt_text.h"

namespace e2e {
namespace {

// All names share one root directory and one run, so a wrong match shows up both as a file missing
// from the disk and as an extra report line.
TEST(Sweep, RemovesFilesByTheTextAfterTheLastFullStop)
{
    struct Case {
        const char* name;
        bool removed;
    };
    const Case cases[] = {
        {"x.bak", true},
        {"NOTES.BAK", true},       // letter case does not count
        {"x.TmP", true},
        {"a.tar.bak", true},       // only the last full stop counts
        {".bak", true},            // nothing before the full stop
        {".x.bak", true},          // hidden
        {"     .bak", true},
        {"f.cps", true},
        {"f.$$$", true},
        {"f.old", true},
        {"a-rather-long-name.old", true},  // longer than the name field
        {"a.bakup", false},
        {"a.bak.txt", false},
        {"cake.bakery", false},
        {"a.bak~", false},
        {"a.bak.", false},         // the last full stop has nothing after it
        {"x.ba", false},
        {"xbak", false},
        {"bak", false},
        {"tmp", false},
        {"f.swp", false},          // named in the banner, not swept
        {"f.$$", false},
        {"     ", false},          // the blank pattern matches nothing
    };
    TempDrive drive;
    std::vector<std::string> want;
    for (const Case& c : cases) {
        drive.file(c.name);
        if (c.removed)
            want.push_back(deleted_trimmed("C:\\", c.name));
    }

    // The name matches the tmp pattern, so only the file type can keep it. It has no entry in
    // want, so a report line about it would fail the test as well.
    drive.fifo("pipe.tmp");  // only files and links are ever removed

    Pane pane = run_zunt(drive);
    SCOPED_TRACE(pane.dump());

    EXPECT_EQ(pane.status, 0);
    EXPECT_TRUE(drive.exists("pipe.tmp"));
    for (const Case& c : cases)
        EXPECT_EQ(drive.exists(c.name), !c.removed) << "\"" << c.name << "\"";
    // Which lines, whatever their order.
    std::vector<std::string> got = report(pane);
    // Sorting vectors instead of filling sets keeps duplicates, so a file reported twice still
    // fails.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

TEST(Sweep, ReportsPassByPassThenSubdirectoriesDepthFirst)
{
    TempDrive drive;
    // The names are created out of order and in mixed case, so that creation order, a case-blind
    // order or a single pass over all patterns would each give a different report.
    for (const char* f : {"z.bak", "m.old", "A.bak", "k.$$$", "a.BAK", "b.tmp", "_.bak", "c.cps",
                          "b/w.cps", "a/z.old", "a/deep/x.tmp", "a/y.bak", "B/q.bak"})
        drive.file(f);

    Pane pane = run_zunt(drive);
    SCOPED_TRACE(pane.dump());

    EXPECT_EQ(pane.status, 0);
    // A.bak, _.bak, a.BAK and z.bak begin with bytes 0x41, 0x5F, 0x61 and 0x7A, hence their order
    // within the bak pass. The passes start afresh in each directory: in a, y.bak comes before
    // z.old, and only then is deep entered.
    EXPECT_EQ(report(pane), (std::vector<std::string>{
                                // Each pattern in turn, names in byte order.
                                deleted_trimmed("C:\\", "A.bak"),
                                deleted_trimmed("C:\\", "_.bak"),
                                deleted_trimmed("C:\\", "a.BAK"),
                                deleted_trimmed("C:\\", "z.bak"),
                                deleted_trimmed("C:\\", "c.cps"),
                                deleted_trimmed("C:\\", "b.tmp"),
                                deleted_trimmed("C:\\", "k.$$$"),
                                deleted_trimmed("C:\\", "m.old"),
                                // Then the directories, in byte order, each
                                // swept before the ones inside it.
                                deleted_trimmed("C:\\B", "q.bak"),
                                deleted_trimmed("C:\\a", "y.bak"),
                                deleted_trimmed("C:\\a", "z.old"),
                                deleted_trimmed("C:\\a\\deep", "x.tmp"),
                                deleted_trimmed("C:\\b", "w.cps"),
                            }));
    // No file is left in these directories, yet none of them is removed.
    EXPECT_EQ(drive.tree(), (std::vector<std::string>{"B/", "a/", "a/deep/", "b/"}));
}

TEST(Sweep, EntersHiddenAndPatternNamedDirectoriesWithoutRemovingThem)
{
    TempDrive drive;
    drive.file("r.old");
    drive.file(".hidden/h.bak");
    drive.file(".hidden/.deeper/d.tmp");
    drive.file("OLD.BAK/in.tmp");
    // Being empty, this directory could be removed by a plain rmdir, so its survival shows that a
    // matching name is not enough.
    drive.dir("x.tmp");

    Pane pane = run_zunt(drive);
    SCOPED_TRACE(pane.dump());

    EXPECT_EQ(pane.status, 0);
    // The full stop is 0x2E and O is 0x4F, so .hidden and everything inside it is reported before
    // OLD.BAK. The x.tmp directory gets no line at all, not even a refusal.
    EXPECT_EQ(report(pane), (std::vector<std::string>{
                                deleted_trimmed("C:\\", "r.old"),
                                deleted_trimmed("C:\\.hidden", "h.bak"),
                                deleted_trimmed("C:\\.hidden\\.deeper", "d.tmp"),
                                deleted_trimmed("C:\\OLD.BAK", "in.tmp"),
                            }));
    EXPECT_EQ(drive.tree(),
              (std::vector<std::string>{".hidden/", ".hidden/.deeper/", "OLD.BAK/", "x.tmp/"}));
}

TEST(Sweep, RemovesSymbolicLinksAsLinksAndNeverFollowsThem)
{
    TempDrive drive;
    const auto target = drive.outside_file("target.tmp");
    drive.outside_file("full/a.bak");
    drive.outside_file("full/b.tmp");
    drive.symlink("link.tmp", target);
    // The link's own name matches no pattern, while the directory behind it holds two files that
    // do. Entering it would remove them and add lines to the report.
    drive.symlink("dirlink", drive.outside() / "full");
    drive.file("WORK/w.bak");
    // Relative to WORK, the target is the drive root, so following this link would lead back to
    // WORK again and again.
    drive.symlink("WORK/loop", "..");

    Pane pane = run_zunt(drive);
    SCOPED_TRACE(pane.dump());

    EXPECT_EQ(pane.status, 0);
    EXPECT_EQ(report(pane), (std::vector<std::string>{
                                deleted_trimmed("C:\\", "link.tmp"),
                                deleted_trimmed("C:\\WORK", "w.bak"),
                            }));
    // This exists() does not follow a final link, so false means the link itself is gone. The
    // std::filesystem::exists calls below check the real files.
    EXPECT_FALSE(drive.exists("link.tmp"));
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_TRUE(std::filesystem::exists(drive.outside() / "full/a.bak"));
    EXPECT_TRUE(std::filesystem::exists(drive.outside() / "full/b.tmp"));
    EXPECT_EQ(drive.tree(), (std::vector<std::string>{"WORK/", "WORK/loop", "dirlink"}));
}

// The program itself refuses read-only files, so this holds for root too.
TEST(Sweep, KeepsReadOnlyFileReportsItAndGoesOn)
{
    TempDrive drive;
    // On POSIX systems removing a file needs write permission on its directory, not on the file,
    // so unlink alone could succeed here and the refusal has to come from the program.
    drive.file("ro.bak", 0444);
    drive.file("rw.tmp");
    drive.file("WORK/after.old");

    Pane pane = run_zunt(drive);
    SCOPED_TRACE(pane.dump());

    // One refused file is enough for status 1, even though the other two are deleted.
    EXPECT_EQ(pane.status, 1);
    EXPECT_EQ(report(pane), (std::vector<std::string>{
                                "NOT DELETED ===> C:\\\\ro.bak       (read-only)",
                                deleted_trimmed("C:\\", "rw.tmp"),
                                deleted_trimmed("C:\\WORK", "after.old"),
                            }));
    EXPECT_TRUE(plain_row(pane, 5));
    ASSERT_TRUE(drive.exists("ro.bak"));
    struct stat st;
    ASSERT_EQ(::stat((drive.root() / "ro.bak").c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions, so this also catches a mode
    // that was changed for a delete attempt.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(drive.tree(), (std::vector<std::string>{"WORK/", "ro.bak"}));
}

TEST(Sweep, StartedInASubdirectorySweepsTheWholeDriveFromItsRoot)
{
    TempDrive drive;
    // The files lie above, in, below and beside the start directory WORK/A/B, so a sweep limited
    // to that subtree would miss some lines.
    for (const char* f : {"top.bak", "WORK/w.tmp", "WORK/A/a.cps", "WORK/A/B/here.old",
                          "WORK/A/B/C/below.$$$", "other/o.bak"})
        drive.file(f);

    Pane pane = run_zunt(drive, RunOptions().starting_in("WORK/A/B"));
    SCOPED_TRACE(pane.dump());

    EXPECT_EQ(pane.status, 0);
    EXPECT_EQ(pane.row(2), banner_row());
    EXPECT_EQ(report(pane), (std::vector<std::string>{
                                deleted_trimmed("C:\\", "top.bak"),
                                deleted_trimmed("C:\\WORK", "w.tmp"),
                                deleted_trimmed("C:\\WORK\\A", "a.cps"),
                                deleted_trimmed("C:\\WORK\\A\\B", "here.old"),
                                deleted_trimmed("C:\\WORK\\A\\B\\C", "below.$$$"),
                                deleted_trimmed("C:\\other", "o.bak"),
                            }));
    EXPECT_EQ(drive.tree(), (std::vector<std::string>{"WORK/", "WORK/A/", "WORK/A/B/",
                                                      "WORK/A/B/C/", "other/"}));
}

// Names come from the file system: an escape sequence or a line feed in
// one is shown, not acted on.
TEST(Sweep, ControlCharactersInNamesDoNotReachTheTerminal)
{
    TempDrive drive;
    // Sent raw, the terminal would take ESC and [31m as a colour change and show only red.bak.
    drive.file("\x1b[31mred.bak");
    drive.file("line\nfeed.tmp");

    Pane pane = run_zunt(drive);
    SCOPED_TRACE(pane.dump());

    EXPECT_EQ(pane.status, 0);
    EXPECT_TRUE(drive.tree().empty());
    const std::vector<std::string> rows = report(pane);
    // The indexing below needs both rows. The bak pass runs before the tmp pass, so red.bak is in
    // the first row and feed.tmp in the second.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].rfind("DELETED ===> C:\\\\", 0), 0u) << rows[0];
    // Which character stands in for ESC is left open; the visible rest of the sequence must be
    // there.
    EXPECT_NE(rows[0].find("[31mred.bak"), std::string::npos) << rows[0];
    EXPECT_EQ(rows[1].rfind("DELETED ===> C:\\\\line", 0), 0u) << rows[1];
    EXPECT_NE(rows[1].find("feed.tmp"), std::string::npos) << rows[1];
    for (const std::string& r : pane.rows)
        EXPECT_EQ(r.find('\x1b'), std::string::npos) << r;
    EXPECT_TRUE(plain_row(pane, 5));
    EXPECT_TRUE(plain_row(pane, 6));
}

}  // namespace
}  // namespace e2e
