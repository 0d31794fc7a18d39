#include "app/process_setup.h"

#include "netmon/interface_table.h"
#include "settings/language_table.h"
#include "tray/tray_icon.h"

namespace pv {

void SetUpProcessWide() {
    InitTrayUnit();
    BindIpHelper();
    LoadLangTable();
}

void TearDownProcessWide() noexcept {
    FreeLangTable();
    UnbindIpHelper();
}

}  // namespace pv
