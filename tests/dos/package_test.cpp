// The DOS package: the program and a README.TXT with CR LF line ends,
// the same bytes however and wherever it is made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "machine.h"

namespace fs = std::filesystem;

namespace dos_test {
namespace {

const fs::path build_dir = ZUNT_DOS_DIR;
const fs::path package = build_dir / ("zunt-" ZUNT_VERSION "-dos.zip");

class DosPackage : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (the_dos != Dos::dosbox)
            GTEST_SKIP() << "checked in the DOSBox run";
        if (!fs::exists(package))
            GTEST_SKIP() << "no " << package << " (the DOS build makes it with zip)";
        for (const char* tool : {"zip", "unzip"})
            if (spawn({"sh", "-c", std::string("command -v ") + tool}, {}, pc.base(),
                      pc.base() / "which.log") != 0)
                GTEST_SKIP() << "no " << tool;
    }

    // A member of `zip`, as unzip gives it.
    std::string member(const fs::path& zip, const std::string& name)
    {
        fs::path out = pc.base() / ("member-" + name);
        fs::remove(out);
        EXPECT_EQ(spawn({"sh", "-c", "unzip -p \"$0\" \"$1\" > \"$2\"", zip.string(), name,
                         out.string()},
                        {}, pc.base(), pc.base() / "unzip.log"),
                  0);
        return read_file(out);
    }

    // The package made again by its script, under `umask`.
    fs::path make_again(const std::string& stage, const std::string& umask)
    {
        fs::path out = pc.base() / (stage + ".zip");
        int rc = spawn({"sh", "-c", "umask " + umask + " && exec \"$@\"", "sh", "cmake",
                        "-DPROGRAM=" + (build_dir / "ZUNT.COM").string(),
                        "-DREADME=" ZUNT_SOURCE_DIR "/src/platform/dos/README.TXT.in",
                        "-DVERSION=" ZUNT_VERSION, "-DSOURCE_DIR=" ZUNT_SOURCE_DIR,
                        "-DSTAGE=" + (pc.base() / stage).string(), "-DZIP=zip",
                        "-DOUTPUT=" + out.string(), "-P",
                        ZUNT_SOURCE_DIR "/cmake/dos-zip.cmake"},
                       {}, pc.base(), pc.base() / (stage + ".log"));
        EXPECT_EQ(rc, 0) << read_file(pc.base() / (stage + ".log"));
        return out;
    }

    Machine pc{the_dos};  // for its temporary directory
};

TEST_F(DosPackage, HoldsTheProgramAndAReadmeWithCrLf)
{
    EXPECT_EQ(member(package, "ZUNT.COM"), read_file(build_dir / "ZUNT.COM"));
    std::string readme = member(package, "README.TXT");
    ASSERT_FALSE(readme.empty());
    EXPECT_NE(readme.find("ZUNT " ZUNT_VERSION), std::string::npos);
    for (std::size_t at = readme.find('\n'); at != std::string::npos; at = readme.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && readme[at - 1] == '\r') << "a bare line feed at byte " << at;
    EXPECT_EQ(readme.substr(readme.size() - 2), "\r\n");

    fs::path listing = pc.base() / "listing.log";
    spawn({"unzip", "-Z1", package.string()}, {}, pc.base(), listing);
    EXPECT_EQ(read_file(listing), "ZUNT.COM\nREADME.TXT\n");
}

TEST_F(DosPackage, IsTheSameWhereverAndHoweverItIsMade)
{
    fs::path a = make_again("stage-a", "022");
    fs::path b = make_again("stage-b", "077");
    std::string bytes = read_file(a);
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(bytes == read_file(b)) << "two makings of the package differ";
}

}  // namespace
}  // namespace dos_test
