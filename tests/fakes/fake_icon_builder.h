#pragma once
// An icon builder that makes fake icons (see fake_icons.h) of the pixels it is given, as the
// system would show them, and records what it was asked.
#include <cstdint>

#include "platform/icon_builder.h"

namespace pv::fake {

class FakeIconBuilder : public IIconBuilder {
public:
    std::uint32_t ComCtlVersion() override { return comCtlVersion; }
    IconHandle CreateAlphaIcon(int width, int height, std::span<const std::uint8_t> pixels) override;
    IconHandle CreateMaskedIcon(int width, int height, std::span<const std::uint32_t> color,
                                std::span<const std::uint8_t> mask) override;

    std::uint32_t comCtlVersion = 0x60000;  // 6.0, as the manifest asks
    bool fail = false;                      // the system refuses every icon
    int alphaIcons = 0, maskedIcons = 0;
};

FakeIconBuilder& IconBuilderStore();
void ResetIconBuilder();

}  // namespace pv::fake
