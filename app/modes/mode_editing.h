// The rules of the mode editors ("MIDIの設定", "モードの設定"): what each action changes in the
// edited copy of the table or of one record, and which entries are refused. The dialogs only show
// the copy and ask these functions; nothing here touches the program's own table or the settings.
//
// Texts handed in and kept in the records are CP932 bytes (file names: the OS's bytes); messages
// are UTF-8, ready for MessageBoxes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/mode_table.h"

namespace vorla {

namespace mode_messages {
inline constexpr std::string_view kCannotCreateMore = "これ以上作成することは出来ません";
inline constexpr std::string_view kNameTooLong = "名前が長すぎます";
inline constexpr std::string_view kBadSymbol = "使用できない記号が含まれています";
inline constexpr std::string_view kDuplicateName = "名前が重複しています";
inline constexpr std::string_view kNotMidiMessage = "文字列がMIDIメッセージと見なせません";
inline constexpr std::string_view kFileNotFound = "ファイルが見つかりません";
inline constexpr std::string_view kTextTooLong = "文字列が長すぎます";
inline constexpr std::string_view kTimerRange = "タイマー間隔は 1ms～15ms の間に設定してください。";
inline constexpr std::string_view kNoMidiDriver = "MIDIドライバがインストールされていません";
inline constexpr std::string_view kResetQuestion = "初期設定に戻します。よろしいですか？";
// printf forms: a port number from 1; a mode name; source and target names; a source name.
inline constexpr const char* kDeletePortQuestion = "Port %d を削除します。よろしいですか？";
inline constexpr const char* kDeleteModeQuestion = "モード「%s」を削除します。よろしいですか？";
inline constexpr const char* kCopyModeQuestion = "モード「%s」からモード「%s」へ設定を複写します。\r\nよろしいですか？";
inline constexpr const char* kCopyIntoSongQuestion = "モード「%s」から設定を複写します。\r\nよろしいですか？";
}  // namespace mode_messages

inline constexpr size_t kMaxModeNameBytes = 31;
inline constexpr size_t kMaxSearchStringBytes = 62;  // the record holds 63; the editor keeps one free
inline constexpr size_t kMaxFileNameBytes = 258;     // the record holds 259; likewise

// The text of a zero-terminated record field (never reads past the field).
template <size_t N>
std::string_view recordText(const char (&field)[N]) noexcept {
    size_t length = 0;
    while (length < N && field[length] != '\0') ++length;
    return std::string_view(field, length);
}

// Puts text into a record field, zero-filled; the caller has checked that it fits (a longer text
// is cut at N - 1 bytes, so the field stays terminated).
template <size_t N>
void setRecordText(char (&field)[N], std::string_view text) noexcept {
    const size_t length = text.size() < N ? text.size() : N - 1;
    for (size_t i = 0; i < N; ++i) field[i] = i < length ? text[i] : '\0';
}

// Two CP932 names are equal with ASCII letters folded; the bytes of a double-byte character are
// compared as they are.
bool modeNamesEqual(std::string_view a, std::string_view b) noexcept;

enum class NameCheck { Ok, TooLong, BadSymbol, Duplicate };

// A new mode's name (CP932) against the table: 32 bytes or more are too long; any byte of
// [ ] < > \ / ; : . * ? " | is refused (also the second byte of a double-byte character, since
// such names once broke the stored keys); a name equal to an existing one without regard to case
// is a duplicate. Checked in that order.
NameCheck checkNewModeName(const ModeTable& table, std::string_view name);
std::string_view nameCheckMessage(NameCheck check) noexcept;

// Another mode fits (fewer than 16).
bool canAddMode(const ModeTable& table) noexcept;
// Appends a mode with the defaults and the name; its slot, or -1 when the table is full.
int appendMode(ModeTable& table, std::string_view name);
// Removes the mode at index (only while two or more remain), moving the following ones up. The
// index of the mode to show afterwards: the same position, or 0 when the last one went; -1 when
// nothing was removed.
int deleteMode(ModeTable& table, int index);
// The four built-in modes replace the table's modes (the timer period is the dialog's to take).
void resetModes(ModeTable& table);
// order lists every slot 0..count - 1 once, in the new order; false (and nothing changed) when
// it does not.
bool reorderModes(ModeTable& table, const std::vector<int>& order);
// The whole source record replaces the target's, except the target's name.
void copyModeSettings(ModeRecord& target, const ModeRecord& source) noexcept;

// The sort dialog's list: moves the entry at index one place up or down; the new index of the
// moved entry (the same index when it cannot move or nothing is selected, -1).
int moveUp(std::vector<std::string>& names, int index);
int moveDown(std::vector<std::string>& names, int index);

// Adds a port with the defaults (MIDI mapper, no reset); its index, or -1 with four ports.
int addPort(ModeRecord& record);
// Removes port index (never port 0), moving the following ones up; the port to show afterwards:
// the same index when it still exists, else 0. -1 when nothing was removed.
int deletePort(ModeRecord& record, int index);

enum class FieldCheck { Ok, NotFound, TooLong };
// A tone or converter configuration file typed or chosen: empty is fine; otherwise the file must
// exist (looked up without regard to case, as the engine opens it) and be at most 258 bytes.
FieldCheck checkFileName(std::string_view path);
// A search string (CP932) fits in at most 62 bytes.
bool fitsSearchString(std::string_view text) noexcept;
std::string_view fieldCheckMessage(FieldCheck check) noexcept;

// The timer field as a decimal number (blanks around it allowed); nullopt unless it is 1..15.
std::optional<uint16_t> parseTimerPeriod(std::string_view text) noexcept;

// What OK keeps of a record: the converter switch only with a configuration name, the name and
// options only with the switch; in each port in use the tone-file switch only with a name,
// the name only with the switch. Non-zero flags become 1.
void tidyModeRecord(ModeRecord& record) noexcept;
// Every mode of the table, shown or not.
void tidyModes(ModeTable& table) noexcept;

}  // namespace vorla
