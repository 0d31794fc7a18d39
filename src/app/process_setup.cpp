#include "app/process_setup.h"

#include "settings/language_table.h"
#include "base/data_folder.h"
#include "tray/tray_icon.h"

namespace pv {

void SetUpProcessWide() {
    ChooseDataFolder();
    RegisterTaskbarCreatedMessage();
    LoadLangTable();
}

void TearDownProcessWide() noexcept {
    FreeLangTable();
    ForgetDataFolderChoice();
}

}  // namespace pv
