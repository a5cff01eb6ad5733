// Counts the listings the platform makes of directories while the
// object lives, through the host's system-call table: on POSIX the
// directory reads that reach a directory's end (or, off Linux, the
// directory streams opened), on Windows the directory searches begun.
#pragma once

namespace testing_support {

class DirectoryReads {
public:
    DirectoryReads();
    ~DirectoryReads();  // puts the system's own calls back
    DirectoryReads(const DirectoryReads&) = delete;
    DirectoryReads& operator=(const DirectoryReads&) = delete;

    int listings() const;
};

}  // namespace testing_support
