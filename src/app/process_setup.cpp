#include "app/process_setup.h"

#include "netmon/interface_table.h"
#include "settings/language_table.h"
#include "base/data_folder.h"
#include "tray/tray_icon.h"

namespace pv {

void SetUpProcessWide() {
    ChooseDataFolder();
    RegisterTaskbarCreatedMessage();
    BindIpHelper();
    LoadLangTable();
}

void TearDownProcessWide() noexcept {
    FreeLangTable();
    UnbindIpHelper();
    ForgetDataFolderChoice();
}

}  // namespace pv
