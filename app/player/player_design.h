// The stored design of the player face: the (Surface) and the 15 parts with every per-side
// setting, the default design, and how it is read from and written to the settings store under
// "MIDI Player". A value type, so the design dialog can edit a copy and preview it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/fonts/default_font_table.h"
#include "app/player/skin_colors.h"
#include "app/settings/program_settings.h"
#include "app/settings/settings_store.h"

namespace vorla {

// Side index: 1 = side A (shown by default), 0 = side B. Per-side fields are indexed by it.
inline constexpr int kSideB = 0;
inline constexpr int kSideA = 1;
template <class T>
using PerSide = std::array<T, 2>;

enum class PartKind : int {
    Surface = 0,
    Text = 1,
    Title = 2,
    Number = 3,
    Button = 6,
    ButtonStrip = 7,
    PositionBar = 8,
    LevelMeter = 9,
    ChannelLevel = 10,
    Logo = 11,
};

// The parts in their fixed order; the index is the part's number.
enum PartIndex : int {
    kPowerButton = 0,
    kFileName = 1,
    kTitle = 2,
    kButtons = 3,
    kSongNumber = 4,
    kTime = 5,
    kPosition = 6,
    kPosBar = 7,
    kLevel = 8,
    kLogo = 9,
    kLevel2 = 10,
    kTempo = 11,
    kMode = 12,
    kTotal = 13,
    kVolume = 14,
};
inline constexpr int kPartCount = 15;

// The section of every setting: "MIDI Player"; the parts' own below it.
inline constexpr std::string_view kPlayerSection = kMidiPlayerSection;
inline constexpr std::string_view kSurfaceName = "(Surface)";

std::string_view partName(int index) noexcept;  // also its settings key
PartKind partKind(int index) noexcept;
bool hasFont(PartKind kind) noexcept;  // text, title and number parts
// Display styles of a number part (1 for every other part) and the sample text of a style.
int styleCount(int index) noexcept;
std::string_view sampleText(int index, int style) noexcept;
// The label glyph's text ("File", "BPM", ...); empty for a part without a label.
std::string_view labelText(int index) noexcept;

// Show: -1 hidden, 0..14 upper row slot, 1000..1014 lower row slot.
int normaliseShow(int64_t show) noexcept;

// A font: face name (UTF-8 in memory, CP932 in the store), height (negative: pixel size of the
// characters), weight (400 normal, 700 bold), italic flag.
struct FontSpec {
    std::string name;
    int height = 0;
    int weight = 400;
    int italic = 0;
    bool operator==(const FontSpec&) const = default;
};

// The four default face names that parts copy and give their own height.

// Every per-side field any part kind has; a part stores only those of its kind.
struct PartSettings {
    PerSide<int> show{-1, -1};
    PerSide<Colorref> foreColor{};
    PerSide<Colorref> backColor{};
    PerSide<Colorref> exForeColor{};
    PerSide<Colorref> exShadowColor{};
    PerSide<FontSpec> font{};
    PerSide<int> drawEx{};
    PerSide<int> showFileName{};
    PerSide<int> eraseZero{};
    PerSide<int> style{};
    PerSide<Colorref> color1{};
    PerSide<Colorref> color2{};
    PerSide<Colorref> color3{};
    bool operator==(const PartSettings&) const = default;
};

struct SurfaceSettings {
    PerSide<Colorref> topColor{};
    PerSide<Colorref> bottomColor{};
    PerSide<std::string> texture{};  // path bytes as stored; empty = none
    PerSide<int> opacity{};          // 0..100
    bool operator==(const SurfaceSettings&) const = default;
};

struct PlayerDesign {
    SurfaceSettings surface;
    std::array<PartSettings, kPartCount> parts;
    bool operator==(const PlayerDesign&) const = default;
};

PlayerDesign defaultPlayerDesign(const DefaultFontTable& fonts);

// Reads every value of the design, each one falling back to its value in defaults when it is
// missing, does not parse or lies outside its range.
PlayerDesign loadPlayerDesign(const SettingsStore& store, const PlayerDesign& defaults);
// Writes every value of the design, numbers as decimal text.
void savePlayerDesign(SettingsStore& store, const PlayerDesign& design);

// The version of the stored player design this program writes.
inline constexpr int64_t kPlayerSettingsVersion = 2511;
// Run when the face is created and before a design is saved: in a store that an older version
// wrote, a design stored before version 2000 is dropped (the default design applies); the stored
// version becomes 2511. A new user's store loses nothing.
void upgradePlayerSettings(SettingsStore& store);

// The rows of one side: upper [0] and lower [1], 15 slots each holding a part index or -1.
using SideRows = std::array<std::array<int, kPartCount>, 2>;
using RowTable = PerSide<SideRows>;
// A later part in part order wins a slot; a row ends at its first empty slot.
RowTable buildRowTable(const PlayerDesign& design);
// The parts of a row up to its first gap.
int rowLength(const std::array<int, kPartCount>& row) noexcept;

}  // namespace vorla
