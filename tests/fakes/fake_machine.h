#pragma once
// One call that puts every in-memory service back into a fresh machine's state: no settings files,
// a local application-data folder, one 1920 x 1080 monitor, and an empty IconSets folder.
#include "fakes/fake_autostart.h"
#include "fakes/fake_dir_list.h"
#include "fakes/fake_files.h"
#include "fakes/fake_icon_builder.h"
#include "fakes/fake_icons.h"
#include "fakes/fake_netmon.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_shell.h"
#include "fakes/fake_tray.h"
#include "base/data_folder.h"

namespace pv::fake {

// Every in-memory service empty: no files or folders, no monitor, no icons, nothing in the tray.
inline void ResetAllFakes() {
    ResetFakes();
    ResetIconFakes();
    ResetIconBuilder();
    ResetDirList();
    ResetTrayFakes();
    ResetNetmonFakes();
    ResetShellFake();
    ResetAutostartFakes();
}

// The IconSets folder is left out when `iconSets` is null.
inline void ResetMachine(const char16_t* localAppData, const char16_t* iconSets = nullptr) {
    ResetAllFakes();
    Disk().specialFolders[kCsidlLocalAppData] = localAppData;
    Disk().AddDir(localAppData);
    Screens().AddMonitor(1, {0, 0, 1920, 1080}, {0, 0, 1920, 1040});
    if (iconSets != nullptr) Dirs().AddFolder(iconSets);
}

}  // namespace pv::fake
