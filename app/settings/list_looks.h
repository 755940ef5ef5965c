// The fonts and colours of the list windows as the settings keep them: a font group per list in
// section "File List", every number as decimal text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings/settings_store.h"

namespace vorla {

// A list's font: face name (UTF-8 here, CP932 in the settings), height (negative: pixels of the
// character height), weight (400 normal, 700 bold), italic flag.
struct ListFontDescription {
    std::string faceName;
    int32_t height = 0;
    int32_t weight = 400;
    int32_t italic = 0;
    bool operator==(const ListFontDescription&) const = default;
};

// Colours as 0x00BBGGRR.
struct ListColours {
    uint32_t text = 0;
    uint32_t background = 0;
    uint32_t selectedText = 0;
    uint32_t selectedBackground = 0;
    bool operator==(const ListColours&) const = default;
};

struct ListAppearance {
    ListFontDescription font;
    ListColours colours;
    bool operator==(const ListAppearance&) const = default;
};

inline constexpr uint32_t colourValue(int red, int green, int blue) noexcept {
    return static_cast<uint32_t>(blue) << 16 | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(red);
}

// The lists' own defaults; the font is the program's default list font.
ListAppearance defaultAppearance(bool playList);

// The decimal text of a number; nullopt unless the whole text (blanks around it allowed) is one
// decimal number within low..high.
std::optional<int64_t> parseStoredDecimal(std::string_view text, int64_t low, int64_t high);

// prefix "FileList" or "PlayList": values "<prefix>_Name", "_Height", "_Weight", "_Italic",
// "_ForeColor", "_BackColor", "_SelForeColor", "_SelBackColor". A value that is missing or out of
// its range gives the default's.
ListAppearance readListAppearance(const SettingsStore& store, std::string_view prefix, const ListAppearance& defaults);
void writeListAppearance(SettingsStore& store, std::string_view prefix, const ListAppearance& appearance);

}  // namespace vorla
