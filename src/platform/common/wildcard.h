// DOS wildcard matching over long host names.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Whether `name` matches `pattern`. Both are split at their last full
// stop and the two parts are matched separately: "*" matches any run of
// characters, "?" exactly one, letters match without regard to case
// (ASCII folding; other bytes compare as they are). "*.*" and "*" match
// every name; a pattern of blanks only matches nothing.
bool wildcard_match(std::string_view pattern, std::string_view name);

// A number that two names share exactly when the parts after their last
// full stops are equal without regard to ASCII case, for parts of up to
// seven bytes; longer parts all share `long_extension`.
std::uint64_t extension_key(std::string_view name);
inline constexpr std::uint64_t long_extension = ~std::uint64_t{0};

// A pattern looked at once, for matching many names against it.
class Wildcard {
public:
    explicit Wildcard(std::string_view pattern);
    bool matches(std::string_view name) const;

    // For a pattern "*.ext" with a plain extension of up to seven bytes,
    // the extension_key that exactly its matches have; 0 otherwise.
    std::uint64_t key() const { return key_; }

private:
    enum class Kind { everything, nothing, extension, general };
    std::string_view pattern_;
    Kind kind_;
    std::uint64_t key_ = 0;
};

// The pattern looked at once for many searches: a caller that walks a
// tree asks the same few in every directory. The last sixteen asked are
// kept; the reference holds until sixteen others have been asked.
const Wildcard& known_wildcard(const char* pattern);

}  // namespace platform
