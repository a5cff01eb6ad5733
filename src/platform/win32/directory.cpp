#include "win32/directory.h"

#include <vector>

#include "win32/calls.h"
#include "win32/errors.h"
#include "win32/utf.h"

namespace platform::win32 {
namespace {

// Listing (for the search), attributes (for the checks), and no delete
// sharing (for the pin).
constexpr DWORD dir_access = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD dir_share = FILE_SHARE_READ | FILE_SHARE_WRITE;

bool same_text(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() &&
           ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Wine leaves out the full stops and blanks that end a name when it
// tells a handle's name, as the Win32 namespace does; names that differ
// only there are taken for one.
std::wstring_view trim_end(std::wstring_view name)
{
    while (!name.empty() && (name.back() == L'.' || name.back() == L' '))
        name.remove_suffix(1);
    return name;
}

}  // namespace

std::wstring join_path(std::wstring_view dir, std::wstring_view name)
{
    std::wstring path(dir);
    if (path.empty() || path.back() != L'\\')
        path += L'\\';
    path += name;
    return path;
}

std::wstring final_path_of(HANDLE h)
{
    // Newer systems tell the name as stored (long names in their own
    // case), older ones and Wine the name as opened; both from the
    // volume's root, which needs no mount manager (Wine's does not know
    // of drives mapped while it runs). GetFinalPathNameByHandle would
    // tell the same, but fails under Wine beyond 260 characters.
    static std::vector<DWORD> buf(1 + 32768 * sizeof(wchar_t) / sizeof(DWORD));
    for (FILE_INFO_BY_HANDLE_CLASS what : {file_normalized_name_info, FileNameInfo}) {
        if (sys.get_info(h, what, buf.data(), static_cast<DWORD>(buf.size() * sizeof(DWORD)))) {
            const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buf.data());
            return std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t));
        }
    }
    return {};
}

bool is_entry_of(std::wstring_view final, std::wstring_view dir_final, std::wstring_view name)
{
    if (dir_final.empty())
        return true;
    if (final.empty())
        return false;
    std::size_t at = dir_final.size() + (dir_final.back() == L'\\' ? 0 : 1);
    if (final.size() < at || !same_text(final.substr(0, dir_final.size()), dir_final) ||
        (at > dir_final.size() && final[dir_final.size()] != L'\\'))
        return false;
    std::wstring_view rest = final.substr(at);
    return rest.find(L'\\') == std::wstring_view::npos && same_text(trim_end(rest), trim_end(name));
}

std::wstring stored_name(std::wstring_view final, std::wstring_view name)
{
    std::size_t sep = final.rfind(L'\\');
    std::wstring_view last = sep == std::wstring_view::npos ? final : final.substr(sep + 1);
    return std::wstring(same_text(last, name) ? last : name);
}

bool open_root(int letter, OpenDir& out)
{
    std::wstring path = L"\\\\?\\";
    path += static_cast<wchar_t>(L'A' + letter);
    path += L":\\";
    // The root is whatever the letter names (for a substituted drive, a
    // directory elsewhere): it is opened as the letter leads.
    UniqueHandle h(sys.create_file(path.c_str(), dir_access, dir_share, FILE_FLAG_BACKUP_SEMANTICS));
    if (!h)
        return fail_win32(::GetLastError()), false;
    out.final_path = final_path_of(h.get());
    out.path = std::move(path);
    out.handle = std::move(h);
    return true;
}

bool open_subdir(const OpenDir& parent, std::wstring_view name, OpenDir& out)
{
    std::wstring path = join_path(parent.path, name);
    UniqueHandle h(sys.create_file(path.c_str(), dir_access, dir_share,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
    if (!h)
        return fail_win32(::GetLastError()), false;
    FILE_ATTRIBUTE_TAG_INFO info;
    if (!sys.get_info(h.get(), FileAttributeTagInfo, &info, sizeof info))
        return fail_win32(::GetLastError()), false;
    if (!(info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return fail_win32(ERROR_DIRECTORY), false;
    if (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return fail_at_drive_edge(), false;
    std::wstring final = final_path_of(h.get());
    if (!is_entry_of(final, parent.final_path, name))
        return fail_at_drive_edge(), false;
    out.path = join_path(parent.path, stored_name(final, name));
    out.final_path = std::move(final);
    out.handle = std::move(h);
    return true;
}

}  // namespace platform::win32

namespace platform::host {

using namespace win32;

namespace {

bool is_plain_name(std::wstring_view name)
{
    return !name.empty() && name != L"." && name != L".." &&
           name.find_first_of(L"\\/:") == std::wstring_view::npos;
}

}  // namespace

bool is_open(const Directory& dir)
{
    return static_cast<bool>(dir.handle);
}

bool open_below(const Directory&, const Directory& parent, const std::string& name, Directory& out)
{
    std::optional<std::wstring> wide = to_utf16(name);
    if (!wide || !is_plain_name(*wide))
        return fail("invalid directory name"), false;
    return open_subdir(parent, *wide, out);
}

std::string stored_name(const Directory& dir, const std::string&)
{
    std::wstring_view path = dir.path;
    return to_utf8(path.substr(path.rfind(L'\\') + 1));
}

bool open_again(const Directory& dir, Directory& out)
{
    UniqueHandle h(sys.create_file(dir.path.c_str(), dir_access, dir_share, FILE_FLAG_BACKUP_SEMANTICS));
    if (!h)
        return fail_win32(::GetLastError()), false;
    out.path = dir.path;
    out.final_path = dir.final_path;
    out.handle = std::move(h);
    return true;
}

void close(Directory& dir)
{
    dir.handle.reset();
}

// Levels are never closed here (open_levels_max), so there is nothing
// recorded to check a reopened one against but its path.
bool reopen_as_parent(const Directory&, const Directory&, Directory&)
{
    return false;
}

bool reopen_below(const Directory& root, const Directory& parent, const std::string& name, Directory& dir)
{
    return open_below(root, parent, name, dir);
}

}  // namespace platform::host
