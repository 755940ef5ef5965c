/*
 * Turns the values of a song entry into the texts of its properties window, finds the files named
 * like a song and keeps the mode choice. The text functions hold no state: each builds its string
 * from its arguments, and informationText() takes the memo's lines from memoLines(). ModeChoice
 * holds the list of names, the chosen index and the entry's own mode record; its constructor and
 * select() tie that record to the "<CUSTOM>" item, which stays last in the list.
 */
#include "app/files/song_properties.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "shared/path_lookup.h"

namespace vorla {
namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) noexcept {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (foldAscii(static_cast<unsigned char>(text[i])) != foldAscii(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

}  // namespace

std::string propertiesCaption(std::string_view path) { return std::string(path) + " のプロパティ"; }

std::string sizeText(uint64_t bytes) {
    // Counts the remainder as one more unit instead of adding 1023 first, which could overflow
    // near the top of the range: 1024 bytes give 1, 1025 give 2.
    const uint64_t kib = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
    return std::to_string(kib) + " KB";
}

std::string modificationTimeText(std::time_t time) {
    std::tm local{};
    if (!localtime_r(&time, &local)) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string playingTimeText(int32_t seconds) {
    if (seconds < 0) return std::string(kUnknownTimeText);
    char text[48];
    // Minutes are not split into hours, and the seconds are padded to two digits: 3725 gives 62
    // and 05.
    std::snprintf(text, sizeof text, "%d 分 %.2d 秒", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
    return text;
}

std::string volumeText(int percent) { return std::to_string(percent) + "%"; }

int steppedVolume(int volume, int step) noexcept { return std::clamp(volume + step, 0, 100); }

std::string memoLines(std::string_view memo, std::string_view kind) {
    const size_t width = !kind.empty() && kind.front() == 'R' ? 28 : 30;
    std::string lines;
    // Cuts by bytes: at width 30 a memo of 65 bytes gives lines of 30, 30 and 5. Bytes beyond the
    // twelfth line are left out.
    for (size_t line = 0; line < 12 && line * width < memo.size(); ++line) {
        lines += memo.substr(line * width, width);
        lines += "\r\n";
    }
    return lines;
}

std::string informationText(std::string_view kind, int32_t tracks, std::string_view title, std::string_view memo) {
    std::string text = "Type: ";
    text += kind;
    text += "\r\nTracks: " + std::to_string(tracks) + "\r\n";
    if (!title.empty()) {
        text += "Title: ";
        text += title;
        text += "\r\n";
    }
    if (!memo.empty()) {
        text += "RCP Memo:\r\n";
        text += memoLines(memo, kind);
        text += "\r\n";
    }
    return text;
}

bool isGreyedRelatedFile(std::string_view name) noexcept {
    // Shorter names must leave here, as size() - 4 would wrap around.
    if (name.size() < 4) return false;
    std::string last(name.substr(name.size() - 4));
    for (char& c : last) c = static_cast<char>(foldAscii(static_cast<unsigned char>(c)));
    static constexpr std::string_view kGreyed[] = {".mag", ".com", ".exe", ".mid", ".rcp", ".r36",
                                                   ".g18", ".g36", ".lzh", ".gsd", ".cm6"};
    return std::find(std::begin(kGreyed), std::end(kGreyed), last) != std::end(kGreyed);
}

std::vector<std::string> sameNameFiles(const std::string& folder, std::string_view fileName) {
    // Without a dot rfind() gives npos and the whole name is the base: "a.b.mid" looks for "a.b.",
    // "tune" for "tune.".
    const size_t dot = fileName.rfind('.');
    const std::string prefix = std::string(fileName.substr(0, dot)) + ".";
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Has its own error code, so an entry whose kind cannot be read is passed over without
        // ending the loop.
        std::error_code kindError;
        if (startsWithIgnoringCase(name, prefix) && it->is_regular_file(kindError)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

ModeChoice::ModeChoice(std::vector<std::string> names, std::string_view entryMode, const ModeRecord* entryRecord,
                       const ModeRecord& blank)
    : items_(std::move(names)), blank_(blank) {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (namesEqualIgnoringCase(items_[i], entryMode)) {
            selected_ = static_cast<int>(i);
            break;
        }
    }
    items_.emplace_back(kCustomModeText);
    if (namesEqualIgnoringCase(entryMode, kCustomModeText)) {
        selected_ = customIndex();
        // With no record given, own_ stays null although "<CUSTOM>" is chosen.
        if (entryRecord) own_ = std::make_unique<ModeRecord>(*entryRecord);
    }
}

void ModeChoice::select(int index) {
    if (index < 0 || index > customIndex()) return;
    selected_ = index;
    if (customSelected()) {
        // Choosing "<CUSTOM>" again keeps the record as edited; coming back from another item
        // starts from blank_ once more.
        if (!own_) own_ = std::make_unique<ModeRecord>(blank_);
    } else {
        own_.reset();
    }
}

}  // namespace vorla
