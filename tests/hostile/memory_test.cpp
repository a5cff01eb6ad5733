// Memory that runs out: a directory too wide to be listed in the memory
// left is passed over with one diagnostic, and the sweep goes on.
#include <gtest/gtest.h>

#include <string>

#include "helpers.h"

namespace hostile {
namespace {

TEST(Memory, ADirectoryThatCannotBeListedIsPassedOverAndTheSweepGoesOn)
{
#ifndef SMALL_HEAP_LIBRARY
    GTEST_SKIP() << "the sanitizers' allocator replaces the C library's, which the test "
                    "makes fail";
#else
    TempDrive box;
    make_dir(box.at("A"));
    make_file(box.at("A/b.bak"));
    make_file(box.at("r.old"));
    // Its listing needs blocks of more than 64 KiB: 5,000 entries.
    make_dir(box.at("W"));
    for (int i = 0; i < 5000; ++i)
        make_file(box.at("W/f" + std::to_string(i) + ".txt"));
    make_file(box.at("W/x.bak"));
    make_dir(box.at("Z"));
    make_file(box.at("Z/z.tmp"));

    DetachedOptions options;
    options.set_env = {"LD_PRELOAD=" SMALL_HEAP_LIBRARY, "SMALL_HEAP_MAX_BLOCK=65536"};
    Detached r = run_detached(box, options);
    SCOPED_TRACE(r.describe());

    ASSERT_EQ(r.signal, 0) << "ended by an allocation failure";
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(diagnostics(r.err),
              std::vector<std::string>{"zunt: C:\\W: cannot be read: not enough memory"});
    EXPECT_TRUE(box.exists("W/x.bak")) << "found in a directory that was never listed";
    std::vector<std::string> lines = reports(r.err);
    EXPECT_EQ(lines, (std::vector<std::string>{"DELETED ===> C:\\\\r.old", "DELETED ===> C:\\A\\b.bak",
                                               "DELETED ===> C:\\Z\\z.tmp"}));
    for (const char* gone : {"r.old", "A/b.bak", "Z/z.tmp"})
        EXPECT_FALSE(box.exists(gone)) << gone;
    // Standard output's line breaks are all written out: three of the
    // banner's and one for each report line.
    std::string breaks;
    for (std::size_t i = 0; i < 3 + lines.size(); ++i)
        breaks += "\r\n";
    EXPECT_EQ(r.out, breaks);
#endif
}

}  // namespace
}  // namespace hostile
