/*
 * Starts the tray, IP helper and language units in order; FinalizeUnits undoes the last two,
 * reversed.
 */
#include "app/u_units.h"

#include "netmon/u_iphlpapi.h"
#include "settings/u_langs.h"
#include "tray/u_tray.h"

namespace pv {

void InitUnits() {
    InitTrayUnit();
    BindIpHelper();
    LoadLangTable();
}

void FinalizeUnits() noexcept {
    FreeLangTable();
    UnbindIpHelper();
}

}  // namespace pv
