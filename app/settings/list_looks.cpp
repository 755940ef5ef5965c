/*
 * Carries the font and the four colours of a list window between the settings store and a
 * ListAppearance. Both lists share the section of the kSettingFileList row, and the prefix at the
 * front of each key keeps them apart. Reading starts from a copy of the defaults and replaces the
 * values that are stored and pass their range check, so one bad value does not spoil the rest.
 * Writing stores all eight values under the same keys. The face name is CP932 in the store and
 * UTF-8 in memory.
 */
#include "app/settings/list_looks.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>

#include "app/settings/program_settings.h"
#include "shared/cp932.h"

namespace vorla {
namespace {

constexpr std::string_view kDefaultListFace = "ＭＳ Ｐゴシック";
constexpr int32_t kDefaultListHeight = -12;
// The font groups live in the section of their rows in the program's table.
std::string_view listSection() { return findProgramSetting(kSettingFileList)->section; }

}  // namespace

ListAppearance defaultAppearance(bool playList) {
    ListAppearance appearance;
    appearance.font = {std::string(kDefaultListFace), kDefaultListHeight, 400, 0};
    appearance.colours.background = colourValue(0, 0, 0);
    // colourValue puts red in the lowest byte, so 50, 50, 100 becomes 0x643232.
    appearance.colours.selectedBackground = colourValue(50, 50, 100);
    appearance.colours.selectedText = colourValue(255, 255, 255);
    // The text colour is the only part that differs between the two lists.
    appearance.colours.text = playList ? colourValue(255, 128, 255) : colourValue(128, 255, 128);
    return appearance;
}

std::optional<int64_t> parseStoredDecimal(std::string_view text, int64_t low, int64_t high) {
    // isspace is undefined for negative arguments, so the cast is needed for bytes from 0x80 up
    // where char is signed.
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // from_chars takes a leading minus but no plus, so the plus is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // A stop before the end means leftover characters: "12px" stops at the p and is refused. A
    // number too large for 64 bits arrives here as an error code.
    if (text.empty() || error != std::errc() || stop != end || value < low || value > high) return std::nullopt;
    return value;
}

namespace {

// Checking against these limits first means the casts to int32_t in readListAppearance lose
// nothing.
constexpr int64_t kInt32Low = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32High = std::numeric_limits<int32_t>::max();
// 0xFFFFFF, the largest value that fits three colour bytes; a number that also sets the fourth
// byte is refused.
constexpr int64_t kColourHigh = 16777215;

std::string key(std::string_view prefix, std::string_view name) {
    return std::string(prefix) + "_" + std::string(name);
}

int64_t readDecimal(const SettingsStore& store, std::string_view prefix, std::string_view name, int64_t low,
                    int64_t high, int64_t fallback) {
    const std::string k = key(prefix, name);
    if (!store.contains(listSection(), k)) return fallback;
    return parseStoredDecimal(store.readText(listSection(), k, {}), low, high).value_or(fallback);
}

void writeDecimal(SettingsStore& store, std::string_view prefix, std::string_view name, int64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    store.writeText(listSection(), key(prefix, name), text);
}

}  // namespace

ListAppearance readListAppearance(const SettingsStore& store, std::string_view prefix, const ListAppearance& defaults) {
    ListAppearance a = defaults;
    const std::string nameKey = key(prefix, "Name");
    // Only a stored name is converted; the default is UTF-8 already and must not go through
    // toUtf8.
    if (store.contains(listSection(), nameKey))
        a.font.faceName = cp932::toUtf8(store.readText(listSection(), nameKey, {}));
    // The copy still holds the default height here, so it serves as its own fallback; the same
    // goes for the values below.
    a.font.height = static_cast<int32_t>(readDecimal(store, prefix, "Height", kInt32Low, kInt32High, a.font.height));
    a.font.weight = static_cast<int32_t>(readDecimal(store, prefix, "Weight", kInt32Low, kInt32High, a.font.weight));
    a.font.italic = static_cast<int32_t>(readDecimal(store, prefix, "Italic", 0, 255, a.font.italic));
    auto colour = [&](std::string_view name, uint32_t fallback) {
        return static_cast<uint32_t>(readDecimal(store, prefix, name, 0, kColourHigh, fallback));
    };
    a.colours.text = colour("ForeColor", a.colours.text);
    a.colours.background = colour("BackColor", a.colours.background);
    a.colours.selectedText = colour("SelForeColor", a.colours.selectedText);
    a.colours.selectedBackground = colour("SelBackColor", a.colours.selectedBackground);
    return a;
}

void writeListAppearance(SettingsStore& store, std::string_view prefix, const ListAppearance& a) {
    // The names given here must match those in readListAppearance exactly, or the value is not
    // found again and the default returns.
    store.writeText(listSection(), key(prefix, "Name"), cp932::fromUtf8Lossy(a.font.faceName));
    writeDecimal(store, prefix, "Height", a.font.height);
    writeDecimal(store, prefix, "Weight", a.font.weight);
    writeDecimal(store, prefix, "Italic", a.font.italic);
    writeDecimal(store, prefix, "ForeColor", a.colours.text);
    writeDecimal(store, prefix, "BackColor", a.colours.background);
    writeDecimal(store, prefix, "SelForeColor", a.colours.selectedText);
    writeDecimal(store, prefix, "SelBackColor", a.colours.selectedBackground);
}

}  // namespace vorla
