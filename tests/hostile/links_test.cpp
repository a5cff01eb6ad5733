// Symbolic links on the drive: never followed, removed as links when
// their name matches.
#include <gtest/gtest.h>

#include "helpers.h"

namespace hostile {
namespace {

// Guards against following a link anywhere in the sweep: a link to a
// directory beside the drive full of matching files must not be entered,
// matching links (to an outside file, to an outside directory, dangling)
// are removed as links, and their targets stay as they were.
TEST(Links, AreRemovedAsLinksAndNeverFollowed)
{
    TempDrive box;
    fill_with_bait(box.outside());
    make_file(box.outside().string() + "/target.txt", 0644, "target");
    const Snapshot outside_before = snapshot(box.outside());

    make_symlink(box.outside(), box.at("into-outside"));
    make_symlink("../outside", box.at("relative-outside"));
    make_dir(box.at("sub"));
    make_symlink(box.outside().string() + "/sub", box.at("sub/deep-link"));
    make_symlink(box.outside().string() + "/target.txt", box.at("x.bak"));
    make_symlink(box.outside().string() + "/x.bak", box.at("sub/y.tmp"));  // to a matching file
    make_symlink(box.outside(), box.at("dir-link.old"));           // to a directory
    make_symlink(box.at("nowhere"), box.at("dangling.cps"));
    make_file(box.at("sub/own.bak"));

    Detached r = run_detached(box);
    SCOPED_TRACE(r.describe());

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(snapshot(box.outside()), outside_before);
    for (const char* gone : {"x.bak", "sub/y.tmp", "dir-link.old", "dangling.cps", "sub/own.bak"})
        EXPECT_FALSE(box.exists(gone)) << gone;
    for (const char* kept : {"into-outside", "relative-outside", "sub/deep-link"})
        EXPECT_TRUE(box.exists(kept)) << kept;
    EXPECT_EQ(diagnostics(r.err), std::vector<std::string>{});
    EXPECT_EQ(deleted_count(r.err), 5u);
    EXPECT_TRUE(only_line_breaks(r.out));
}

// Guards against a sweep that goes round a loop of links (or one that
// points back at the drive or at itself) until it runs out of depth,
// handles or time: a link loop costs nothing, not even a diagnostic.
TEST(Links, LoopsCostNothing)
{
    TempDrive box;
    fill_with_bait(box.outside());
    const Snapshot outside_before = snapshot(box.outside());

    make_dir(box.at("a/b"));
    make_symlink(".", box.at("self"));
    make_symlink(box.root(), box.at("a/root"));
    make_symlink("..", box.at("a/b/up"));
    make_symlink("../../a", box.at("a/b/again"));
    make_symlink("ping", box.at("pong"));
    make_symlink("pong", box.at("ping"));
    make_symlink("loop.bak", box.at("loop.bak"));
    make_file(box.at("a/b/z.tmp"));

    DetachedOptions options;
    options.cwd = "a/b";  // started below the root, it still sweeps the whole drive
    Detached r = run_detached(box, options);
    SCOPED_TRACE(r.describe());

    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.killed);
    EXPECT_EQ(snapshot(box.outside()), outside_before);
    EXPECT_FALSE(box.exists("a/b/z.tmp"));
    EXPECT_FALSE(box.exists("loop.bak"));  // a matching link, even one to itself
    for (const char* kept : {"self", "a/root", "a/b/up", "a/b/again", "ping", "pong"})
        EXPECT_TRUE(box.exists(kept)) << kept;
    EXPECT_EQ(diagnostics(r.err), std::vector<std::string>{});
    // One report line for each of the two files, no more: nothing was
    // visited twice.
    EXPECT_EQ(deleted_count(r.err), 2u);
}

}  // namespace
}  // namespace hostile
