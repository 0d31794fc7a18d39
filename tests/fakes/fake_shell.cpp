/*
 * Supplies the recording shell as the default IShell; ResetShellFake swaps in a fresh one.
 */
#include "fakes/fake_shell.h"

namespace pv {

template <> IShell& DefaultService<IShell>() { return fake::ShellRequests(); }

namespace fake {

FakeShellExecute& ShellRequests() {
    static FakeShellExecute s;
    return s;
}

void ResetShellFake() { ShellRequests() = FakeShellExecute{}; }

}  // namespace fake
}  // namespace pv
