// A throwaway directory tree for tests, removed with everything in it,
// and a drive table pointed at it.
#pragma once

#include <string>
#include <sys/types.h>

namespace testing_support {

class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& path() const { return root_; }
    std::string at(const std::string& rel) const { return root_ + "/" + rel; }

    void dir(const std::string& rel, mode_t mode = 0755) const;
    void file(const std::string& rel, mode_t mode = 0644, const std::string& content = "") const;
    void symlink(const std::string& target, const std::string& rel) const;
    void fifo(const std::string& rel) const;
    bool exists(const std::string& rel) const;  // without following links

private:
    std::string root_;
};

// Makes `root` drive C: (and nothing else a drive) until destroyed, with
// the process's working directory at `cwd` (left as it is when empty).
class DriveScope {
public:
    explicit DriveScope(const std::string& root, const std::string& cwd = "");
    ~DriveScope();
    DriveScope(const DriveScope&) = delete;
    DriveScope& operator=(const DriveScope&) = delete;

private:
    std::string saved_cwd_;
};

}  // namespace testing_support
