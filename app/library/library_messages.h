// The texts the library shows (UTF-8 here; handed to the host as CP932).
#pragma once

#include <string>
#include <string_view>

namespace vorla::messages {

// Half-width katakana take one byte each in CP932 but three in UTF-8, so a length taken here is
// not the length the host receives.
inline constexpr std::string_view kAskClearFileList = "ﾌｧｲﾙﾘｽﾄの全項目を消去します。よろしいですか？";
inline constexpr std::string_view kAskClearPlayList = "ﾌﾟﾚｲﾘｽﾄの全項目を消去します。よろしいですか？";
inline constexpr std::string_view kAskReplacePlayList = "現在のﾌﾟﾚｲﾘｽﾄを消去します。よろしいですか？";
inline constexpr std::string_view kClipboardOpen = "ｸﾘｯﾌﾟﾎﾞｰﾄﾞをｵｰﾌﾟﾝできません";
inline constexpr std::string_view kClipboardEmpty = "ｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容を消去できません";
inline constexpr std::string_view kClipboardSet = "ｸﾘｯﾌﾟﾎﾞｰﾄﾞにﾃﾞｰﾀをｾｯﾄできません";
// This text and the next two each stay up for one refresh step. They must not be empty, because an
// empty text removes the message window.
inline constexpr std::string_view kCheckingExistence = "ファイルの存在確認をしています...";
inline constexpr std::string_view kAddingFiles = "新しいファイルを追加しています...";
inline constexpr std::string_view kJudgingModes = "モードを判定しています...";
// Goes to longWorkProgress with the count at every 32nd member: an archive of 31 songs never
// reports it.
inline constexpr std::string_view kReadingArchive = "LZHファイルから曲を追加しています...";
inline constexpr std::string_view kOutOfMemory = "メモリが足りません";
inline constexpr std::string_view kUnsupportedVersion =
    "サポートされていないファイルのバージョンです。\r\n最新版を使ってください。";
inline constexpr std::string_view kBadFormat = "ﾌｧｲﾙのﾌｫｰﾏｯﾄが不正です";
inline constexpr std::string_view kCannotSave = "ﾌｧｲﾙを保存できません";
inline constexpr std::string_view kUntitled = "無題";

// The text as CP932 bytes.
std::string cp932(std::string_view utf8);

}  // namespace vorla::messages
