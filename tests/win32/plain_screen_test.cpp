// The console display with no console: standard error as plain text,
// read back from a file. Each case runs again in a child process started
// with no console, so that the display finds none, as a program started
// with its output redirected and no console would. (GoogleTest's death
// tests do not run under Wine.)
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <windows.h>

#include "platform/console.h"
#include "platform/diag.h"
#include "platform/output.h"
#include "win32/terminal.h"
#include "win32/unique_handle.h"
#include "win32/utf.h"

namespace platform {
namespace {

using win32::UniqueHandle;

// A file of its own in the temporary directory, gone when its last
// handle closes (so also when the child ends).
UniqueHandle fresh_file(std::wstring& path)
{
    wchar_t dir[MAX_PATH], name[MAX_PATH];
    if (::GetTempPathW(MAX_PATH, dir) == 0 || ::GetTempFileNameW(dir, L"zpl", 0, name) == 0)
        return UniqueHandle();
    path = name;
    return UniqueHandle(::CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

std::string read_back(const std::wstring& path)
{
    UniqueHandle h(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
    std::string out;
    char buf[4096];
    DWORD n;
    while (h && ::ReadFile(h.get(), buf, sizeof buf, &n, nullptr) && n > 0)
        out.append(buf, n);
    return out;
}

// `count` x's in rows of 80 columns, each full one ended.
std::string rows_of_x(int count)
{
    std::string rows;
    for (int i = 1; i <= count; ++i)
        rows += i % 80 == 0 ? "x\r\n" : "x";
    return rows;
}

struct PlainCase {
    const char* label;
    bool shared;     // standard output goes to the same file, as after "2>&1"
    void (*calls)();
    std::string file;  // what the file holds straight after the calls
};

void PrintTo(const PlainCase& c, std::ostream* os)
{
    *os << c.label;
}

constexpr const wchar_t* child_setting = L"ZUNT_TEST_PLAIN_CHILD";

bool in_child()
{
    return ::GetEnvironmentVariableW(child_setting, nullptr, 0) != 0;
}

// In the child: standard error (and standard output, when `shared`) to
// a fresh file, the calls, and the file as they leave it. Exits with 0
// when it holds what the case expects.
[[noreturn]] void run_without_console(const PlainCase& c)
{
    ::FreeConsole();
    std::wstring path;
    UniqueHandle err = fresh_file(path);
    HANDLE copy = nullptr;
    if (c.shared)
        ::DuplicateHandle(::GetCurrentProcess(), err.get(), ::GetCurrentProcess(), &copy, 0, FALSE,
                          DUPLICATE_SAME_ACCESS);
    UniqueHandle out(c.shared ? copy
                              : ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_EXISTING, 0, nullptr));
    ::SetStdHandle(STD_ERROR_HANDLE, err.get());
    ::SetStdHandle(STD_OUTPUT_HANDLE, out.get());
    win32::forget_screen();
    c.calls();
    std::string got = read_back(path);
    // The C runtime's stderr is still the one the parent reads.
    std::fprintf(stderr, "the file holds: %s\n", testing::PrintToString(got).c_str());
    std::fflush(stderr);
    ::ExitProcess(got == c.file ? 0 : 1);
}

// Runs the current test again in a child process with no console, with
// child_setting set; returns its exit status, and in `said` what it
// wrote (GoogleTest's lines and the file it read back).
DWORD run_test_in_child(std::string& said)
{
    wchar_t exe[MAX_PATH];
    if (::GetModuleFileNameW(nullptr, exe, MAX_PATH) == 0)
        return 98;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::wstring command = L"\"" + std::wstring(exe) + L"\" --gtest_filter=" +
                           win32::to_utf16(std::string(test->test_suite_name()) + "." + test->name()).value();
    std::wstring said_path;
    UniqueHandle said_file = fresh_file(said_path);
    ::SetHandleInformation(said_file.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = start.hStdError = said_file.get();
    PROCESS_INFORMATION child = {};
    ::SetEnvironmentVariableW(child_setting, L"1");
    BOOL started = ::CreateProcessW(exe, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                                    nullptr, nullptr, &start, &child);
    ::SetEnvironmentVariableW(child_setting, nullptr);
    if (!started) {
        // Under Wine, one that lies on no drive letter.
        said = "cannot start " + win32::to_utf8(command) + ": error " + std::to_string(::GetLastError());
        return 97;
    }
    UniqueHandle process(child.hProcess), thread(child.hThread);
    DWORD status = 96;
    if (::WaitForSingleObject(process.get(), 60000) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(process.get(), &status);
    said = read_back(said_path);
    return status;
}

// The case's calls, in a child with no console, leave its file as the
// case expects.
void expect_plain(const PlainCase& c)
{
    if (in_child())
        run_without_console(c);
    std::string said;
    EXPECT_EQ(run_test_in_child(said), 0u) << c.label << "\n" << said;
}

class PlainScreenTest : public testing::TestWithParam<PlainCase> {};

TEST_P(PlainScreenTest, WritesTheFile)
{
    expect_plain(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, PlainScreenTest, testing::Values(
    // A report line's line break is handed on as the line ends, not left
    // in standard output's buffer until the next console text.
    PlainCase{"line break handed on", true, [] {
        cprintf("DELETED ===> ");
        cprintf("%s", "C:\\a.bak");
        printf("\n");
    }, "DELETED ===> C:\\a.bak\r\n"},
    PlainCase{"two lines in order", true, [] {
        cprintf("one");
        printf("\n");
        cprintf("two");
        printf("\n\n");
    }, "one\r\ntwo\r\n\r\n"},
    // A line feed keeps the column, with blanks; a carriage return goes
    // to the first column; a full row ends there.
    PlainCase{"line feed", false, [] { cprintf("ab\ncd"); }, "ab\r\n  cd"},
    PlainCase{"carriage return", false, [] { cprintf("abc\rd"); }, "abc\rd"},
    PlainCase{"full row", false, [] {
        cprintf("%s", std::string(80, 'x').c_str());
        cprintf("y");
    }, rows_of_x(80) + "y"},
    // More than the display holds before it writes.
    PlainCase{"a long call", false, [] { cprintf("%s", std::string(5000, 'x').c_str()); },
              rows_of_x(5000)},
    // No colours, and a name's bytes are shown, never acted on.
    PlainCase{"colours and data", false, [] {
        textcolor(12);
        cprintf("%s|", "a\x1b[31m\n");
    }, "a\xE2\x90\x9B[31m\xE2\x90\x8A|"},
    PlainCase{"a diagnostic on a row of its own", false, [] {
        cprintf("abc");
        warnx("x%d", 1);
        cprintf("d");
    }, "abc\r\nzunt: x1\r\nd"},
    // Standard output's line breaks move the cursor where they go to the
    // same file: the column kept by a line feed counts from there.
    PlainCase{"standard output's line break", true, [] {
        cprintf("ab");
        printf("\n");
        cprintf("c\nd");
    }, "ab\r\nc\r\n d"}));

TEST(PlainScreen, TellsTheScreenOfThePC)
{
    expect_plain({"text info", false, [] {
        cprintf("abc\n");
        text_info info;
        gettextinfo(&info);
        cprintf("%d %d %d %d %d", info.screenwidth, info.screenheight, info.curx, info.cury,
                info.normattr);
    }, "abc\r\n   80 25 4 2 7"});
}

}  // namespace
}  // namespace platform
