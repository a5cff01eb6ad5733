// Reading a directory: every entry by its long name, through the
// system's listing of "*". 8.3 aliases are never looked at, and the
// system never sees a search's pattern: it would also match the aliases,
// so that "*.tmp" would find "page.tmpl" (alias PAGE~1.TMP).
#include "common/listing.h"
#include "host.h"
#include "win32/calls.h"
#include "win32/directory.h"
#include "win32/errors.h"
#include "win32/unique_handle.h"
#include "win32/utf.h"

namespace platform::host {

namespace {

void add(Listing& out, const WIN32_FIND_DATAW& data)
{
    std::string name = win32::to_utf8(data.cFileName);
    EntryFacts facts;
    facts.attributes = data.dwFileAttributes;
    facts.reparse_tag = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0;
    facts.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    facts.written = data.ftLastWriteTime;
    out.add(name.c_str(), name.size(), facts);
}

}  // namespace

bool read_listing(const Directory& dir, Listing& out)
{
    WIN32_FIND_DATAW data;
    win32::UniqueFind find(win32::sys.find_first(win32::join_path(dir.path, L"*").c_str(), &data));
    if (!find) {
        DWORD err = ::GetLastError();
        // No entry at all (an empty root), or the directory is gone.
        if (err == ERROR_FILE_NOT_FOUND || err == ERROR_NO_MORE_FILES || err == ERROR_PATH_NOT_FOUND)
            return true;
        return win32::fail_win32(err), false;
    }
    do
        add(out, data);
    while (win32::sys.find_next(find.get(), &data));
    DWORD err = ::GetLastError();
    return err == ERROR_NO_MORE_FILES || (win32::fail_win32(err), false);
}

// The Win32 host reads nothing ahead.
void listed(int, const Directory&, const Directory&, const NamesBelowRoot&, const Listing&) {}

}  // namespace platform::host
