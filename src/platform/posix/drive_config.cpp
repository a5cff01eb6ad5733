/*
 * Turns environment entries into a table of drive roots indexed by letter, and keeps one checked
 * copy for the process. The scan passes over names that don't resemble a setting and stops at the
 * first one it can't use. The caching accessor reports that problem and exits, so its callers only
 * receive a table that passed every check.
 */
#include "posix/drive_config.h"

#include <optional>
#include <string_view>

#include "common/core/failure.h"
#include "platform/diag.h"
#include "platform/output.h"

extern char** environ;

namespace platform::posix {
namespace {

constexpr std::string_view prefix = "ZUNT_DRIVE_";

std::optional<DriveSettings> checked;

// Whether `name` begins with the prefix in any mix of letter case: a
// misspelt setting is refused, never taken for no setting.
bool looks_like_a_setting(std::string_view name)
{
    if (name.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = name[i];
        // Only the name's side is raised to upper case, so the prefix itself must stay in upper
        // case.
        if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != prefix[i])
            return false;
    }
    return true;
}

}  // namespace

bool read_drive_settings(const char* const* env, DriveSettings& out, std::string& problem)
{
    out = DriveSettings{};
    for (; env != nullptr && *env != nullptr; ++env) {
        std::string_view entry = *env;
        std::size_t equals = entry.find('=');
        std::string_view name = entry.substr(0, equals);
        if (!looks_like_a_setting(name))
            continue;
        // An entry without '=' is all name; its empty value gets it refused below.
        std::string_view value =
            equals == std::string_view::npos ? std::string_view{} : entry.substr(equals + 1);
        // Case and length must match exactly here: zunt_drive_c and ZUNT_DRIVE_CD both yield '\0'
        // and are refused, while ZUNT_DRIVE_C yields 'C', index 2.
        char letter = name.size() == prefix.size() + 1 && name.starts_with(prefix) ? name.back() : '\0';
        if (letter < 'A' || letter > 'Z') {
            problem = std::string(name) +
                      ": not a drive setting (ZUNT_DRIVE_ and one letter A to Z)";
            return false;
        }
        if (value.empty()) {
            problem = std::string(name) + ": empty (a drive setting names a directory)";
            return false;
        }
        std::string& root = out.roots[static_cast<std::size_t>(letter - 'A')];
        if (root.empty())  // as getenv, the first of the same name counts
            root = value;
        out.any = true;
    }
    return true;
}

const DriveSettings& drive_settings()
{
    if (!checked) {
        DriveSettings settings;
        std::string problem;
        if (!read_drive_settings(environ, settings, problem)) {
            note_unusable();
            warnx("%s", problem.c_str());
            platform::exit(2);
        }
        // Stored only after a full pass; the references returned point into this copy.
        checked = std::move(settings);
    }
    return *checked;
}

void forget_drive_settings()
{
    checked.reset();
}

}  // namespace platform::posix
