// The keys by which the read-ahead knows directories: each directory's
// names below the root, each followed by a zero byte (the root's key is
// empty). No name holds a zero byte, so keys compare as their names
// compare level by level, and the order of the keys is the order in
// which the sweep enters directories: depth first, each directory's
// subdirectories in the byte order of their names, as listings are
// sorted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host.h"
#include "platform/drive.h"

namespace platform::posix {

// The longest key of a directory the sweep can enter: "C:\" and the names
// joined with backslashes must fit a directory text.
constexpr std::size_t key_max = dir_text_size - 3;

// The key of the directory at `below` the root.
std::string key_of(const host::NamesBelowRoot& below);

// The key of the subdirectory `name` of the directory keyed `parent`.
std::string child_key(const std::string& parent, std::string_view name);

// Whether the directory keyed `key` lies above the one keyed `of`.
bool is_ancestor(const std::string& key, const std::string& of);

// Whether a subdirectory named so is one the sweep may enter below
// `parent`: it must fit a directory text and hold no backslash.
bool enterable(const std::string& parent, std::string_view name);

}  // namespace platform::posix
