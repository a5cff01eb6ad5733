/*
 * Creates entries on the real file system under one unique base path and reads them back. The
 * constructor resolves the base and makes both folders first, since later calls join a relative
 * name to root() or outside(). exists() and tree() ask the disk on each call, so they show what a
 * run left behind. The destructor removes the whole base, drive and outside alike.
 */
#include "temp_drive.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace e2e {
TempDrive::TempDrive()
{
    std::string pattern = testing_support::make_temp_dir("zunt-e2e.");
    // The drive's root is compared with the working directory the
    // program sees, which never goes through symbolic links.
    base_ = fs::canonical(pattern);
    make_dir(root());
    make_dir(outside());
}

TempDrive::~TempDrive()
{
    remove_tree(base_);
}

fs::path TempDrive::file(std::string_view rel, mode_t mode, std::string_view content)
{
    fs::path p = root() / rel;
    make_file(p, mode, content);
    return p;
}

fs::path TempDrive::dir(std::string_view rel, mode_t mode)
{
    fs::path p = root() / rel;
    make_dir(p, mode);
    return p;
}

fs::path TempDrive::symlink(std::string_view rel, const fs::path& target)
{
    fs::path p = root() / rel;
    testing_support::make_symlink(target, p);
    return p;
}

fs::path TempDrive::fifo(std::string_view rel)
{
    fs::path p = root() / rel;
    testing_support::make_fifo(p);
    return p;
}

fs::path TempDrive::outside_file(std::string_view rel)
{
    fs::path p = outside() / rel;
    make_file(p);
    return p;
}

fs::path TempDrive::outside_dir(std::string_view rel)
{
    fs::path p = outside() / rel;
    make_dir(p);
    return p;
}

bool TempDrive::exists(std::string_view rel) const
{
    return testing_support::exists(root() / rel);
}

std::vector<std::string> TempDrive::tree() const
{
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root(), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string rel = it->path().lexically_relative(root()).string();
        std::error_code sec;
        // symlink_status looks at the link itself, and the iterator by default does not descend
        // into linked directories, so a link to a directory is listed once, without a slash.
        if (it->symlink_status(sec).type() == fs::file_type::directory)
            rel += '/';
        out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace e2e
