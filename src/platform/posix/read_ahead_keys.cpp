#include "posix/read_ahead_keys.h"

namespace platform::posix {

std::string key_of_text(std::string_view text)
{
    std::string key;
    if (text.size() <= 3)
        return key;
    key.reserve(text.size() - 2);
    for (char c : text.substr(3))
        key.push_back(c == '\\' ? '\0' : c);
    key.push_back('\0');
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
    return of.size() > key.size() && of.compare(0, key.size(), key) == 0;
}

bool enterable(const std::string& parent, std::string_view name)
{
    return parent.size() + name.size() + 1 <= key_max && name.find('\\') == std::string_view::npos;
}

}  // namespace platform::posix
