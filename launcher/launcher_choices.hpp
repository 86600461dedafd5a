#pragma once
// The fixed choices of the launcher's lists: the windowed resolutions and the restoration
// presets, with the texts their list items show.

#include <array>
#include <cstdint>
#include <string>

namespace vorn {

struct Resolution {
    std::int32_t width;
    std::int32_t height;
};

// The index is the item's position in the resolution list.
inline constexpr std::array<Resolution, 8> launcherResolutions{{
    {512, 384}, {1024, 768}, {1536, 1152}, {2048, 1536}, {2560, 1920}, {1920, 1080}, {2560, 1440}, {3840, 2160},
}};

// The item shown when the settings name a size the list does not offer (1024 x 768).
inline constexpr int fallbackResolutionItem = 1;

struct RestorationPreset {
    const char16_t* text;
    std::int32_t deblock;
    std::int32_t chroma;
    std::int32_t detail;
};

// "Custom (INI)" has no strengths of its own: it keeps those of the settings file.
inline constexpr std::array<RestorationPreset, 3> restorationPresets{{
    {u"Gentle", 25, 30, 8},
    {u"Balanced", 40, 45, 15},
    {u"Strong", 65, 65, 25},
}};
inline constexpr int customPresetItem = 3;
inline constexpr const char16_t* customPresetText = u"Custom (INI)";

// Window-mode and scaling list items.
inline constexpr int windowedItem = 0;
inline constexpr int borderlessFullscreenItem = 1;
inline constexpr int integerScalingItem = 0;
inline constexpr int fitScalingItem = 1;

// "1920 × 1080", with "  (4K)" after the 3840-wide item.
std::u16string resolutionItemText(const Resolution& resolution);

} // namespace vorn
