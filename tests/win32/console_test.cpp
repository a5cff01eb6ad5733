// The console display on the Windows console itself, read back cell by
// cell. Needs a console: under Wine, run with a terminal as standard
// input (tests/win32/windows-test.sh does); skipped without one.
#include "platform/console.h"

#include <gtest/gtest.h>
#include <string>

#include "common/core/screen.h"
#include "platform/diag.h"
#include "platform/output.h"
#include "win32/terminal.h"
#include "win32/unique_handle.h"

namespace platform {
namespace {

// Runs the tests on the active screen buffer, opened as CONOUT$ so that it is reached even when
// standard output is redirected. SetUp saves the console's state and both standard handles, and
// TearDown puts them back.
class ConsoleTest : public testing::Test {
protected:
    void SetUp() override
    {
        con.reset(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
        if (!con || !::GetConsoleScreenBufferInfo(con.get(), &start) || !::GetConsoleMode(con.get(), &start_mode))
            GTEST_SKIP() << "no console";
        saved_out = ::GetStdHandle(STD_OUTPUT_HANDLE);
        saved_err = ::GetStdHandle(STD_ERROR_HANDLE);
        // Background 1 and foreground 14 (the low four bits), from which the attributes expected
        // below derive.
        begin_in(0x1E);
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp has skipped, and without a console there is nothing to put
        // back.
        if (!con)
            return;
        // The display ends first, so that whatever it restores is followed by the state saved in
        // SetUp.
        screen::finish();
        win32::forget_screen();
        ::SetStdHandle(STD_OUTPUT_HANDLE, saved_out);
        ::SetStdHandle(STD_ERROR_HANDLE, saved_err);
        ::SetConsoleTextAttribute(con.get(), start.wAttributes);
        ::SetConsoleMode(con.get(), start_mode);
    }

    // A blank screen buffer in `attr`, the cursor at the top left, and a
    // console display that starts afresh.
    void begin_in(WORD attr)
    {
        // The whole buffer, not just the window: 80 columns by 300 rows are 24000 cells.
        DWORD cells = static_cast<DWORD>(start.dwSize.X) * static_cast<DWORD>(start.dwSize.Y), done;
        ::FillConsoleOutputCharacterW(con.get(), L' ', cells, {0, 0}, &done);
        ::FillConsoleOutputAttribute(con.get(), attr, cells, {0, 0}, &done);
        ::SetConsoleTextAttribute(con.get(), attr);
        ::SetConsoleCursorPosition(con.get(), {0, 0});
        win32::forget_screen();
    }

    std::wstring text_at(int x, int y, int n) const
    {
        std::wstring out(static_cast<std::size_t>(n), L'\0');
        DWORD done = 0;
        ::ReadConsoleOutputCharacterW(con.get(), out.data(), static_cast<DWORD>(n),
                                      {static_cast<SHORT>(x), static_cast<SHORT>(y)}, &done);
        // Fewer than n cells are read at the end of the buffer, so the string is cut to what came.
        out.resize(done);
        return out;
    }

    WORD attr_at(int x, int y) const
    {
        WORD attr = 0;
        DWORD done = 0;
        ::ReadConsoleOutputAttribute(con.get(), &attr, 1, {static_cast<SHORT>(x), static_cast<SHORT>(y)}, &done);
        return attr;
    }

    COORD cursor() const
    {
        CONSOLE_SCREEN_BUFFER_INFO info;
        ::GetConsoleScreenBufferInfo(con.get(), &info);
        return info.dwCursorPosition;
    }

    // Sizes of the screen buffer, not of the visible window. Cells count from 0, while curx in
    // text_info counts from 1.
    int width() const { return start.dwSize.X; }
    int height() const { return start.dwSize.Y; }

    win32::UniqueHandle con;
    CONSOLE_SCREEN_BUFFER_INFO start;
    DWORD start_mode = 0;
    HANDLE saved_out = nullptr, saved_err = nullptr;
};

TEST_F(ConsoleTest, TheStartAttributeIsTheConsolesWithoutBlink)
{
    text_info info;
    gettextinfo(&info);
    EXPECT_EQ(info.normattr, 0x1E);
    EXPECT_EQ(info.attribute, 0x1E);
    EXPECT_EQ(info.curx, 1);
    // A wider console is reported as 255 columns.
    EXPECT_EQ(info.screenwidth, width() > 255 ? 255 : width());
    // 0x9E is 0x1E with the top bit, blink in a PC text attribute, which must not show in
    // normattr.
    begin_in(0x9E);
    gettextinfo(&info);
    EXPECT_EQ(info.normattr, 0x1E);
}

TEST_F(ConsoleTest, ColoursAreTheConsolesOwnAttributes)
{
    // Only the low four bits change: 13 turns 0x1E into 0x1D, and 15 turns that into 0x1F.
    textcolor(13);
    cprintf("AB");
    textcolor(15);
    cprintf("C");
    text_info info;
    gettextinfo(&info);
    // normattr still holds the attribute found at the start, so "D" is back at 0x1E after two
    // colour changes.
    textattr(info.normattr);
    cprintf("D");
    textattr(0x4F);
    cprintf("E");
    EXPECT_EQ(text_at(0, 0, 5), L"ABCDE");
    EXPECT_EQ(attr_at(0, 0), 0x1D);  // the background is kept
    EXPECT_EQ(attr_at(1, 0), 0x1D);
    EXPECT_EQ(attr_at(2, 0), 0x1F);
    EXPECT_EQ(attr_at(3, 0), 0x1E);
    EXPECT_EQ(attr_at(4, 0), 0x4F);
}

struct CursorCase {
    const char* text;
    int x, y;             // where `mark` ends up
    const wchar_t* mark;  // written after `text`
    int cx, cy;           // the cursor after it
};

class CursorTest : public ConsoleTest, public testing::WithParamInterface<CursorCase> {};

TEST_P(CursorTest, MovesAsOnThePC)
{
    const CursorCase& c = GetParam();
    // The text is the format itself, so its control characters move the cursor; in an argument
    // they would be shown as symbols.
    cprintf(c.text);
    // A second call, so the position has to carry over from the first.
    cprintf("%s", "M");
    EXPECT_EQ(text_at(c.x, c.y, 1), c.mark) << c.text;
    EXPECT_EQ(cursor().X, c.cx) << c.text;
    EXPECT_EQ(cursor().Y, c.cy) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Table, CursorTest, testing::Values(
    CursorCase{"abc\n", 3, 1, L"M", 4, 1},    // a line feed keeps the column
    CursorCase{"\n", 0, 1, L"M", 1, 1},
    CursorCase{"abc\n\n", 3, 2, L"M", 4, 2},
    CursorCase{"abc\r", 0, 0, L"M", 1, 0},    // a carriage return goes to the first column
    CursorCase{"abc\r\n", 0, 1, L"M", 1, 1}));

TEST_F(ConsoleTest, ACharacterInTheLastColumnMovesToTheNextRow)
{
    // Exactly one row: the cursor must wrap at once, not wait for a further character.
    std::string row(static_cast<std::size_t>(width()), 'x');
    cprintf("%s", row.c_str());
    EXPECT_EQ(cursor().X, 0);
    EXPECT_EQ(cursor().Y, 1);
    cprintf("\n");  // a line feed there goes down one more
    EXPECT_EQ(cursor().Y, 2);
}

// More than the console is handed at once: every row comes out whole.
TEST_F(ConsoleTest, ALongCallIsWrittenWhole)
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += static_cast<char>('a' + i % 26);
    cprintf("%s", text.c_str());
    // With 80 columns, 3000 characters make 37 full rows and 40 characters over. In a buffer of 25
    // rows the text scrolls and the remainder lies on row 24; in a taller one it lies on row 37.
    int rows = 3000 / width(), last = rows < height() ? rows : height() - 1;
    EXPECT_EQ(cursor().X, 3000 % width());
    EXPECT_EQ(cursor().Y, last);
    auto wide = [&](int from, int n) { return std::wstring(text.begin() + from, text.begin() + from + n); };
    EXPECT_EQ(text_at(0, last, 3000 % width()), wide(rows * width(), 3000 % width()));
    // The last full row, just above the remainder: at 80 columns it starts with character 36 * 80
    // = 2880.
    EXPECT_EQ(text_at(0, last - 1, width()), wide((rows - 1) * width(), width()));
}

TEST_F(ConsoleTest, TheBottomRowScrolls)
{
    ::SetConsoleCursorPosition(con.get(), {0, static_cast<SHORT>(height() - 1)});
    cprintf("top\nnext");
    // The line feed scrolls the buffer, so "top" moves up a row, and "next" starts in column 3,
    // where "top" ended.
    EXPECT_EQ(text_at(0, height() - 2, 3), L"top");
    EXPECT_EQ(text_at(3, height() - 1, 4), L"next");
    EXPECT_EQ(cursor().Y, height() - 1);
}

TEST_F(ConsoleTest, ArgumentsAreShownAsData)
{
    cprintf("%s|", "a\x1b[31m\n\xFF");
    // The escape, the line feed and the invalid byte take one cell each, so with "a", "[31m" and
    // the bar there are nine.
    EXPECT_EQ(text_at(0, 0, 9), L"a\u241b[31m\u240a\ufffd|");
    EXPECT_EQ(cursor().Y, 0);
}

TEST_F(ConsoleTest, PaddingCountsDisplayColumns)
{
    // The last letter of the first word is two bytes but one column. Four columns of six are used
    // and two spaces follow; counting bytes would give only one.
    cprintf("%-6s|%3s|", "caf\xC3\xA9", "x");
    EXPECT_EQ(text_at(0, 0, 11), L"caf\u00e9  |  x|");
}

TEST_F(ConsoleTest, TheEndPutsBackTheAttributeAndTheMode)
{
    // A console with VT processing (a Windows terminal) gets it back.
    bool vt = ::SetConsoleMode(con.get(), start_mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    // Read back, because a console may refuse VT processing; this is the mode that has to return.
    DWORD found_mode = 0;
    ::GetConsoleMode(con.get(), &found_mode);
    win32::forget_screen();
    textcolor(10);
    cprintf("x");
    DWORD during = 0;
    ::GetConsoleMode(con.get(), &during);
    EXPECT_EQ(during & (ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN), 0u);
    EXPECT_EQ(during & (ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT),
              static_cast<DWORD>(ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT));
    screen::finish();
    CONSOLE_SCREEN_BUFFER_INFO info;
    ::GetConsoleScreenBufferInfo(con.get(), &info);
    // textcolor(10) had made it 0x1A.
    EXPECT_EQ(info.wAttributes, 0x1E);
    DWORD after = 0;
    ::GetConsoleMode(con.get(), &after);
    EXPECT_EQ(after, found_mode) << "VT mode set: " << vt;
}

TEST_F(ConsoleTest, StandardOutputOnTheConsoleMovesTheSameCursor)
{
    ::SetStdHandle(STD_OUTPUT_HANDLE, con.get());
    win32::forget_screen();
    cprintf("ab");
    platform::printf("\n");  // unbuffered on a character device: at once
    cprintf("c");
    // The line feed from printf also returns to the first column, where one in cprintf's format
    // would have kept column 2.
    EXPECT_EQ(text_at(0, 1, 1), L"c");
}

TEST_F(ConsoleTest, ADiagnosticStartsOnARowOfItsOwn)
{
    ::SetStdHandle(STD_ERROR_HANDLE, con.get());
    win32::forget_screen();
    cprintf("abc");
    warnx("x%d", 1);
    cprintf("d");
    // "abc" leaves the cursor within row 0, so there is a line break before the diagnostic as well
    // as after it.
    EXPECT_EQ(text_at(0, 1, 8), L"zunt: x1");
    EXPECT_EQ(text_at(0, 2, 1), L"d");
}

// The console takes UTF-16: a diagnostic's name shows as itself, and
// what it would act on as a stand-in.
TEST_F(ConsoleTest, ADiagnosticOnTheConsoleShowsItsCharacters)
{
    ::SetStdHandle(STD_ERROR_HANDLE, con.get());
    win32::forget_screen();
    warnx("%s", "caf\xC3\xA9\x1b");
    // The cursor already stood in the first column, so no line break comes first and the text is
    // on row 0.
    EXPECT_EQ(text_at(0, 0, 11), L"zunt: caf\u00e9\u241b");
    EXPECT_EQ(cursor().Y, 1);
}

}  // namespace
}  // namespace platform
