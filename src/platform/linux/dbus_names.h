#pragma once
// The message bus daemon's own names, and its answers to RequestName.
#include <cstdint>

namespace pv::dbus {

inline constexpr char kBusDaemonName[] = "org.freedesktop.DBus";
inline constexpr char kBusDaemonPath[] = "/org/freedesktop/DBus";
inline constexpr char kBusDaemonInterface[] = "org.freedesktop.DBus";
inline constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";

// RequestName's flag: fail at once instead of waiting in the name's queue.
inline constexpr std::uint32_t kRequestNameDoNotQueue = 4;
// RequestName's answers.
inline constexpr std::uint32_t kRequestNamePrimaryOwner = 1;
inline constexpr std::uint32_t kRequestNameAlreadyOwner = 4;

}  // namespace pv::dbus
