// Other filesystems mounted inside the drive are never entered. A mount
// is the drive's edge, not a fault: it is passed over without a
// diagnostic and leaves the exit status alone.
//
// These need root and a kernel that lets the test mount; otherwise they
// are skipped with the reason.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

#include "helpers.h"

namespace hostile {
namespace {

// Moves the test process (and so the program it starts) into a mount
// namespace of its own, once, where nothing propagates back to the host:
// a mount the test leaves behind, killed by a timeout say, dies with it.
// Where that is not allowed the mounts are made on the host, and undone
// all the same.
void private_mounts()
{
    static const bool done = ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    (void)done;
}

// A mount that is undone (lazily, so a busy one goes too) when the test
// ends, however it ends.
class Mount {
public:
    Mount(const std::string& source, const std::string& target, const char* type,
          unsigned long flags, const char* data)
        : target_(target)
    {
        if (::mount(source.c_str(), target.c_str(), type, flags, data) == 0)
            mounted_ = true;
        else
            error_ = std::strerror(errno);
    }
    ~Mount()
    {
        if (mounted_)
            ::umount2(target_.c_str(), MNT_DETACH);
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }

private:
    std::string target_;
    bool mounted_ = false;
    std::string error_;
};

enum class Source { tmpfs, outside, drive_itself };

struct MountCase {
    const char* name;
    Source source;
    const char* guards;
};

void PrintTo(const MountCase& c, std::ostream* os) { *os << c.name; }

class Mounts : public testing::TestWithParam<MountCase> {};

TEST_P(Mounts, AMountInsideTheDriveIsPassedOver)
{
    const MountCase& c = GetParam();
    SCOPED_TRACE(c.guards);
    if (!running_as_root())
        GTEST_SKIP() << "mounting needs root";

    private_mounts();
    TempDrive box;
    fill_with_bait(box.outside());
    make_file(box.at("a.bak"));
    make_dir(box.at("m/point"));
    make_file(box.at("zz.tmp"));  // swept after the mount point

    const std::string point = box.at("m/point");
    const char* type = c.source == Source::tmpfs ? "tmpfs" : nullptr;
    unsigned long flags = c.source == Source::tmpfs ? 0 : MS_BIND;
    std::string source = c.source == Source::tmpfs    ? std::string("zunt-hostile")
                         : c.source == Source::outside ? box.outside().string()
                                                       : box.root().string();
    Mount mount(source, point, type, flags, c.source == Source::tmpfs ? "size=1m" : nullptr);
    if (!mount.mounted())
        GTEST_SKIP() << "cannot mount here: " << mount.error();
    if (c.source == Source::tmpfs)
        fill_with_bait(point);
    // Seen again through its own bind mount, the drive would show this
    // file a second time, and it would be refused a second time.
    const bool witness = c.source == Source::drive_itself;
    if (witness)
        make_file(box.at("ro.bak"), 0444);
    const Snapshot inside_before = snapshot(point);
    const Snapshot outside_before = snapshot(box.outside());

    Detached r = run_detached(box);
    SCOPED_TRACE(r.describe());

    // The drive seen again through its own bind mount loses the drive's
    // matching files as it should; the other two must not change at all.
    if (c.source != Source::drive_itself) {
        EXPECT_EQ(snapshot(point), inside_before) << "the mounted tree was swept";
    }
    EXPECT_EQ(deleted_count(r.err), 2u);
    EXPECT_EQ(snapshot(box.outside()), outside_before);
    EXPECT_EQ(not_deleted_count(r.err), witness ? 1u : 0u) << "the drive was swept twice";
    EXPECT_EQ(r.status, witness ? 1 : 0);
    EXPECT_EQ(diagnostics(r.err), std::vector<std::string>{});
    EXPECT_FALSE(box.exists("a.bak"));
    EXPECT_FALSE(box.exists("zz.tmp"));
}

// A bind mount shares the device number of the drive, so a device check
// alone would let the sweep into it: BindOfOutside would remove the
// outside tree's matching files, BindOfTheDriveItself would sweep the
// drive a second time.
INSTANTIATE_TEST_SUITE_P(Kinds, Mounts, testing::Values(
    MountCase{"Tmpfs", Source::tmpfs,
              "a filesystem of its own, with its own device number"},
    MountCase{"BindOfOutside", Source::outside,
              "a bind mount of a tree beside the drive: same device number, reached "
              "without any link"},
    MountCase{"BindOfTheDriveItself", Source::drive_itself,
              "a bind mount of the drive's root inside the drive: the sweep must not "
              "go round it again"}),
    [](const testing::TestParamInfo<MountCase>& info) { return info.param.name; });

}  // namespace
}  // namespace hostile
