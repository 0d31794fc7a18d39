#pragma once
// The pictures behind the program's icon handles on Linux. An icon is a list of pictures, one per
// size (a tray picture holds every size a panel may pick; other icons one), shared by its copies;
// a handle is a number that is never reused, so a stale or foreign handle finds nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/icons.h"
#include "platform/linux/panel_icon.h"

namespace pv::linuxsys {

using TPictures = std::vector<sni::TPicture>;

// The pictures of a live icon handle; null for 0, a destroyed handle or a number never given out.
std::shared_ptr<const TPictures> IconPictures(IconHandle icon);

// A new handle for the pictures (owned by the caller, freed with IIcons::DestroyIcon); 0 when the
// list is empty or a picture is not valid (see sni::IsValidPicture).
IconHandle NewIcon(TPictures pictures);

// How many icon handles are alive (a leak shows as a count that grows).
std::size_t LiveIconCount();

// The picture fitted into a square of `size` pixels: the same picture when it has that size, else
// scaled by area averaging (straight alpha, the colours weighted by it), centred when not square.
sni::TPicture FitPicture(const sni::TPicture& picture, int size);

}  // namespace pv::linuxsys
