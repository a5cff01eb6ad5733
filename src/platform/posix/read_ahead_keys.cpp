/*
 * Builds and tests the byte-string keys; key_of and child_key close each name alike, so their
 * results compare directly.
 */
#include "posix/read_ahead_keys.h"

namespace platform::posix {

std::string key_of(const host::NamesBelowRoot& below)
{
    std::string key;
    for (std::size_t i = 0; i < below.depth(); ++i) {
        key += below.name(i);
        key.push_back('\0');
    }
    return key;
}

std::string child_key(const std::string& parent, std::string_view name)
{
    std::string key;
    key.reserve(parent.size() + name.size() + 1);
    key += parent;
    key += name;
    key.push_back('\0');
    return key;
}

bool is_ancestor(const std::string& key, const std::string& of)
{
    // The closing zero byte keeps "a" from passing as an ancestor of "ab"; equal keys give false.
    return of.size() > key.size() && of.compare(0, key.size(), key) == 0;
}

bool enterable(const std::string& parent, std::string_view name)
{
    // The 1 counts the name's zero byte, so the sum is child_key's length.
    return parent.size() + name.size() + 1 <= key_max && name.find('\\') == std::string_view::npos;
}

}  // namespace platform::posix
