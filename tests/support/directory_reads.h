// Counts the listings the platform makes of directories while the
// object lives, through the host's system-call table: on POSIX the
// directory reads that reach a directory's end (or, off Linux, the
// directory streams opened), on Windows the directory searches begun.
#pragma once

namespace testing_support {

// The host's part: from now on, adds one to `*counter` for each listing
// made; with nullptr, puts the system's own calls back.
void count_listings(int* counter);

class DirectoryReads {
public:
    DirectoryReads() { count_listings(&listings_); }
    ~DirectoryReads() { count_listings(nullptr); }
    DirectoryReads(const DirectoryReads&) = delete;
    DirectoryReads& operator=(const DirectoryReads&) = delete;

    int listings() const { return listings_; }

private:
    int listings_ = 0;
};

}  // namespace testing_support
