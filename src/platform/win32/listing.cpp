#include "win32/listing.h"

#include <algorithm>

#include "win32/calls.h"
#include "win32/directory.h"
#include "win32/errors.h"
#include "win32/unique_handle.h"
#include "win32/utf.h"

namespace platform::win32 {
namespace {

void add(Listing& out, const WIN32_FIND_DATAW& data)
{
    ListedEntry e;
    e.name = to_utf8(data.cFileName);
    e.attributes = data.dwFileAttributes;
    e.reparse_tag = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0;
    e.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    e.written = data.ftLastWriteTime;
    out.entries.push_back(std::move(e));
}

bool read_entries(const std::wstring& dir_path, Listing& out)
{
    WIN32_FIND_DATAW data;
    UniqueFind find(sys.find_first(join_path(dir_path, L"*").c_str(), &data));
    if (!find) {
        DWORD err = ::GetLastError();
        // No entry at all (an empty root), or the directory is gone.
        if (err == ERROR_FILE_NOT_FOUND || err == ERROR_NO_MORE_FILES || err == ERROR_PATH_NOT_FOUND)
            return true;
        return fail_win32(err), false;
    }
    do
        add(out, data);
    while (sys.find_next(find.get(), &data));
    DWORD err = ::GetLastError();
    return err == ERROR_NO_MORE_FILES || (fail_win32(err), false);
}

}  // namespace

ListedEntry* Listing::find(std::string_view name)
{
    auto it = std::lower_bound(entries.begin(), entries.end(), name,
                               [](const ListedEntry& e, std::string_view n) { return e.name < n; });
    return it != entries.end() && it->name == name ? &*it : nullptr;
}

bool read_listing(const std::wstring& dir_path, Listing& out)
{
    bool ok = read_entries(dir_path, out);
    std::sort(out.entries.begin(), out.entries.end(),
              [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
    return ok;
}

}  // namespace platform::win32
