// The DOS package: the program, a README.TXT and the licence as
// LICENSE.TXT, both with CR LF line ends, the same bytes however and
// wherever it is made.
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
                        "-DLICENSE=" ZUNT_SOURCE_DIR "/LICENSE",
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

// Every line feed of `text` ends a CR LF pair, and so does the text.
::testing::AssertionResult in_cr_lf(const std::string& text)
{
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        if (at == 0 || text[at - 1] != '\r')
            return ::testing::AssertionFailure() << "a bare line feed at byte " << at;
    if (text.size() < 2 || text.substr(text.size() - 2) != "\r\n")
        return ::testing::AssertionFailure() << "no CR LF at the end";
    return ::testing::AssertionSuccess();
}

TEST_F(DosPackage, HoldsTheProgramAReadmeAndTheLicenceWithCrLf)
{
    EXPECT_EQ(member(package, "ZUNT.COM"), read_file(build_dir / "ZUNT.COM"));
    std::string readme = member(package, "README.TXT");
    EXPECT_NE(readme.find("ZUNT " ZUNT_VERSION), std::string::npos);
    EXPECT_TRUE(in_cr_lf(readme));

    // The licence's own words, with CR LF for DOS.
    std::string licence = member(package, "LICENSE.TXT");
    EXPECT_TRUE(in_cr_lf(licence));
    std::string as_unix = licence;
    for (std::size_t at; (at = as_unix.find("\r\n")) != std::string::npos;)
        as_unix.erase(at, 1);
    EXPECT_EQ(as_unix, read_file(ZUNT_SOURCE_DIR "/LICENSE"));

    fs::path listing = pc.base() / "listing.log";
    spawn({"unzip", "-Z1", package.string()}, {}, pc.base(), listing);
    EXPECT_EQ(read_file(listing), "ZUNT.COM\nREADME.TXT\nLICENSE.TXT\n");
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
