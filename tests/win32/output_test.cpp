/*
 * Checks the bytes printf sends to a standard output that is a file: its line ends and its block
 * size. The fixture puts a new file in place of the standard output handle, and written() reads it
 * back through a second handle.
 */
#include "platform/output.h"

#include <gtest/gtest.h>
#include <string>

#include "temp_dir.h"
#include "common/core/stdout.h"
#include "win32/terminal.h"
#include "win32/unique_handle.h"

namespace platform {
namespace {

using testing_support::TempDir;

class OutputTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tree.ready());
        file.reset(::CreateFileW(tree.at(L"out.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(file);
        saved = ::GetStdHandle(STD_OUTPUT_HANDLE);
        ::SetStdHandle(STD_OUTPUT_HANDLE, file.get());
        win32::forget_screen();
    }
    void TearDown() override
    {
        // Flushed while the file is still standard output, so leftover bytes do not go to the
        // restored handle.
        flush_stdout();
        win32::forget_screen();
        ::SetStdHandle(STD_OUTPUT_HANDLE, saved);
    }
    std::string written() const
    {
        std::string out;
        // Must share writing, because `file` is still open for it.
        HANDLE h = ::CreateFileW(tree.at(L"out.txt").c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        char buf[4096];
        DWORD n;
        while (::ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0)
            out.append(buf, n);
        ::CloseHandle(h);
        return out;
    }
    // Declared before `file` and so destroyed after it: the handle is closed when the tree is
    // removed.
    TempDir tree;
    win32::UniqueHandle file;
    HANDLE saved = nullptr;
};

TEST_F(OutputTest, LineFeedsBecomeCrLf)
{
    platform::printf("a\nb%d\n", 7);
    flush_stdout();
    EXPECT_EQ(written(), "a\r\nb7\r\n");
}

// A file gets a buffer of 512 bytes, written out when full.
TEST_F(OutputTest, AFileIsWrittenInBlocksOf512Bytes)
{
    for (int i = 0; i < 255; ++i)
        platform::printf("\n");
    EXPECT_EQ(written(), "");
    // The buffer holds 510 bytes; the first pair fills it to 512, the second waits for the flush.
    platform::printf("\n\n");
    std::string crlf;
    for (int i = 0; i < 256; ++i)
        crlf += "\r\n";
    EXPECT_EQ(written(), crlf);
    flush_stdout();
    EXPECT_EQ(written(), crlf + "\r\n");
}

}  // namespace
}  // namespace platform
