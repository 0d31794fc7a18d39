#pragma once
// What the program's units set up before the program exists, and release after it is gone.

namespace pv {

// Registers "TaskbarCreated" before any tray icon exists, binds the IP Helper, loads the language file.
void SetUpProcessWide();
// Frees the language table and unbinds the IP Helper (the timer must be gone by then).
void TearDownProcessWide() noexcept;

}  // namespace pv
