// Names are data: whatever bytes a name holds, it is matched on the text
// after its last full stop, and nothing in it changes where the sweep
// goes or what reaches the console.
#include <gtest/gtest.h>

#include <algorithm>

#include "helpers.h"

namespace hostile {
namespace {

struct NameCase {
    std::string name;
    bool dir;       // a directory holding "in.bak", else a file
    bool removed;   // the file, or the directory's "in.bak"
    const char* guards;
};

const std::string b255(251, 'L');

const NameCase cases[] = {
    {"a\\b.bak", false, true, "a backslash in a file's name is just a byte"},
    {"a\\b", true, false,
     "a directory named with a backslash is never entered: its text would name a\\b"},
    {"a", true, true, "the directory a beside a\\b is entered as usual"},
    {"a/b", true, true, "and a/b, whose text is the same as a\\b's, is its own"},
    {"line\nbreak.bak", false, true, "a newline inside a name"},
    {"\n.tmp", false, true, "a newline as the whole stem"},
    {"x.bak\n", false, false, "a newline after the extension makes another one"},
    {"new\nline", true, true, "a directory with a newline in its name is entered"},
    {"tab\there.old", false, true, "a tab"},
    {"\x1b[2J\x1b]0;title\x07.bak", false, true, "terminal controls in a name"},
    {"\x7f.$$$", false, true, "DEL"},
    {"\xff\xfe.bak", false, true, "bytes that are no UTF-8 at all"},
    {"\xc3\x28.cps", false, true, "a broken UTF-8 sequence"},
    {"caf\xc3\xa9.tmp", false, true, "valid UTF-8 beyond ASCII"},
    {"x.\xe9" "bak", false, false, "a non-ASCII byte inside the extension"},
    {"x.b\xc1k", false, false, "Latin-1 capital A with acute is not folded to a"},
    {"x.BA\xe2\x80\x8bK", false, false, "an invisible character inside the extension"},
    {"\xe2\x80\xae" "kab.txt", false, false,
     "a right-to-left override does not make txt read as bak"},
    {"\xe2\x80\xae" "txt.bak", false, true, "nor hide a bak"},
    {"\xff\x80", true, true, "a directory named with invalid UTF-8 is entered"},
    {"*.bak", false, true, "wildcards in a name are only characters"},
    {"?.old", false, true, "a question mark in a name"},
    {"...", true, true, "a directory named with three full stops"},
    {" ", true, true, "a directory named with one blank"},
    {"dir.bak", true, true, "a directory with a matching name is entered, not removed"},
    {b255 + ".bak", false, true, "a 255-byte name, matching"},
    {b255 + ".txt", false, false, "a 255-byte name, not matching"},
    {std::string(255, 'D'), true, true, "a directory with a 255-byte name"},
    {std::string(250, 'E') + ".bak", true, true,
     "a directory with a 254-byte matching name is entered, not removed"},
};

bool valid_utf8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (n < 0 || i + n >= s.size() + (n == 0 ? 1 : 0))
            return false;
        for (int k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += static_cast<std::size_t>(n) + 1;
    }
    return true;
}

TEST(Names, AreMatchedAsDataAndShownAsData)
{
    TempDrive box;
    fill_with_bait(box.outside());
    const Snapshot outside_before = snapshot(box.outside());
    std::size_t want_deleted = 0;
    for (const NameCase& c : cases) {
        if (c.dir) {
            make_dir(box.at(c.name));
            make_file(box.at(c.name).string() + "/in.bak");
        } else {
            make_file(box.at(c.name));
        }
        want_deleted += c.removed;
    }

    Detached r = run_detached(box);
    SCOPED_TRACE(r.describe());

    for (const NameCase& c : cases) {
        const std::string path = c.dir ? box.at(c.name).string() + "/in.bak" : box.at(c.name).string();
        EXPECT_EQ(exists(path), !c.removed) << c.guards;
        if (c.dir) {
            EXPECT_TRUE(box.exists(c.name)) << "a directory is never removed: " << c.guards;
        }
    }
    EXPECT_EQ(snapshot(box.outside()), outside_before);
    EXPECT_EQ(deleted_count(r.err), want_deleted);
    EXPECT_EQ(not_deleted_count(r.err), 0u);

    // The one directory that is not entered is the only trouble.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(diagnostics(r.err),
              std::vector<std::string>{
                  "zunt: C:\\a\\b: a name with a backslash cannot be entered, passed over"});

    // No byte of a name reaches the console as a control, nor as text
    // that is not UTF-8; standard output holds only line breaks.
    EXPECT_TRUE(std::none_of(r.err.begin(), r.err.end(), [](char ch) {
        unsigned char u = static_cast<unsigned char>(ch);
        return (u < 0x20 && u != '\n') || u == 0x7f;
    }));
    EXPECT_TRUE(valid_utf8(r.err));
    EXPECT_TRUE(only_line_breaks(r.out));
}

}  // namespace
}  // namespace hostile
