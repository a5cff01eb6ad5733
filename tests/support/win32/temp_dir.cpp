/*
 * Makes a uniquely named directory under the system's temporary directory, enters it, and sets
 * ready_ only once the platform reports the same current directory. Files and directories are then
 * made and looked up through "\\?\" paths. The working directory and the drive table belong to the
 * whole process, so the destructor moves out and resets the table before it removes the tree.
 */
#include "temp_dir.h"

#include <atomic>
#include <gtest/gtest.h>
#include <vector>

#include "platform/drive.h"
#include "common/drives.h"
#include "win32/utf.h"

namespace testing_support {

using platform::win32::to_utf8;

TempDir::TempDir()
{
    // Shared by all instances, so two directories made within one clock tick still get different
    // names.
    static std::atomic<int> count{0};
    std::wstring buf(MAX_PATH + 1, L'\0');
    buf.resize(::GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), buf.data()));
    saved_cwd_ = buf;
    buf.assign(MAX_PATH + 1, L'\0');
    buf.resize(::GetTempPathW(static_cast<DWORD>(buf.size()), buf.data()));
    std::wstring long_temp(MAX_PATH + 1, L'\0');
    // The temporary path may hold short 8.3 names; the long form is what the platform's text is
    // compared with below.
    long_temp.resize(::GetLongPathNameW(buf.c_str(), long_temp.data(), MAX_PATH + 1));
    // Process numbers come round again soon under Wine; the time tells
    // runs apart.
    path_ = long_temp + L"zunt-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
            std::to_wstring(::GetTickCount64()) + L"-" + std::to_wstring(++count);
    if (!::CreateDirectoryW(path_.c_str(), nullptr) || !::SetCurrentDirectoryW(path_.c_str())) {
        ADD_FAILURE() << "cannot make and enter " << to_utf8(path_) << ": error " << ::GetLastError();
        return;
    }
    platform::reset_drives();
    char text[platform::dir_text_size];
    // The comparison ignores case. A mismatch leaves ready_ false, so a test that asserts ready()
    // stops before it touches a file.
    if (platform::getcwd(text, sizeof text) == nullptr ||
        ::CompareStringOrdinal(platform::win32::to_utf16(text)->c_str(), -1, path_.c_str(), -1, TRUE) !=
            CSTR_EQUAL) {
        ADD_FAILURE() << "the platform does not stand in " << to_utf8(path_);
        return;
    }
    text_ = text;
    ready_ = true;
}

TempDir::~TempDir()
{
    // Wine may have started the process in a directory it cannot
    // reopen; the temporary directory's parent does as well.
    if (!::SetCurrentDirectoryW(saved_cwd_.c_str()))
        ::SetCurrentDirectoryW(path_.substr(0, path_.rfind(L'\\') + 1).c_str());
    platform::reset_drives();
    remove_tree(L"\\\\?\\" + path_);
}

std::wstring TempDir::at(std::wstring_view rel) const
{
    return L"\\\\?\\" + path_ + L"\\" + std::wstring(rel);
}

void TempDir::file(std::wstring_view rel, DWORD attributes, std::string_view content) const
{
    HANDLE h = ::CreateFileW(at(rel).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
    // A failed assertion returns from this helper only; the calling test goes on with the failure
    // recorded.
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << to_utf8(rel) << ": " << ::GetLastError();
    DWORD done;
    ::WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &done, nullptr);
    ::CloseHandle(h);
}

void TempDir::dir(std::wstring_view rel, DWORD attributes) const
{
    ASSERT_TRUE(::CreateDirectoryW(at(rel).c_str(), nullptr)) << to_utf8(rel) << ": " << ::GetLastError();
    if (attributes != FILE_ATTRIBUTE_NORMAL)
        ::SetFileAttributesW(at(rel).c_str(), attributes);
}

bool TempDir::exists(std::wstring_view rel) const
{
    return ::GetFileAttributesW(at(rel).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Works depth first, since RemoveDirectoryW takes only an empty directory. Attributes are cleared
// on the way, because a read-only file cannot be deleted.
void remove_tree(const std::wstring& path)
{
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        // The names are gathered and the search closed before anything is deleted, so the listing
        // never runs over a changing directory and its handle does not hold the directory open.
        std::vector<std::wstring> names;
        do {
            std::wstring name = data.cFileName;
            if (name != L"." && name != L"..")
                names.push_back(name);
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
        for (const std::wstring& name : names) {
            std::wstring child = path + L"\\" + name;
            DWORD attributes = ::GetFileAttributesW(child.c_str());
            // Going down through a junction or a directory link would delete files outside the
            // tree.
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                ::RemoveDirectoryW(child.c_str());  // the link, not what it leads to
            } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
                remove_tree(child);
            } else {
                ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(child.c_str());
            }
        }
    }
    ::RemoveDirectoryW(path.c_str());
}

}  // namespace testing_support
