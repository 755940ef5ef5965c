/*
 * Supplies the modes and song margins for the terminal player. The table is filled from the
 * settings store or, when that holds no modes, with the built-in ones; the searches then work on
 * the filled table. Names in the table are CP932 in fixed-size fields, so lookups take CP932 text
 * and only the joined list is converted to UTF-8.
 */
#include "tools/cli/cli_modes.h"

#include <cctype>
#include <cstring>

#include "app/modes/mode_detection.h"
#include "app/modes/mode_storage.h"
#include "app/settings/ini_settings_store.h"
#include "shared/cp932.h"

namespace vorla::cli {

namespace {

constexpr const char kSettingsSection[] = "Settings";
constexpr int kDefaultMarginMs = 700;
constexpr int kMaxMarginMs = 60'000;

bool equalAsciiNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    }
    // Equal only when both texts end together: "GM" against "GM2" stops at the end of the first
    // and compares '\0' with '2'.
    return *a == *b;
}

int modeCount(const ModeTable& table) {
    // Keeps the loops between 1 and kMaxModes slots whatever count is stored; a count of 0 still
    // looks at slot 0.
    return table.ModeCount < 1 ? 1 : table.ModeCount > kMaxModes ? kMaxModes : table.ModeCount;
}

}  // namespace

void loadUserModes(ModeTable& table) {
    IniSettingsStore store(IniSettingsStore::programSettingsPath());
    // With nothing stored the built-in modes are used; unlike the program, the terminal player
    // does not write them into the user's settings.
    if (store.readText(kModeSection, "Modes", "").empty()) {
        installBuiltInModes(table);
    } else {
        loadModes(store, table);
    }
}

Margins loadMargins() {
    IniSettingsStore store(IniSettingsStore::programSettingsPath());
    auto read = [&](const char* key) {
        int64_t v = store.readNumber(kSettingsSection, key, kDefaultMarginMs);
        // Limited while still 64 bits wide, so a huge stored number cannot wrap in the cast: -5
        // gives 0 and 90000 gives 60000.
        return static_cast<int>(v < 0 ? 0 : v > kMaxMarginMs ? kMaxMarginMs : v);
    };
    return {read("StartMargin"), read("EndMargin")};
}

int findMode(const ModeTable& table, const std::string& nameCp932) {
    for (int i = 0; i < modeCount(table); ++i) {
        // One byte longer than the field and zeroed, because a name filling the whole field has no
        // terminator of its own.
        char name[sizeof table.Modes[i].Name + 1] = {};
        std::memcpy(name, table.Modes[i].Name, sizeof table.Modes[i].Name);
        if (equalAsciiNoCase(name, nameCp932.c_str())) return i;
    }
    return -1;
}

std::string modeNames(const ModeTable& table) {
    std::string out;
    for (int i = 0; i < modeCount(table); ++i) {
        if (!out.empty()) out += ", ";
        out += cp932::toUtf8(
            std::string_view(table.Modes[i].Name, strnlen(table.Modes[i].Name, sizeof table.Modes[i].Name)));
    }
    return out;
}

int detectMode(const ModeTable& table, const std::string& path, const char* titleCp932, const char* memoCp932,
               const FileInformation& info) {
    // A null title or memo is judged as empty text.
    return detectModeSlot(table, path, titleCp932 ? titleCp932 : "", memoCp932 ? memoCp932 : "", &info);
}

}  // namespace vorla::cli
