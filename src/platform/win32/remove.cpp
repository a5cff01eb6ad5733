// Removal of one file, by name, from the current directory. The file is
// opened as itself (a symbolic link as the link, never what it leads
// to), checked through that very handle, and marked for deletion through
// it, so what is removed is exactly what was checked.
#include "platform/remove.h"

#include <cstring>

#include "win32/attributes.h"
#include "win32/calls.h"
#include "win32/directory.h"
#include "win32/drives.h"
#include "win32/errors.h"
#include "win32/search_state.h"
#include "win32/unique_handle.h"
#include "win32/utf.h"

namespace platform {

using namespace win32;

namespace {

bool is_file_name(const char* name)
{
    // ":" would name a stream of a file, not a file.
    return name != nullptr && *name != '\0' && std::strpbrk(name, "\\/:") == nullptr &&
           std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

}  // namespace

int unlink(const char* name)
{
    std::optional<std::wstring> wide;
    if (!is_file_name(name) || !(wide = to_utf16(name)))
        return fail("not a file name");
    const OpenDir* here = current_dir();
    if (here == nullptr)
        return -1;
    UniqueHandle file(sys.create_file(join_path(here->path, *wide).c_str(),
                                      DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
    if (!file)
        return fail_win32(::GetLastError());
    FILE_ATTRIBUTE_TAG_INFO info;
    if (!sys.get_info(file.get(), FileAttributeTagInfo, &info, sizeof info))
        return fail_win32(::GetLastError());
    if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return fail("is a directory");
    if ((info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && info.ReparseTag == reparse_tag_af_unix)
        return fail("not a file");
    if (info.FileAttributes & FILE_ATTRIBUTE_READONLY)
        return fail("read-only");
    // Wine opens what a host symbolic link leads to, whatever the flags
    // say; removing that would remove the link's target.
    if (!is_entry_of(final_path_of(file.get()), here->final_path, *wide))
        return fail("symbolic link");
    FILE_DISPOSITION_INFO disposition = {TRUE};
    if (!sys.set_info(file.get(), FileDispositionInfo, &disposition, sizeof disposition))
        return fail_win32(::GetLastError());
    file.reset();  // the name goes with the last handle
    note_removed(name);
    return 0;
}

}  // namespace platform
