// Trees far deeper than a directory text can name, and far deeper than
// PATH_MAX.
//
// Directory texts have room for 2047 characters; a directory whose text
// would be longer is passed over with one diagnostic, and nothing below
// it is visited, so the cost of a chain is bounded by what fits. The
// chains are made and looked at through handles, one level at a time,
// since no path can reach their bottom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "helpers.h"

namespace hostile {
namespace {

constexpr std::size_t text_room = 2047;

struct Chain {
    std::string name;                  // of every level, but
    std::map<int, std::string> except; // these, by level (1 is just below the root)
    int levels;

    std::string name_at(int level) const
    {
        auto it = except.find(level);
        return it != except.end() ? it->second : name;
    }
    // The directory text of `level`.
    std::string text_at(int level) const
    {
        std::string text = "C:\\";
        for (int i = 1; i <= level; ++i)
            text += (i > 1 ? "\\" : "") + name_at(i);
        return text;
    }
    // The deepest level whose text fits.
    int last_fitting() const
    {
        std::size_t len = 2;  // "C:", each level adds "\" and its name
        for (int i = 1; i <= levels; ++i) {
            len += 1 + name_at(i).size();
            if (len > text_room)
                return i - 1;
        }
        return levels;
    }
};

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept
    {
        if (this != &o) {
            reset(o.fd_);
            o.fd_ = -1;
        }
        return *this;
    }
    int get() const { return fd_; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

constexpr int dir_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Makes the chain below `root`, with a matching file "m.bak" at each of
// `marks`. Returns a handle of its bottom.
Fd build_chain(const std::string& root, const Chain& c, const std::set<int>& marks)
{
    Fd fd(::open(root.c_str(), dir_flags));
    for (int level = 1; level <= c.levels; ++level) {
        std::string name = c.name_at(level);
        if (::mkdirat(fd.get(), name.c_str(), 0755) != 0)
            throw std::runtime_error("mkdirat level " + std::to_string(level) + ": " +
                                     std::strerror(errno));
        fd = Fd(::openat(fd.get(), name.c_str(), dir_flags));
        if (fd.get() < 0)
            throw std::runtime_error("openat level " + std::to_string(level));
        if (marks.count(level)) {
            int f = ::openat(fd.get(), "m.bak", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (f < 0)
                throw std::runtime_error("create m.bak at level " + std::to_string(level));
            ::close(f);
        }
    }
    return fd;
}

// The marks whose file is still there.
std::set<int> marks_left(const std::string& root, const Chain& c, const std::set<int>& marks)
{
    std::set<int> left;
    Fd fd(::open(root.c_str(), dir_flags));
    for (int level = 1; level <= c.levels && fd.get() >= 0; ++level) {
        fd = Fd(::openat(fd.get(), c.name_at(level).c_str(), dir_flags));
        struct stat st;
        if (marks.count(level) && fd.get() >= 0 &&
            ::fstatat(fd.get(), "m.bak", &st, AT_SYMLINK_NOFOLLOW) == 0)
            left.insert(level);
    }
    return left;
}

struct DepthCase {
    const char* name;
    std::vector<Chain> chains;
    std::set<int> marks;     // levels with a matching file, in every chain deep enough
    bool start_at_bottom;    // working directory at the bottom of the first chain
    const char* guards;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class Depth : public testing::TestWithParam<DepthCase> {};

TEST_P(Depth, SweepsWhatFitsAndPassesOverTheRestOnce)
{
    const DepthCase& c = GetParam();
    SCOPED_TRACE(c.guards);
    TempDrive box;
    fill_with_bait(box.outside());
    const Snapshot outside_before = snapshot(box.outside());

    Fd bottom;
    for (std::size_t i = 0; i < c.chains.size(); ++i) {
        Fd b = build_chain(box.root(), c.chains[i], c.marks);
        if (i == 0)
            bottom = std::move(b);
    }

    DetachedOptions options;
    options.open_files = 1024;
    if (c.start_at_bottom) {
        options.cwd_fd = bottom.get();
        options.memcheck = true;  // a text that was never written is only seen there
    }
    Detached r = run_detached(box, options);
    bottom.reset();
    SCOPED_TRACE(r.describe());

    ASSERT_NE(r.status, 99) << "memcheck found an error";
    ASSERT_EQ(r.signal, 0) << "crashed";
    ASSERT_FALSE(r.killed);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(snapshot(box.outside()), outside_before);

    std::vector<std::string> want_diagnostics;
    for (const Chain& chain : c.chains) {
        int fits = chain.last_fitting();
        std::set<int> want_left;
        for (int m : c.marks)
            if (m > fits && m <= chain.levels)
                want_left.insert(m);
        EXPECT_EQ(marks_left(box.root(), chain, c.marks), want_left)
            << "chain " << chain.name << ": every level down to " << fits
            << " is swept, none below";
        if (fits < chain.levels)
            want_diagnostics.push_back("zunt: " + chain.text_at(fits + 1) +
                                       ": path too long, passed over");
    }
    EXPECT_EQ(diagnostics(r.err), want_diagnostics) << "one diagnostic for each chain";
}

const std::set<int> mark_levels = {1, 2, 500, 1021, 1022, 1023, 1024, 2999, 3000, 29999, 30000};

INSTANTIATE_TEST_SUITE_P(Chains, Depth, testing::Values(
    DepthCase{"ThreeThousandLevels",
              {Chain{"a", {{1022, "bb"}}, 3000}, Chain{"z", {}, 1100}},
              mark_levels, false,
              "recursion and handles over a long chain; the level whose text is exactly "
              "2047 characters is swept and the next is not; one diagnostic per chain, not "
              "one per level below the limit"},
    DepthCase{"ThirtyThousandLevels",
              {Chain{"a", {}, 30000}},
              mark_levels, false,
              "a chain more than ten times deeper than PATH_MAX allows: the cost stops at "
              "what fits"},
    // Run under memcheck: a program that ignored a failing getcwd() here
    // handed its never-written start directory to chdir() at the end.
    DepthCase{"StartedAtTheBottom",
              {Chain{"a", {}, 1100}},
              mark_levels, true,
              "a working directory whose text is over 2047 characters: the drive is "
              "still found and swept from its root, and the program neither crashes nor "
              "reads a directory text that was never written"}),
    [](const testing::TestParamInfo<DepthCase>& info) { return info.param.name; });


// A small stack: the sweep goes as deep as the stack it was given allows
// (a soft RLIMIT_STACK well below what the deepest directory text would
// take), and passes over the rest of each branch with one diagnostic,
// instead of overflowing it.
class SmallStack : public testing::TestWithParam<rlim_t> {};

TEST_P(SmallStack, GoesNoDeeperThanItsRoomAndSaysWhereItStopped)
{
    TempDrive box;
    const std::vector<Chain> chains = {Chain{"a", {}, 1100}, Chain{"z", {}, 1100}};
    std::set<int> marks = {1};
    for (int level = 100; level <= 1100; level += 100)
        marks.insert(level);
    for (const Chain& chain : chains)
        build_chain(box.root(), chain, marks);

    DetachedOptions options;
    options.open_files = 1024;
    options.stack_size = GetParam() * 1024;
    Detached r = run_detached(box, options);
    SCOPED_TRACE(r.describe());

    ASSERT_EQ(r.signal, 0) << "crashed";
    ASSERT_FALSE(r.killed);
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> diags = diagnostics(r.err);
    ASSERT_EQ(diags.size(), chains.size()) << "one diagnostic for each chain";
    std::vector<std::string> lines = reports(r.err);
    for (std::size_t i = 0; i < chains.size(); ++i) {
        const Chain& chain = chains[i];
        // The level passed over: the diagnostic names its text.
        int stopped = 0;
        for (int level = 2; level <= chain.last_fitting(); ++level)
            if (diags[i] == "zunt: " + chain.text_at(level) + ": passed over: too deep for the stack")
                stopped = level;
        ASSERT_NE(stopped, 0) << "chain " << chain.name << ": " << diags[i];
        std::set<int> want_left;
        for (int m : marks)
            if (m >= stopped)
                want_left.insert(m);
        EXPECT_EQ(marks_left(box.root(), chain, marks), want_left)
            << "chain " << chain.name << ": every level above " << stopped << " is swept";
        for (int m : marks)
            if (m < stopped) {
                std::string line = "DELETED ===> " + chain.text_at(m) + "\\m.bak";
                EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end())
                    << "removed without its line: " << chain.text_at(m);
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, SmallStack, testing::Values(512, 1024, 2048),
                         [](const testing::TestParamInfo<rlim_t>& info) {
                             return std::to_string(info.param) + "KiB";
                         });

}  // namespace
}  // namespace hostile
