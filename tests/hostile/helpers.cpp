/*
 * Turns what a run left behind, its standard error text and the files on disk, into values a test
 * can compare. Standard error is split by the "zunt: " prefix: lines with it become diagnostics,
 * and the rest is joined into console text, from which the report lines are cut and counted.
 * Directory trees are flattened into a map, so equality of two snapshots taken before and after a
 * run shows that nothing recorded changed.
 */
#include "helpers.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace hostile {
namespace {

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

// The path itself needs the search bit too, not only its parents. Resolving it first makes the
// walk follow the real directories instead of symbolic links, and throws when the path does not
// exist.
bool reachable_by_others(const std::string& path)
{
    // Every directory from the root down must let others search it.
    std::filesystem::path p = std::filesystem::canonical(path);
    for (std::filesystem::path dir = p; ; dir = dir.parent_path()) {
        struct stat st;
        if (::stat(dir.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
            return false;
        // The root is its own parent, which ends the walk.
        if (dir == dir.parent_path())
            return true;
    }
}

std::vector<std::string> diagnostics(const std::string& err)
{
    // An empty needle is found in every line, so only the prefix decides.
    return diagnostics_with(err, "");
}

std::vector<std::string> diagnostics_with(const std::string& err, std::string_view needle)
{
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("zunt: ") && line.find(needle) != std::string::npos)
            lines.push_back(line);
    return lines;
}

// Line ends are dropped here, so a report broken over two lines becomes whole again.
std::string console_text(const std::string& err)
{
    std::string text;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with("zunt: "))
            text += line;
    return text;
}

// Matches do not overlap: "aa" occurs twice in "aaaa". The needle must not be empty, or the search
// would not advance.
std::size_t occurrences(std::string_view text, std::string_view needle)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos;
         at = text.find(needle, at + needle.size()))
        ++n;
    return n;
}

std::vector<std::string> reports(const std::string& err)
{
    const std::string text = console_text(err);
    const std::string_view mark = "DELETED ===> ", refused = "NOT ";
    std::vector<std::size_t> starts;
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + mark.size())) {
        // A refusal contains the same mark, so the four characters before it are checked and its
        // start moved back over "NOT ".
        bool is_refusal = at >= refused.size() &&
                          text.compare(at - refused.size(), refused.size(), refused) == 0;
        starts.push_back(is_refusal ? at - refused.size() : at);
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // With no line ends left, a report runs up to the start of the next one, or to the end of
        // the text.
        std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
        std::string line = text.substr(starts[i], end - starts[i]);
        line.erase(line.find_last_not_of(' ') + 1);
        out.push_back(line);
    }
    return out;
}

std::size_t deleted_count(const std::string& err)
{
    std::size_t n = 0;
    for (const std::string& line : reports(err))
        n += line.starts_with("DELETED ===> ");
    return n;
}

std::size_t not_deleted_count(const std::string& err)
{
    std::size_t n = 0;
    for (const std::string& line : reports(err))
        n += line.starts_with("NOT DELETED ===> ");
    return n;
}

// Empty output passes; "\r\n\r\n" passes, a lone "\n" does not.
bool only_line_breaks(const std::string& out)
{
    if (out.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < out.size(); i += 2)
        if (out[i] != '\r' || out[i + 1] != '\n')
            return false;
    return true;
}

Snapshot snapshot(const std::string& dir)
{
    namespace fs = std::filesystem;
    Snapshot snap;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        struct stat st;
        // A link is recorded by its target text, not by what it points to.
        if (::lstat(e.path().c_str(), &st) != 0)
            fail("lstat " + e.path().string());
        std::string rel = fs::relative(e.path(), dir).string();
        char mode[16];
        std::snprintf(mode, sizeof mode, "%o ", static_cast<unsigned>(st.st_mode & 07777));
        if (S_ISDIR(st.st_mode))
            snap[rel] = std::string("dir ") + mode;
        else if (S_ISLNK(st.st_mode))
            snap[rel] = "link -> " + fs::read_symlink(e.path()).string();
        else
            snap[rel] = std::string("file ") + mode + read_file(e.path());
    }
    return snap;
}

// Each file holds its own name, so swapped contents would show in a snapshot.
void fill_with_bait(const std::string& dir)
{
    make_dir(dir + "/sub/deeper");
    for (const char* name : {"x.bak", "y.tmp", "z.old", "w.cps", "v.$$$", ".hidden.bak",
                             "keep.txt", "sub/a.bak", "sub/deeper/b.tmp", "sub/deeper/c.OLD"})
        make_file(dir + "/" + name, 0644, std::string("bait ") + name);
}

bool running_as_root()
{
    return ::geteuid() == 0;
}

}  // namespace hostile
