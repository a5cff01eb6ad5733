// The last failure and the trouble flag, as plain process-wide state:
// the services run on one thread.
#include "common/core/failure.h"

#include "host_core.h"

namespace platform {
namespace {

const char* last_reason = "no error";
bool edge = false;
bool trouble = false;
bool unusable = false;

}  // namespace

int fail(const char* reason)
{
    last_reason = reason;
    edge = false;
    return -1;
}

int fail_at_drive_edge()
{
    last_reason = host::drive_edge_reason;
    edge = true;
    return -1;
}

void note_trouble()
{
    trouble = true;
}

bool had_trouble()
{
    return trouble;
}

void forget_trouble()
{
    trouble = false;
    unusable = false;
}

void note_unusable()
{
    unusable = true;
}

int least_status()
{
    return unusable ? 2 : trouble ? 1 : 0;
}

const char* failure_reason()
{
    return last_reason;
}

bool failed_at_drive_edge()
{
    return edge;
}

}  // namespace platform
