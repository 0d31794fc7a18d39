#pragma once
// The key of an interface: a GUID that stays the same across reboots and re-plugging, so that the
// settings kept per interface find it again. It is a name-based UUID (version 5) of a namespace of
// ours: from the permanent hardware address when the interface has a real one (the same adapter
// keeps its key under another name), else from the interface's name.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/if_table.h"

namespace pv::linuxnet {

// An address that identifies hardware: present, and neither all zero nor all ones.
bool IsRealHardwareAddress(std::span<const std::uint8_t> address);

TGuid KeyFromHardwareAddress(std::span<const std::uint8_t> address);
TGuid KeyFromName(std::string_view name);
// For a second interface whose hardware address an earlier one of the same table has.
TGuid KeyFromHardwareAddressAndName(std::span<const std::uint8_t> address, std::string_view name);

// The version-5 UUID of `name` in `nameSpace` (RFC 9562), as a GUID whose text form is the UUID's.
TGuid NameBasedUuid(const TGuid& nameSpace, std::span<const std::uint8_t> name);

}  // namespace pv::linuxnet
