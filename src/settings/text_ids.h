#pragma once
// The id of every text the program shows. The values are the keys of the language file
// "PvoLangs.ini": they never change. tools/langs/gen_langs.py reads this file to learn which ids
// every language must hold, so each id is one line "inline constexpr TTextId kName = N;".
#include "settings/language_table.h"

namespace pv {

// The language's own name, written in that language (the language menu).
inline constexpr TTextId kTextLanguageName = 0;

// The program and its start-up messages.
inline constexpr TTextId kTextProgramName = 1;
inline constexpr TTextId kTextNewerWindowsNeeded = 23;
inline constexpr TTextId kTextUnsupportedWindowsTitle = 24;
inline constexpr TTextId kTextAlreadyRunning = 25;
inline constexpr TTextId kTextAlreadyRunningTitle = 26;

// The entry for all interfaces together.
inline constexpr TTextId kTextAllInterfaces = 3;
inline constexpr TTextId kTextAllInterfacesDescription = 4;

// The settings window: caption, buttons, labels and boxes.
inline constexpr TTextId kTextSettings = 2;
inline constexpr TTextId kTextOk = 5;
inline constexpr TTextId kTextCancel = 6;
inline constexpr TTextId kTextApply = 7;
inline constexpr TTextId kTextInterface = 8;
inline constexpr TTextId kTextShowTrayIcon = 9;
inline constexpr TTextId kTextIconSet = 10;
inline constexpr TTextId kTextVersion = 11;
inline constexpr TTextId kTextShowAlways = 42;
inline constexpr TTextId kTextShowWhenNoOtherIcon = 43;
inline constexpr TTextId kTextShowInternet = 44;

// The settings window's menu.
inline constexpr TTextId kTextExit = 19;
inline constexpr TTextId kTextOptions = 20;
inline constexpr TTextId kTextLanguage = 21;
inline constexpr TTextId kTextStartAtLogon = 22;
inline constexpr TTextId kTextRoundAmounts = 40;
inline constexpr TTextId kTextIgnoreBroadcast = 41;
inline constexpr TTextId kTextShowRates = 48;

// The context menu of a tray icon (besides kTextSettings and kTextExit).
inline constexpr TTextId kTextStatus = 15;
inline constexpr TTextId kTextProperties = 16;
inline constexpr TTextId kTextNetConnections = 17;
inline constexpr TTextId kTextSharingCenter = 18;
inline constexpr TTextId kTextAdapterProperties = 27;  // the submenu of interfaces
inline constexpr TTextId kTextFirewall = 47;

// The tip of a tray icon.
inline constexpr TTextId kTextLinkSpeed = 28;
inline constexpr TTextId kTextSent = 45;
inline constexpr TTextId kTextReceived = 46;

// Units of link speeds. Those from kbit/s on become part of a number pattern, so no language may
// put a pattern character in them.
inline constexpr TTextId kTextBitPerSec = 29;
inline constexpr TTextId kTextKbitPerSec = 30;
inline constexpr TTextId kTextMbitPerSec = 31;
inline constexpr TTextId kTextGbitPerSec = 32;

// Units of traffic amounts.
inline constexpr TTextId kTextBytes = 35;
inline constexpr TTextId kTextKiB = 36;
inline constexpr TTextId kTextMiB = 37;
inline constexpr TTextId kTextGiB = 38;
inline constexpr TTextId kTextTiB = 39;

// Units of transfer rates.
inline constexpr TTextId kTextBytesPerSec = 49;
inline constexpr TTextId kTextKiBPerSec = 50;
inline constexpr TTextId kTextMiBPerSec = 51;
inline constexpr TTextId kTextGiBPerSec = 52;
inline constexpr TTextId kTextTiBPerSec = 53;

}  // namespace pv
