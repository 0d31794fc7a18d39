#pragma once
// The all-interfaces icon's panel menu as RenderMenuLayout renders it, in English and in German:
// the tip's lines (disabled, amounts reduced), the left click's action first, the adapters' submenu
// (the machine's interfaces, each with its picture), the network tools, the settings and the end.
// The labels are the language file's texts (tools/langs/PvoLangs.utf8.ini).
#include <string>
#include <vector>

namespace pv::linuxapp::test {

// The submenus that list the machine's interfaces, in every language of these tests.
inline const std::vector<std::string> kInterfaceMenus{"Adapter properties", "Adaptereigenschaften"};

inline const std::vector<std::string> kEnglishRows{
    "(-) All interfaces (all adapters together)",
    "(-) Sent: *",
    "(-) Received: *",
    "---",
    "( ) Network Connections",
    "( ) Adapter properties >",
    "  ( ) *interface* +icon",
    "---",
    "( ) Network and Sharing Center",
    "( ) Firewall",
    "---",
    "( ) Settings",
    "( ) Exit",
};

inline const std::vector<std::string> kGermanRows{
    "(-) Alle Schnittstellen (alle Adapter zusammen)",
    "(-) Gesendet: *",
    "(-) Empfangen: *",
    "---",
    "( ) Netzwerkverbindungen",
    "( ) Adaptereigenschaften >",
    "  ( ) *interface* +icon",
    "---",
    "( ) Netzwerk- und Freigabecenter",
    "( ) Firewall",
    "---",
    "( ) Einstellungen",
    "( ) Beenden",
};

}  // namespace pv::linuxapp::test
