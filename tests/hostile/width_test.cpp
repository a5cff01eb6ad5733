// A directory far wider than any the sweep is likely to meet.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "helpers.h"

namespace hostile {
namespace {

constexpr int entries = 200000;
constexpr int matching = 2000;
constexpr long rss_bound_kb = 200 * 1024;

bool matches(const std::string& name)
{
    auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = name.substr(dot + 1);
    for (char& ch : ext)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext == "bak" || ext == "cps" || ext == "tmp" || ext == "$$$" || ext == "old";
}

// Guards against a sweep whose memory grows with anything but one
// directory's listing, or that loses or repeats entries when a listing
// takes many reads: 200,000 entries in one directory, 2,000 of them
// matching (every pattern, in either case, and near misses beside them),
// with a subdirectory at the far end of the byte order.
TEST(Width, AHugeDirectoryIsSweptInFullWithBoundedMemory)
{
    const char* exts[] = {".bak", ".TMP", ".old", ".Cps", ".$$$"};
    const char* misses[] = {".txt", ".bakup", ".tmp.txt", ".ol", ""};

    TempDrive box;
    make_dir(box.at("wide"));
    int dir = ::open(box.at("wide").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    char name[64];
    for (int i = 0; i < entries; ++i) {
        bool hit = i % (entries / matching) == 0;
        const char* ext = hit ? exts[(i / (entries / matching)) % 5] : misses[i % 5];
        std::snprintf(name, sizeof name, "entry-%06d%s", i, ext);
        int fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << name;
        ::close(fd);
    }
    ::close(dir);
    make_dir(box.at("wide/~last"));
    make_file(box.at("wide/~last/inner.bak"));

    // The same program on an empty drive, started from this process as it
    // is now: what the peak owes to the program itself and to the copy of
    // the test process that fork makes.
    TempDrive empty;
    Detached baseline = run_detached(empty);

    Detached r = run_detached(box);
    SCOPED_TRACE(r.describe());
    std::printf("peak RSS: %ld kB on %d entries, %ld kB on an empty drive\n", r.max_rss_kb,
                entries, baseline.max_rss_kb);
    RecordProperty("peak_rss_kb", static_cast<int>(r.max_rss_kb));
    RecordProperty("baseline_rss_kb", static_cast<int>(baseline.max_rss_kb));

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(deleted_count(r.err), static_cast<std::size_t>(matching) + 1);
    EXPECT_FALSE(box.exists("wide/~last/inner.bak"));
    EXPECT_LT(r.max_rss_kb, rss_bound_kb);

    int left = 0, left_matching = 0;
    DIR* d = ::opendir(box.at("wide").c_str());
    ASSERT_NE(d, nullptr);
    while (struct dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == ".." || n == "~last")
            continue;
        ++left;
        if (matches(n)) {
            ++left_matching;
            ADD_FAILURE() << "left: " << n;
            if (left_matching > 10)
                break;
        }
    }
    ::closedir(d);
    EXPECT_EQ(left_matching, 0);
    EXPECT_EQ(left, entries - matching);
}

}  // namespace
}  // namespace hostile
