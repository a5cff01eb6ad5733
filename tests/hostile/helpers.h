// What the hostile-tree tests read from a run of the program on a
// TempDrive (tests/support/posix/temp_drive.h), and the trees they tempt
// a sweep with.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "temp_drive.h"

namespace hostile {

using testing_support::Detached;
using testing_support::DetachedOptions;
using testing_support::memcheck_available;
using testing_support::read_file;
using testing_support::run_detached;
using testing_support::TempDrive;

// The diagnostics on standard error: its lines that begin with "zunt: ",
// whole, without their line feed.
std::vector<std::string> diagnostics(const std::string& err);

// The diagnostics that hold `needle`.
std::vector<std::string> diagnostics_with(const std::string& err, std::string_view needle);

// The console text on standard error as one run: every other line joined
// without the line feeds of the 80-column rows it was wrapped into.
std::string console_text(const std::string& err);

// How often `needle` occurs in `text`.
std::size_t occurrences(std::string_view text, std::string_view needle);

// The report lines in the console text, in order, each from its
// "DELETED ===> " or "NOT DELETED ===> " up to the next one, blanks at its
// end removed.
std::vector<std::string> reports(const std::string& err);

// How many files the console text reports as deleted, and as not deleted.
std::size_t deleted_count(const std::string& err);
std::size_t not_deleted_count(const std::string& err);

// Whether standard output holds nothing but CR LF pairs.
bool only_line_breaks(const std::string& out);

// ----- Files, made and looked at without following links ---------------
// (tests/support/posix/files.h)

using testing_support::exists;
using testing_support::make_dir;
using testing_support::make_file;
using testing_support::make_symlink;

// Every entry below `dir`, relative path -> kind, mode and content (a
// link's target), so two snapshots show any change to the tree.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::string& dir);

// Makes `dir` hold a tree of matching and other files for a sweep to be
// tempted by.
void fill_with_bait(const std::string& dir);

using testing_support::remove_tree;
using testing_support::remove_tree_at;

// Whether a user who is neither the owner nor in the group may reach
// `path`: every directory on the way lets others search it.
bool reachable_by_others(const std::string& path);

// Whether the test may mount filesystems and change user (it runs as root).
bool running_as_root();

}  // namespace hostile
