#include "tray/icon_ids.h"

namespace pv {

TIconNumbers::TIconNumbers(std::span<const std::u16string> keys) : Taken_(0x10000, false) {
    Taken_[0] = true;
    Taken_[kAllIntfsIconId] = true;
    Ids_.reserve(keys.size());
    for (const std::u16string& key : keys) Ids_.push_back(TakeFree(IconIdOfKey(key)));
}

std::uint16_t TIconNumbers::TakeFree(std::uint16_t from) {
    if (Free_ == 0) return 0;
    std::uint16_t id = from;
    while (Taken_[id]) id = static_cast<std::uint16_t>(id + 1);
    Taken_[id] = true;
    --Free_;
    return id;
}

}  // namespace pv
