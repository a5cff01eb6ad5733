// A throwaway tree that the platform takes for its current drive while
// the object lives, on every host: on POSIX it is drive C: and its root
// the current directory; on Windows it is a fresh directory under the
// system's temporary one, made the working directory and so the
// platform's current directory. The contract tests make their files
// through it and look at them through the platform's API.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace testing_support {

class PlatformDrive {
public:
    PlatformDrive();
    ~PlatformDrive();
    PlatformDrive(const PlatformDrive&) = delete;
    PlatformDrive& operator=(const PlatformDrive&) = delete;

    // Whether the tree was made and the platform stands at its top.
    bool ready() const;

    // The directory text of the tree's top ("C:\" on POSIX), and of
    // `rel` below it (names separated by "/" in `rel`).
    std::string text() const;
    std::string text_of(std::string_view rel) const;

    // `rel` is relative to the top, with "/" between names.
    void file(std::string_view rel, std::string_view content = "") const;
    void read_only_file(std::string_view rel) const;
    void dir(std::string_view rel) const;
    bool exists(std::string_view rel) const;

private:
    struct Tree;
    std::unique_ptr<Tree> tree_;
};

}  // namespace testing_support
