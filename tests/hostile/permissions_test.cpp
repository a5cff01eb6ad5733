// What an unprivileged user may not do on the drive.
//
// Run as root, the test makes the drive and hands the parts a user may
// change to nobody, and the program runs as nobody; run as anyone else,
// the program runs as that user, whom the same modes keep out.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "helpers.h"

namespace hostile {
namespace {

struct Denied {
    const char* dir;       // made with `mode`, owned by root
    mode_t mode;
    const char* file;      // a matching file inside it
    const char* expect;    // "passed over", or the report of the file
    const char* guards;
};

const Denied denied[] = {
    {"locked", 0000, "x.bak", "zunt: C:\\locked: passed over: permission denied",
     "a directory no one may read or search is passed over with a diagnostic"},
    {"search-only", 0111, "v.tmp", "zunt: C:\\search-only: cannot be read: permission denied",
     "a directory that may be searched but not read is entered, as on DOS, but cannot be "
     "listed: said once, for all the searches made there"},
    {"sealed", 0555, "y.bak", "NOT DELETED ===> C:\\sealed\\y.bak (permission denied)",
     "a file in a directory the user may not write is refused, not reported deleted"},
    // The listing shows the file but the look at it is refused: a search
    // that took it for gone left it neither removed nor reported, with
    // exit status 0.
    {"list-only", 0444, "w.old",
     "NOT DELETED ===> C:\\list-only\\w.old (permission denied)",
     "a directory that may be read but not searched: its matching file cannot be "
     "removed, and must be reported so"},
};

// The report of `path` (a directory text and name), without the padding
// after the name.
std::string report_of(const std::vector<std::string>& lines, const std::string& path)
{
    for (const std::string& line : lines) {
        std::size_t at = line.find(path);
        if (at == std::string::npos)
            continue;
        std::string tail = line.substr(at + path.size());
        tail.erase(0, tail.find_first_not_of(' '));
        return line.substr(0, at + path.size()) + (tail.empty() ? "" : " " + tail);
    }
    return "(no report of " + path + ")";
}

TEST(Permissions, WhatTheUserMayNotDoIsReportedAndTheRestIsSwept)
{
    const bool root = running_as_root();
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (root) {
        struct passwd* pw = ::getpwnam("nobody");
        if (pw == nullptr)
            GTEST_SKIP() << "running as root, and there is no user nobody to run as";
        uid = pw->pw_uid;
        gid = pw->pw_gid;
    }
    auto give = [&](const std::string& path) {
        if (root) {
            ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path;
        }
    };

    TempDrive box;
    if (root && !reachable_by_others(box.root()))
        GTEST_SKIP() << "nobody cannot reach the temporary directory " << box.base()
                     << " (set TMPDIR to a directory everyone may enter)";
    give(box.root());
    fill_with_bait(box.outside());
    const Snapshot outside_before = snapshot(box.outside());

    make_file(box.at("a.bak"));
    make_file(box.at("ro.bak"), 0444);
    make_dir(box.at("sub"));
    make_file(box.at("sub/z.tmp"));
    make_file(box.at("zz.old"));
    for (const char* p : {"a.bak", "ro.bak", "sub", "sub/z.tmp", "zz.old"})
        give(box.at(p));
    for (const Denied& d : denied) {
        make_dir(box.at(d.dir));
        make_file(box.at(d.dir).string() + "/" + d.file);
        make_dir(box.at(d.dir).string() + "/inner");
        ASSERT_EQ(::chmod(box.at(d.dir).c_str(), d.mode), 0);
    }

    DetachedOptions options;
    options.as_nobody = root;
    Detached r = run_detached(box, options);
    SCOPED_TRACE(r.describe());

    // Looking in needs the permissions the program lacked.
    for (const Denied& d : denied)
        ASSERT_EQ(::chmod(box.at(d.dir).c_str(), 0755), 0);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(snapshot(box.outside()), outside_before);
    std::vector<std::string> lines = reports(r.err);
    std::vector<std::string> diags = diagnostics(r.err);

    // Everything the user may remove is gone, and reported so.
    for (const char* gone : {"a.bak", "sub/z.tmp", "zz.old"}) {
        EXPECT_FALSE(box.exists(gone)) << gone;
    }
    EXPECT_EQ(report_of(lines, "C:\\\\a.bak"), "DELETED ===> C:\\\\a.bak");
    EXPECT_EQ(report_of(lines, "C:\\sub\\z.tmp"), "DELETED ===> C:\\sub\\z.tmp");
    // Read-only is refused, for root as for anyone.
    EXPECT_TRUE(box.exists("ro.bak"));
    EXPECT_EQ(report_of(lines, "C:\\\\ro.bak"), "NOT DELETED ===> C:\\\\ro.bak (read-only)");

    for (const Denied& d : denied) {
        SCOPED_TRACE(d.guards);
        const std::string file = std::string(d.dir) + "/" + d.file;
        EXPECT_TRUE(box.exists(file)) << file;
        std::string expect = d.expect;
        if (expect.starts_with("zunt: ")) {
            EXPECT_EQ(std::count(diags.begin(), diags.end(), expect), 1) << expect;
        } else {
            std::string path = "C:\\" + std::string(d.dir) + "\\" + d.file;
            EXPECT_EQ(report_of(lines, path), expect);
        }
    }
}


// Sets or clears the inode flags `flags` (FS_IMMUTABLE_FL, FS_APPEND_FL)
// of `path`, as chattr does; false when the filesystem has no such flags.
bool set_inode_flags(const std::string& path, int flags, bool on)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int now = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &now) == 0;
    now = on ? now | flags : now & ~flags;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &now) == 0;
    ::close(fd);
    return ok;
}

// The system forbids removing these whatever the modes say: its words
// for that are "operation not permitted", not "permission denied" (which
// would send the user to change modes that already allow it).
TEST(Permissions, WhatTheSystemForbidsIsReportedAsNotPermitted)
{
    if (!running_as_root())
        GTEST_SKIP() << "needs root, to make immutable files and run as nobody";
    struct passwd* pw = ::getpwnam("nobody");
    if (pw == nullptr)
        GTEST_SKIP() << "there is no user nobody to run as";
    TempDrive box;
    if (!reachable_by_others(box.root()))
        GTEST_SKIP() << "nobody cannot reach the temporary directory " << box.base()
                     << " (set TMPDIR to a directory everyone may enter)";
    ASSERT_EQ(::lchown(box.root().c_str(), pw->pw_uid, pw->pw_gid), 0);

    // A sticky directory anyone may write: root's file in it is not
    // nobody's to remove.
    make_dir(box.at("sticky"));
    ASSERT_EQ(::chmod(box.at("sticky").c_str(), 01777), 0);
    make_file(box.at("sticky/s.bak"), 0666);
    // Files in nobody's own directory, made immutable or append-only.
    make_dir(box.at("flagged"));
    ASSERT_EQ(::lchown(box.at("flagged").c_str(), pw->pw_uid, pw->pw_gid), 0);
    const struct {
        const char* file;
        int flag;
    } flagged[] = {{"flagged/a.bak", FS_APPEND_FL}, {"flagged/i.bak", FS_IMMUTABLE_FL}};
    std::vector<std::string> refused = {"sticky/s.bak"};
    for (const auto& f : flagged) {
        make_file(box.at(f.file), 0666);
        ASSERT_EQ(::lchown(box.at(f.file).c_str(), pw->pw_uid, pw->pw_gid), 0);
        if (set_inode_flags(box.at(f.file), f.flag, true))
            refused.push_back(f.file);
    }
    make_file(box.at("flagged/plain.tmp"));
    ASSERT_EQ(::lchown(box.at("flagged/plain.tmp").c_str(), pw->pw_uid, pw->pw_gid), 0);

    DetachedOptions options;
    options.as_nobody = true;
    Detached r = run_detached(box, options);
    SCOPED_TRACE(r.describe());
    for (const auto& f : flagged)
        set_inode_flags(box.at(f.file), f.flag, false);

    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(box.exists("flagged/plain.tmp"));
    std::vector<std::string> lines = reports(r.err);
    for (const std::string& file : refused) {
        EXPECT_TRUE(box.exists(file)) << file;
        std::string path = "C:\\" + file;
        std::replace(path.begin(), path.end(), '/', '\\');
        EXPECT_EQ(report_of(lines, path), "NOT DELETED ===> " + path + " (operation not permitted)");
    }
}

}  // namespace
}  // namespace hostile
