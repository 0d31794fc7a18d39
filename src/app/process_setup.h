#pragma once
// What the program's units set up before the program exists, and release after it is gone.

namespace pv {

// Decides where the settings live for this run (beside the executable when "PvoOpts.ini" is there),
// registers "TaskbarCreated" before any tray icon exists, loads the language file.
void SetUpProcessWide();
// Frees the language table and forgets where the settings lived.
void TearDownProcessWide() noexcept;

}  // namespace pv
