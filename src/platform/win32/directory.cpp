#include "win32/directory.h"

#include "win32/calls.h"
#include "win32/errors.h"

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
    std::wstring buf(MAX_PATH, L'\0');
    for (DWORD flags : {FILE_NAME_NORMALIZED | VOLUME_NAME_NT, FILE_NAME_OPENED | VOLUME_NAME_NT}) {
        for (;;) {
            DWORD n = sys.final_path(h, buf.data(), static_cast<DWORD>(buf.size()), flags);
            if (n == 0)
                break;
            if (n < buf.size()) {
                buf.resize(n);
                return buf;
            }
            buf.resize(n);  // the size needed, terminator included
        }
    }
    return {};
}

bool is_entry_of(std::wstring_view final, std::wstring_view dir_final, std::wstring_view name)
{
    if (final.empty() || dir_final.empty())
        return true;
    std::size_t sep = dir_final.back() == L'\\' ? 0 : 1;
    return final.size() == dir_final.size() + sep + name.size() &&
           same_text(final.substr(0, dir_final.size()), dir_final) &&
           (sep == 0 || final[dir_final.size()] == L'\\') &&
           same_text(final.substr(dir_final.size() + sep), name);
}

std::wstring stored_name(std::wstring_view final, std::wstring_view fallback)
{
    std::size_t sep = final.rfind(L'\\');
    if (final.empty() || sep == std::wstring_view::npos || sep + 1 == final.size())
        return std::wstring(fallback);
    return std::wstring(final.substr(sep + 1));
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
