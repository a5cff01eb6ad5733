/*
 * Gives tests a throwaway directory addressed by UTF-8 names with forward slashes, on top of
 * TempDir. Relative names go through wide(), which yields UTF-16 with backslashes, before they
 * reach TempDir or the system.
 */
#include "platform_drive.h"

#include "temp_dir.h"
#include "win32/utf.h"

namespace testing_support {
namespace {

std::wstring wide(std::string_view rel)
{
    // A name that cannot be converted becomes "?", which Windows allows in no file name, so making
    // it fails.
    std::wstring w = platform::win32::to_utf16(rel).value_or(L"?");
    for (wchar_t& c : w)
        if (c == L'/')
            c = L'\\';
    return w;
}

}  // namespace

struct PlatformDrive::Tree {
    TempDir dir;
};

PlatformDrive::PlatformDrive() : tree_(std::make_unique<Tree>()) {}

PlatformDrive::~PlatformDrive() = default;

bool PlatformDrive::ready() const
{
    return tree_->dir.ready();
}

std::string PlatformDrive::text() const
{
    return tree_->dir.text();
}

std::string PlatformDrive::text_of(std::string_view rel) const
{
    // Converted there and back, so that "a/b" reads "a\b" after the directory's own text.
    return tree_->dir.text() + "\\" + platform::win32::to_utf8(wide(rel));
}

void PlatformDrive::file(std::string_view rel, std::string_view content) const
{
    tree_->dir.file(wide(rel), FILE_ATTRIBUTE_NORMAL, content);
}

void PlatformDrive::read_only_file(std::string_view rel) const
{
    tree_->dir.file(wide(rel), FILE_ATTRIBUTE_READONLY);
}

void PlatformDrive::dir(std::string_view rel) const
{
    tree_->dir.dir(wide(rel));
}

// Through the plain path, which the system resolves as a user's would:
// ".." is the directory above.
bool PlatformDrive::exists(std::string_view rel) const
{
    std::wstring path = tree_->dir.path() + L"\\" + wide(rel);
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace testing_support
