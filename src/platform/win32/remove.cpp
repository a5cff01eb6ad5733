// Removal of one file, by name, from its directory. The file is opened
// as itself (a symbolic link as the link, never what it leads to),
// checked through that very handle, and marked for deletion through it,
// so what is removed is exactly what was checked.
#include <cstring>

#include "host.h"
#include "win32/attributes.h"
#include "win32/calls.h"
#include "win32/directory.h"
#include "win32/errors.h"
#include "win32/unique_handle.h"
#include "win32/utf.h"

namespace platform::host {

using namespace win32;

bool remove_file(const Directory& here, const char* name)
{
    // "\\" would name a file elsewhere, ":" a stream of a file.
    std::optional<std::wstring> wide;
    if (std::strpbrk(name, "\\:") != nullptr || !(wide = to_utf16(name)))
        return fail("not a file name"), false;
    UniqueHandle file(sys.create_file(join_path(here.path, *wide).c_str(),
                                      DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
    if (!file)
        return fail_win32(::GetLastError()), false;
    FILE_ATTRIBUTE_TAG_INFO info;
    if (!sys.get_info(file.get(), FileAttributeTagInfo, &info, sizeof info))
        return fail_win32(::GetLastError()), false;
    if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return fail("is a directory"), false;
    if ((info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && info.ReparseTag == reparse_tag_af_unix)
        return fail("not a file"), false;
    if (info.FileAttributes & FILE_ATTRIBUTE_READONLY)
        return fail("read-only"), false;
    // Wine opens what a host symbolic link leads to, whatever the flags
    // say; removing that would remove the link's target.
    if (!is_entry_of(final_path_of(file.get()), here.final_path, *wide))
        return fail("symbolic link"), false;
    FILE_DISPOSITION_INFO disposition = {TRUE};
    if (!sys.set_info(file.get(), FileDispositionInfo, &disposition, sizeof disposition))
        return fail_win32(::GetLastError()), false;
    return true;  // the name goes with the last handle, closed now
}

}  // namespace platform::host
