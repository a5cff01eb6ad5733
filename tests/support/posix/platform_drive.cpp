/*
 * Forwards requests for files and directories to a TempTree, with "/" paths unchanged, while the
 * text methods only compose "C:\" strings.
 */
#include "platform_drive.h"

#include "temp_tree.h"

namespace testing_support {

struct PlatformDrive::Tree {
    // Must stay before `drive`, whose initializer reads its path; destruction runs in reverse, so
    // the scope ends first.
    TempTree tree;
    DriveScope drive{tree.path()};
};

PlatformDrive::PlatformDrive() : tree_(std::make_unique<Tree>()) {}

PlatformDrive::~PlatformDrive() = default;

bool PlatformDrive::ready() const
{
    return true;  // TempTree throws when it cannot make the tree
}

std::string PlatformDrive::text() const
{
    return "C:\\";
}

std::string PlatformDrive::text_of(std::string_view rel) const
{
    // "a/b" becomes "C:\a\b".
    std::string text = "C:\\" + std::string(rel);
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return text;
}

void PlatformDrive::file(std::string_view rel, std::string_view content) const
{
    tree_->tree.file(std::string(rel), 0644, std::string(content));
}

void PlatformDrive::read_only_file(std::string_view rel) const
{
    tree_->tree.file(std::string(rel), 0444);
}

void PlatformDrive::dir(std::string_view rel) const
{
    tree_->tree.dir(std::string(rel));
}

bool PlatformDrive::exists(std::string_view rel) const
{
    return tree_->tree.exists(std::string(rel));
}

}  // namespace testing_support
