// The core's owner of the screen and the console, standard output and
// diagnostics over it, on a small screen of cells that stands in for a
// host's (host_screen.h): the PC's cursor rules as the cells show them,
// and the order of standard output and standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/core/screen.h"
#include "common/core/stdout.h"
#include "host_core.h"
#include "host_screen.h"
#include "platform/console.h"
#include "platform/diag.h"
#include "platform/output.h"

namespace {

constexpr int width = 10, height = 4;

struct Cell {
    char glyph = ' ';
    int attribute = 0x07;
};

// The host: a screen whose cursor others may move, and the two streams.
struct FakeHost {
    std::vector<std::vector<Cell>> cells =
        std::vector<std::vector<Cell>>(height, std::vector<Cell>(width));
    int row = 0, column = 0;
    bool stdout_buffered = true;
    const char* stdout_failure = nullptr;
    bool stderr_on_screen = true;
    std::string out, err;
    std::string order;  // "o" for each write to standard output, "e" to standard error

    std::string row_text(int r) const
    {
        std::string s;
        for (const Cell& c : cells[static_cast<std::size_t>(r)])
            s += c.glyph;
        return s;
    }
};

FakeHost* fake = nullptr;

struct Ended {
    int status;
};

}  // namespace

namespace platform::host {

const char* const drive_edge_reason = "another filesystem";

ScreenShape screen_shape()
{
    return {width, height, fake->row, fake->column, 3};
}

int screen_start_attribute()
{
    return 0x17;
}

void show_text(int row, int column, const char* text, size_t size, int attribute)
{
    for (size_t i = 0; i < size; ++i)
        fake->cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column) + i] = {
            text[i], attribute};
}

void next_row(bool, bool scrolled, int rows, int columns, int attribute)
{
    if (!scrolled)
        return;
    EXPECT_EQ(rows, height);
    EXPECT_EQ(columns, width);
    fake->cells.erase(fake->cells.begin());
    fake->cells.emplace_back(width, Cell{' ', attribute});
}

void move_in_row(int, int) {}

const char* end_call(int row, int column)
{
    fake->row = row;
    fake->column = column;
    return nullptr;
}

void restore_screen() {}

const char* console_target()
{
    return "the screen";
}

bool stdout_buffered()
{
    return fake->stdout_buffered;
}

const char* write_stdout(const char* data, size_t size)
{
    fake->order += 'o';
    if (fake->stdout_failure == nullptr)
        fake->out.append(data, size);
    return fake->stdout_failure;
}

bool stderr_on_screen()
{
    return fake->stderr_on_screen;
}

const char* diagnostic_line_end()
{
    return "\r\n";
}

const char* write_stderr(const char* data, size_t size)
{
    fake->order += 'e';
    fake->err.append(data, size);
    return nullptr;
}

void end_process(int status)
{
    throw Ended{status};
}

}  // namespace platform::host

namespace platform {
namespace {

// Each test has a fresh host, and the owner and standard output forget
// what they knew of the last one.
class CoreScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake = &host;
        screen::forget();
        forget_stdout();
    }
    void TearDown() override { fake = nullptr; }
    FakeHost host;
};

TEST_F(CoreScreen, ALineFeedKeepsTheColumnAndTheLastColumnWraps)
{
    cprintf("ab\ncd\rE");
    EXPECT_EQ(host.row_text(0), "ab        ");
    EXPECT_EQ(host.row_text(1), "E cd      ");
    EXPECT_EQ(host.row, 1);
    EXPECT_EQ(host.column, 1) << "the cursor is put back on the screen as the call ends";

    cprintf("%s", "0123456789");
    EXPECT_EQ(host.row_text(1), "E012345678");
    EXPECT_EQ(host.row_text(2), "9         ");
    EXPECT_EQ(host.row, 2);
    EXPECT_EQ(host.column, 1);
}

TEST_F(CoreScreen, PastTheBottomTheScreenScrollsInTheCurrentAttribute)
{
    host.row = height - 1;
    host.column = 8;
    textattr(0x4E);
    cprintf("xyz");
    EXPECT_EQ(host.row_text(height - 2), "        xy");
    EXPECT_EQ(host.row_text(height - 1), "z         ");
    EXPECT_EQ(host.cells[height - 1][5].attribute, 0x4E) << "the row brought in";
    EXPECT_EQ(host.row, height - 1);
    EXPECT_EQ(host.column, 1);
}

TEST_F(CoreScreen, TheCursorIsTakenFromTheScreenAsEachCallBegins)
{
    cprintf("a");
    host.row = 2;  // standard output or standard error moved it meanwhile
    host.column = 4;
    cprintf("b");
    EXPECT_EQ(host.cells[2][4].glyph, 'b');
    text_info info;
    gettextinfo(&info);
    EXPECT_EQ(info.curx, 6);
    EXPECT_EQ(info.cury, 3);
    EXPECT_EQ(info.screenwidth, width);
    EXPECT_EQ(info.screenheight, height);
    EXPECT_EQ(info.normattr, 0x17);
}

TEST_F(CoreScreen, TextcolorKeepsTheBackground)
{
    textattr(0x1F);
    textcolor(0x8C);
    text_info info;
    gettextinfo(&info);
    EXPECT_EQ(info.attribute, 0x9C);
}

TEST_F(CoreScreen, ADiagnosticComesAfterStandardOutputOnARowOfItsOwn)
{
    printf("\n");
    cprintf("abc");
    warnx("%s", "gone");
    EXPECT_EQ(host.order, "oe") << "standard output's buffer is written out first";
    EXPECT_EQ(host.out, "\r\n");
    EXPECT_EQ(host.err, "zunt: gone\r\n");
    EXPECT_EQ(host.row, 1);
    EXPECT_EQ(host.column, 0) << "the cursor moved to the start of the next row";
}

TEST_F(CoreScreen, ADiagnosticElsewhereLeavesTheCursorAlone)
{
    host.stderr_on_screen = false;
    cprintf("abc");
    warnx("x");
    EXPECT_EQ(host.row, 0);
    EXPECT_EQ(host.column, 3);
}

TEST_F(CoreScreen, ALongDiagnosticIsCutToALineOfAFewRows)
{
    host.stderr_on_screen = false;
    warnx("%s", std::string(20000, 'n').c_str());
    ASSERT_LT(host.err.size(), 20000u);
    EXPECT_EQ(host.err.substr(0, 7), "zunt: n");
    EXPECT_EQ(host.err.substr(host.err.size() - 3), "n\r\n");
}

}  // namespace
}  // namespace platform
