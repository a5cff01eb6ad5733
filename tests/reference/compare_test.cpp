// The sweep that shares one listing per directory, with the read-ahead
// at work beside it or not, must remove and report exactly what the
// plain sweep does, which reads the directory for every search and reads
// nothing ahead. All run on identical generated drives, without a
// terminal.
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct SweepResult {
    int status = -1;
    std::string out, err;
    std::vector<std::string> left;
};

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> listing(const fs::path& root)
{
    std::vector<std::string> names;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it)
        names.push_back(it->path().lexically_relative(root).string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `binary` with `drive` as C: and its working directory there, in a
// session of its own (no controlling terminal).
SweepResult sweep(const char* binary, const fs::path& drive, const fs::path& scratch)
{
    fs::path out = scratch / "out", err = scratch / "err";
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int n = open("/dev/null", O_RDONLY);
        dup2(n, 0);
        dup2(o, 1);
        dup2(e, 2);
        if (chdir(drive.c_str()) != 0)
            _exit(126);
        setenv("ZUNT_DRIVE_C", drive.c_str(), 1);
        execl(binary, binary, static_cast<char*>(nullptr));
        _exit(127);
    }
    SweepResult r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(out);
    r.err = slurp(err);
    r.left = listing(drive);
    return r;
}

// A drive of `dirs` directories with names chosen to exercise the
// patterns: matches in several cases and with several dots, look-alikes,
// hidden and read-only files, directories named like patterns, links.
void generate(const fs::path& root, unsigned seed, int dirs)
{
    std::mt19937 rng(seed);
    auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
    const std::vector<std::string> stems = {"a", "Notes", "my file", ".hidden", "x.tar", "b b.c", "Z"};
    const std::vector<std::string> exts = {"bak", "BAK", "Tmp", "cps", "$$$", "old", "OLD", "txt",
                                           "bakup", "tmp.txt", "bak~", "c", "h", "olds", ""};
    const std::vector<std::string> dir_names = {"src", "OLD.BAK", "cache.tmp", ".git", "Docs",
                                                "a b", "x.old"};
    std::vector<fs::path> all = {root};
    for (int i = 0; i < dirs; ++i) {
        fs::path parent = all[rng() % all.size()];
        fs::path d = parent / (pick(dir_names) + std::to_string(i));
        fs::create_directory(d);
        all.push_back(d);
    }
    int n = 0;
    for (const fs::path& d : all) {
        int files = static_cast<int>(rng() % 12);
        for (int j = 0; j < files; ++j) {
            std::string ext = pick(exts);
            fs::path f = d / (pick(stems) + std::to_string(n++) + (ext.empty() ? "" : "." + ext));
            std::ofstream(f).put('x');
            if (rng() % 10 == 0)
                chmod(f.c_str(), 0444);
        }
        if (rng() % 8 == 0)  // relative, so that a copy of the drive links within itself
            fs::create_symlink(all[rng() % all.size()].lexically_relative(d),
                               d / ("link" + std::to_string(n++) + ".bak"));
    }
}

class Compare : public testing::TestWithParam<unsigned> {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/zunt-compare-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        top = tmpl;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(top, ec);
    }
    fs::path top;
};

TEST_P(Compare, SharedListingsSweepLikeThePlainWay)
{
    // The program as built (no reader starts on a drive in memory), and
    // with readers from the first listing on, as on a cold drive.
    const char* const builds[] = {ZUNT_BINARY, ZUNT_AT_ONCE_BINARY};
    fs::create_directories(top / "plain" / "drive");
    generate(top / "plain" / "drive", GetParam(), 300);
    for (const char* build : builds) {
        fs::path copy = top / fs::path(build).filename();
        fs::create_directories(copy);
        fs::copy(top / "plain" / "drive", copy / "drive",
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        ASSERT_EQ(listing(top / "plain" / "drive"), listing(copy / "drive"));
    }
    SweepResult plain = sweep(ZUNT_REFERENCE_BINARY, top / "plain" / "drive", top / "plain");
    EXPECT_NE(plain.err.find("DELETED ===> "), std::string::npos);  // the drive had matches
    EXPECT_NE(plain.err.find("NOT DELETED ===> "), std::string::npos);
    for (const char* build : builds) {
        SCOPED_TRACE(build);
        fs::path copy = top / fs::path(build).filename();
        SweepResult shared = sweep(build, copy / "drive", copy);
        EXPECT_EQ(shared.status, plain.status);
        EXPECT_EQ(shared.out, plain.out);
        EXPECT_EQ(shared.err, plain.err);
        EXPECT_EQ(shared.left, plain.left);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Compare, testing::Values(1u, 2u, 3u));

}  // namespace
