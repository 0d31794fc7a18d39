#pragma once
// The program's tray icon: the component plus the key of the interface-list entry that owns it,
// through which the mouse handler finds the entry.
#include <string>

#include "tray/u_tray.h"

namespace pv {

class TMyTrayIcon : public TOwnTrayIcon {
public:
    using TOwnTrayIcon::TOwnTrayIcon;

    std::u16string IntfKey;
};

}  // namespace pv
