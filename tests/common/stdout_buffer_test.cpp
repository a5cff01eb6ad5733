// The standard output buffer: what reaches the host's writer, and when.
#include "common/core/stdout_buffer.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace {

// Each call of the writer, as the bytes it was given.
std::vector<std::string> writes;

const char* record(const char* data, std::size_t size)
{
    writes.emplace_back(data, size);
    return nullptr;
}

// Takes the first write and fails the second; later calls would be
// recorded all the same, to show that none is made.
const char* fail_second(const char* data, std::size_t size)
{
    writes.emplace_back(data, size);
    return writes.size() == 2 ? "broken pipe" : nullptr;
}

int put_text(StdoutBuffer& out, std::string_view text)
{
    return out.put_text(text.data(), text.size());
}

class StdoutBufferTest : public testing::Test {
protected:
    void SetUp() override { writes.clear(); }
};

TEST_F(StdoutBufferTest, HoldsBytesUntilFlushed)
{
    StdoutBuffer out(true, record);
    out.put("abc", 3);
    out.put("de", 2);
    EXPECT_TRUE(writes.empty());
    out.flush();
    EXPECT_EQ(writes, std::vector<std::string>{"abcde"});
    out.flush();
    EXPECT_EQ(writes, std::vector<std::string>{"abcde"}) << "an empty buffer writes nothing";
}

TEST_F(StdoutBufferTest, WritesOutEachFullBuffer)
{
    StdoutBuffer out(true, record);
    std::string first(500, 'a');
    std::string second(600, 'b');
    out.put(first.data(), first.size());
    out.put(second.data(), second.size());
    std::string whole = first + second;
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], whole.substr(0, 512));
    EXPECT_EQ(writes[1], whole.substr(512, 512));
    out.flush();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[2], whole.substr(1024));
}

TEST_F(StdoutBufferTest, UnbufferedWritesAtOnce)
{
    StdoutBuffer out(false, record);
    out.put("abc", 3);
    EXPECT_EQ(writes, std::vector<std::string>{"abc"});
}

TEST_F(StdoutBufferTest, TextGetsCrLfLineBreaks)
{
    StdoutBuffer out(false, record);
    EXPECT_EQ(put_text(out, "\nDELETED\n\nx"), 3);
    EXPECT_EQ(writes, std::vector<std::string>{"\r\nDELETED\r\n\r\nx"});
    EXPECT_EQ(put_text(out, "no break"), 0);
    EXPECT_EQ(writes.back(), "no break");

    // A text longer than the buffer goes out whole, in order.
    writes.clear();
    std::string lines;
    for (int i = 0; i < 300; ++i)
        lines += "x\n";
    EXPECT_EQ(put_text(out, lines), 300);
    std::string joined;
    for (const std::string& w : writes)
        joined += w;
    std::string crlf;
    for (int i = 0; i < 300; ++i)
        crlf += "x\r\n";
    EXPECT_EQ(joined, crlf);
}

// Once a write has failed, nothing more reaches the writer, buffered or
// not, and the reason is handed out exactly once.
TEST_F(StdoutBufferTest, AFailedWriteBreaksTheStreamAndIsToldOnce)
{
    for (bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "buffered" : "unbuffered");
        writes.clear();
        StdoutBuffer out(buffered, fail_second);
        std::string block(StdoutBuffer::capacity, 'a');
        out.put(block.data(), block.size());
        EXPECT_EQ(out.take_failure(), nullptr) << "nothing has failed yet";
        out.put(block.data(), block.size());
        out.put(block.data(), block.size());
        put_text(out, "\n\n");
        out.flush();
        EXPECT_EQ(writes.size(), 2u);
        EXPECT_STREQ(out.take_failure(), "broken pipe");
        EXPECT_EQ(out.take_failure(), nullptr);
    }
}

}  // namespace
}  // namespace platform
