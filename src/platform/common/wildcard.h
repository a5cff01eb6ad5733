// DOS wildcard matching over long host names, and the search mask rule.
#pragma once

#include <string_view>

namespace platform {

// Whether `name` matches `pattern`. Both are split at their last full
// stop and the two parts are matched separately: "*" matches any run of
// characters, "?" exactly one, letters match without regard to case
// (ASCII folding; other bytes compare as they are). "*.*" and "*" match
// every name; a pattern of blanks only matches nothing.
bool wildcard_match(std::string_view pattern, std::string_view name);

// A pattern looked at once, for matching many names against it.
class Wildcard {
public:
    explicit Wildcard(std::string_view pattern);
    bool matches(std::string_view name) const;

private:
    enum class Kind { everything, nothing, extension, general };
    std::string_view pattern_;
    Kind kind_;
};

// Whether an entry with attribute bits `attrib` passes the search mask
// `mask`: its hidden, system and directory bits must all be in the mask;
// read-only and archive never keep an entry out.
bool mask_admits(int attrib, int mask);

}  // namespace platform
