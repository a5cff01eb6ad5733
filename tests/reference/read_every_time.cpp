// Linked into the reference build of the program: every search reads its
// directory anew.
#include "posix/search_state.h"

namespace {

const bool switched = (platform::posix::read_directory_for_every_search(), true);

}  // namespace
