// The drive table: the drives are the system's own letters, and each
// drive's current directory starts where Windows keeps it (the process's
// working directory for the current drive; for the others, what
// GetFullPathName makes of "D:", which cmd.exe keeps in its "=D:"
// variables). From then on the platform keeps each drive's current
// directory itself, as the chain of levels from the root down to it,
// each held open (see directory.h); the process's working directory is
// never changed, so the user is always left where they started.
#include "platform/drive.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "common/dir_text.h"
#include "platform/diag.h"
#include "platform/output.h"
#include "win32/directory.h"
#include "win32/drives.h"
#include "win32/errors.h"
#include "win32/listing.h"
#include "win32/utf.h"

namespace platform {
namespace win32 {
namespace {

struct Level {
    std::string name;  // as stored, in UTF-8; empty for the root
    std::string text;  // the directory text
    OpenDir dir;
    std::shared_ptr<Listing> listing;
};

struct Drive {
    bool opened = false;
    std::vector<Level> levels;  // levels[0] is the root; empty while not opened
};

struct Table {
    bool ready = false;
    int current = 2;
    std::array<Drive, 26> drives;
};

Table table;

bool drive_exists(int letter)
{
    return (::GetLogicalDrives() >> letter) & 1;
}

int letter_of(wchar_t c)
{
    if (c >= L'a' && c <= L'z')
        return c - L'a';
    if (c >= L'A' && c <= L'Z')
        return c - L'A';
    return -1;
}

bool is_plain_name(std::wstring_view name)
{
    return !name.empty() && name != L"." && name != L".." &&
           name.find_first_of(L"\\/:") == std::wstring_view::npos;
}

// Opens `names` one by one below `base`, appending a level for each to
// `tail`. Returns false on the first that cannot be entered.
bool descend(const Level& base, const DirNames& names, std::vector<Level>& tail)
{
    for (const std::string& name : names) {
        std::optional<std::wstring> wide = to_utf16(name);
        if (!wide || !is_plain_name(*wide))
            return fail("invalid directory name"), false;
        const Level& parent = tail.empty() ? base : tail.back();
        Level next;
        if (!open_subdir(parent.dir, *wide, next.dir))
            return false;
        std::wstring_view path = next.dir.path;
        next.name = to_utf8(path.substr(path.rfind(L'\\') + 1));
        next.text = parent.text;
        if (!parent.name.empty())
            next.text += '\\';
        next.text += next.name;
        if (next.text.size() + 1 > dir_text_size)
            return fail_win32(ERROR_FILENAME_EXCED_RANGE), false;
        tail.push_back(std::move(next));
    }
    return true;
}

DirNames names_of(const Drive& d)
{
    DirNames names;
    for (std::size_t i = 1; i < d.levels.size(); ++i)
        names.push_back(d.levels[i].name);
    return names;
}

// Makes `target` the current directory of `d`, starting from the
// nearest level it already holds. Changes nothing when it fails.
bool open_target(Drive& d, const DirNames& target)
{
    std::size_t common = 0;
    while (common + 1 < d.levels.size() && common < target.size() &&
           d.levels[common + 1].name == target[common])
        ++common;
    std::vector<Level> tail;
    DirNames rest(target.begin() + static_cast<std::ptrdiff_t>(common), target.end());
    if (!descend(d.levels[common], rest, tail))
        return false;
    d.levels.resize(common + 1);
    for (Level& l : tail)
        d.levels.push_back(std::move(l));
    return true;
}

DirNames split_names(std::wstring_view below)
{
    DirNames names;
    std::size_t start = 0;
    while (start < below.size()) {
        std::size_t end = below.find(L'\\', start);
        if (end == std::wstring_view::npos)
            end = below.size();
        if (end > start)
            names.push_back(to_utf8(below.substr(start, end - start)));
        start = end + 1;
    }
    return names;
}

// Opens drive `letter` with its current directory at `below` its root,
// or at the root when that cannot be entered.
bool open_drive(Drive& d, int letter, std::wstring_view below)
{
    Level root;
    if (!open_root(letter, root.dir))
        return false;
    root.text = std::string(1, static_cast<char>('A' + letter)) + ":\\";
    d.levels.clear();
    d.levels.push_back(std::move(root));
    d.opened = true;
    open_target(d, split_names(below));
    return true;
}

std::wstring full_path_of(const wchar_t* spec)
{
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = ::GetFullPathNameW(spec, static_cast<DWORD>(buf.size()), buf.data(), nullptr);
        if (n == 0)
            return {};
        if (n < buf.size()) {
            buf.resize(n);
            return buf;
        }
        buf.resize(n);
    }
}

// The working directory with long names (a user may have typed short
// ones), without a "\\?\" prefix.
std::wstring working_directory()
{
    std::wstring here = full_path_of(L".");
    std::wstring buf(here.size() + 1, L'\0');
    DWORD n = ::GetLongPathNameW(here.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    if (n > buf.size()) {
        buf.resize(n);
        n = ::GetLongPathNameW(here.c_str(), buf.data(), n);
    }
    if (n > 0 && n < buf.size()) {
        buf.resize(n);
        here = std::move(buf);
    }
    if (here.rfind(L"\\\\?\\", 0) == 0)
        here.erase(0, 4);
    return here;
}

int drive_letter_of(std::wstring_view path)
{
    return path.size() >= 3 && path[1] == L':' && path[2] == L'\\' ? letter_of(path[0]) : -1;
}

void init()
{
    table.ready = true;
    std::wstring here = working_directory();
    int letter = drive_letter_of(here);
    if (letter < 0) {
        warnx("%s: the working directory is on no drive letter", to_utf8(here).c_str());
        platform::exit(2);
    }
    table.current = letter;
    if (!open_drive(table.drives[letter], letter, std::wstring_view(here).substr(3))) {
        warn("%c:\\", 'A' + letter);
        platform::exit(2);
    }
}

Table& drives()
{
    if (!table.ready)
        init();
    return table;
}

// Drive `letter`, opened at the directory Windows keeps for it on first
// use; nullptr, with the reason recorded, when it cannot be opened.
Drive* drive_at(int letter)
{
    Drive& d = drives().drives[letter];
    if (d.opened)
        return &d;
    if (!drive_exists(letter))
        return fail("no such drive"), nullptr;
    const wchar_t spec[] = {static_cast<wchar_t>(L'A' + letter), L':', L'\0'};
    std::wstring full = full_path_of(spec);
    std::wstring_view below = drive_letter_of(full) == letter ? std::wstring_view(full).substr(3) : L"";
    return open_drive(d, letter, below) ? &d : nullptr;
}

Drive* current_drive()
{
    return drive_at(drives().current);
}

}  // namespace

const OpenDir* current_dir()
{
    Drive* d = current_drive();
    return d != nullptr ? &d->levels.back().dir : nullptr;
}

bool current_dir_is_root()
{
    Drive* d = current_drive();
    return d == nullptr || d->levels.size() == 1;
}

const std::string& current_dir_text()
{
    static std::string unopened;
    Drive* d = current_drive();
    if (d != nullptr)
        return d->levels.back().text;
    unopened = std::string(1, static_cast<char>('A' + table.current)) + ":\\";
    return unopened;
}

std::shared_ptr<Listing>& current_listing()
{
    static std::shared_ptr<Listing> none;
    Drive* d = current_drive();
    if (d == nullptr) {
        none.reset();
        return none;
    }
    return d->levels.back().listing;
}

void reset_drives()
{
    table = Table{};
}

}  // namespace win32

using namespace win32;

int getdisk()
{
    return drives().current;
}

int setdisk(int drive)
{
    Table& t = drives();
    if (drive >= 0 && drive < 26 && drive_exists(drive))
        t.current = drive;
    int count = t.current + 1;
    DWORD mask = ::GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter)
        if (((mask >> letter) & 1) != 0 && letter + 1 > count)
            count = letter + 1;
    return count;
}

char* getcwd(char* buf, int size)
{
    const std::string& text = current_dir_text();
    if (buf == nullptr || size <= 0 || text.size() + 1 > static_cast<std::size_t>(size)) {
        fail_win32(ERROR_INSUFFICIENT_BUFFER);
        return nullptr;
    }
    std::memcpy(buf, text.c_str(), text.size() + 1);
    return buf;
}

namespace {

// The two moves the sweep makes for every directory, to a child of the
// current directory by its full text and back with "..", without parsing
// the whole path. Returns false when `path` is neither.
bool quick_move(Drive& d, const char* path, int& result)
{
    if (std::strcmp(path, "..") == 0) {
        if (d.levels.size() == 1)
            return false;
        d.levels.pop_back();
        result = 0;
        return true;
    }
    const Level& here = d.levels.back();
    if (std::strncmp(path, here.text.c_str(), here.text.size()) != 0)
        return false;
    const char* name = path + here.text.size();
    if (d.levels.size() > 1) {
        if (*name != '\\')
            return false;
        ++name;
    }
    if (*name == '\0' || std::strpbrk(name, "\\/") != nullptr || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0)
        return false;
    std::vector<Level> tail;
    if (!descend(here, {name}, tail)) {
        result = -1;
        return true;
    }
    d.levels.push_back(std::move(tail.front()));
    result = 0;
    return true;
}

}  // namespace

int chdir(const char* path)
{
    Table& t = drives();
    Drive* here = drive_at(t.current);
    int quick;
    if (path != nullptr && here != nullptr && quick_move(*here, path, quick))
        return quick;
    std::optional<PathText> parsed = parse_path_text(path ? path : "");
    if (!parsed)
        return fail("invalid directory name");
    Drive* d = drive_at(parsed->drive < 0 ? t.current : parsed->drive);
    if (d == nullptr)
        return -1;
    std::optional<DirNames> target = resolve_path(names_of(*d), *parsed);
    if (!target)
        return fail("no such directory");
    return open_target(*d, *target) ? 0 : -1;
}

}  // namespace platform
