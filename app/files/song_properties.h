// What the MIDI file properties window shows and how it edits an entry, without a screen: the
// texts of its fields, the related files of a song, and the mode choice with the entry's own
// mode record.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/mode_table.h"

namespace vorla {

inline constexpr std::string_view kUnknownTimeText = "不明";
inline constexpr std::string_view kCannotOpenArchive = "LZHﾌｧｲﾙを開けません";
inline constexpr std::string_view kArchiveButtonText = "LZHファイルの中身  ▼";
inline constexpr std::string_view kSameNameButtonText = "同名のファイル  ▼";
inline constexpr std::string_view kCustomModeText = "<CUSTOM>";

// "%s のプロパティ" with the entry's path (UTF-8 in, UTF-8 out).
std::string propertiesCaption(std::string_view path);

// The size in whole KiB, rounded up: "%lu KB" (0 bytes: "0 KB").
std::string sizeText(uint64_t bytes);
// Local time as "2026/01/02 03:04:05", the form of the window's other Japanese texts.
std::string modificationTimeText(std::time_t time);
// "不明" for a time below 0, else "%d 分 %.2d 秒".
std::string playingTimeText(int32_t seconds);
// "%d%%".
std::string volumeText(int percent);
// The volume after a step of the scroll bar, limited to 0..100.
int steppedVolume(int volume, int step) noexcept;

// The memo cut into at most 12 lines of 28 bytes (a kind text beginning with "R", the older
// Recomposer files) or 30 bytes (otherwise), each followed by CR LF. CP932 bytes in and out.
std::string memoLines(std::string_view memo, std::string_view kind);
// "Type: %s\r\nTracks: %d\r\n", "Title: %s\r\n" when there is a title, "RCP Memo:\r\n%s\r\n" with
// the memo's lines when there is a memo. CP932.
std::string informationText(std::string_view kind, int32_t tracks, std::string_view title, std::string_view memo);

// A related file that cannot be opened in the text viewer (songs, archives, programs, pictures,
// setup files): its last four characters, lower-cased, are one of .mag .com .exe .mid .rcp .r36
// .g18 .g36 .lzh .gsd .cm6.
bool isGreyedRelatedFile(std::string_view name) noexcept;
// The files of the song's folder named like it: its base name (the name without the extension
// after its last ".") followed by "." and anything, compared without regard to case. Only
// regular files; sorted by name. The song's file name without its folder is given as fileName.
std::vector<std::string> sameNameFiles(const std::string& folder, std::string_view fileName);

// The mode combo of the window: every mode name of the table, then "<CUSTOM>"; the entry's own
// record lives here while "<CUSTOM>" is chosen.
class ModeChoice {
public:
    // names: the modes in table order (CP932). entryMode: the entry's mode name; entryRecord its
    // own record (may be null), copied when the entry's mode is "<CUSTOM>". blank: the record a
    // new own mode starts as (the defaults of a new mode).
    ModeChoice(std::vector<std::string> names, std::string_view entryMode, const ModeRecord* entryRecord,
               const ModeRecord& blank);

    // The names followed by "<CUSTOM>".
    const std::vector<std::string>& items() const { return items_; }
    int customIndex() const { return static_cast<int>(items_.size()) - 1; }
    // The chosen item; -1 when the entry's mode is none of them.
    int selected() const { return selected_; }
    // "<CUSTOM>" gets a record with the defaults when there is none; any other item drops it.
    void select(int index);
    bool customSelected() const { return selected_ == customIndex(); }
    ModeRecord* ownRecord() { return own_.get(); }
    const ModeRecord* ownRecord() const { return own_.get(); }

private:
    std::vector<std::string> items_;
    int selected_ = -1;
    std::unique_ptr<ModeRecord> own_;
    ModeRecord blank_;
};

}  // namespace vorla
