#pragma once
// Whether the program is ending. The exit command and the session's end set it; every part then
// leaves its work at once (a tick still queued, a menu that just closed, a click waiting).
namespace pv {

struct TRunState {
    bool Exiting = false;
};

}  // namespace pv
