// A throwaway directory for the Win32 tests, under the system's
// temporary directory, removed with everything in it. While it lives it
// is the process's working directory, and so the platform's current
// directory: the tests remove files only there.
#pragma once

#include <string>
#include <string_view>
#include <windows.h>

namespace testing_support {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Whether the directory was made and the platform stands in it.
    bool ready() const { return ready_; }
    // "C:\users\...\zunt-1234-1" and its directory text.
    const std::wstring& path() const { return path_; }
    const std::string& text() const { return text_; }
    // "\\?\" + path() + "\" + rel, for names the system would rewrite.
    std::wstring at(std::wstring_view rel) const;

    void file(std::wstring_view rel, DWORD attributes = FILE_ATTRIBUTE_NORMAL,
              std::string_view content = "") const;
    void dir(std::wstring_view rel, DWORD attributes = FILE_ATTRIBUTE_NORMAL) const;
    bool exists(std::wstring_view rel) const;

private:
    std::wstring saved_cwd_;
    std::wstring path_;
    std::string text_;
    bool ready_ = false;
};

// Removes `path` ("\\?\" form) and everything below it.
void remove_tree(const std::wstring& path);

}  // namespace testing_support
