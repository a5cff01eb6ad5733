// How deep the sweep may go on the stack it has. Each level of the sweep
// is a call of its own; on a small stack (a low soft RLIMIT_STACK, say)
// a deep tree would overflow it long before the directory texts stop
// the descent.
#pragma once

namespace platform {

// Takes the room the stack has, below where it stands now; called once,
// at the start, on the thread that sweeps.
void take_stack_room();

// Whether one more level of the sweep fits on the stack, with the
// deepest call made below a level. When it does not, records why.
bool stack_has_room_for_a_level();

}  // namespace platform
