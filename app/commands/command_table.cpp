/*
 * Holds the commands and menus as constexpr arrays and hands them out as read-only views, so
 * nothing is built or freed at run time. A menu is a flat list in which a Submenu entry opens a
 * level and an EndSubmenu entry closes it; a reader of the list has to track the nesting. Menus
 * refer to commands by id alone, and findCommandInfo leads from that id to the status text, keys
 * and check mark. Two static_asserts tie the parts together during the build: ids must be unique,
 * and a command named in a menu must be in the table.
 */
#include "app/commands/command_table.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace vorla {
namespace {

// Each row gives the id, the status text, the keys and the checkable flag. The last two may be
// left out and are then "" and false, so a checkable command without keys has to spell out the
// empty string before true. The order of the rows does not affect the menus, which have their own
// lists.
constexpr CommandInfo kCommands[] = {
    // File
    {kCmdFileNew, "新しいリストファイルを作成します", "Ctrl+N"},
    {kCmdFileOpen, "リストファイルまたはMIDIファイルを開きます", "Ctrl+O"},
    {kCmdFileSave, "リストファイルを保存します", "Ctrl+S"},
    {kCmdFileSaveAs, "リストファイルに名前を付けて保存します"},
    {kCmdAddFiles, "MIDIファイルをファイルリストに追加します"},
    {kCmdAddFolder, "フォルダ内のMIDIファイルをすべて追加します"},
    {kCmdRecentFirst, "このファイルを開きます"},
    {kCmdRecentFirst + 1, "このファイルを開きます"},
    {kCmdRecentFirst + 2, "このファイルを開きます"},
    {kCmdRecentFirst + 3, "このファイルを開きます"},
    {kCmdExit, "Vorla95を終了します", "Ctrl+Q"},
    // Editing the lists
    {kCmdCut, "選択範囲を切り取ってクリップボードに移します", "Ctrl+X; Shift+Del"},
    {kCmdAdditiveCut, "選択範囲を切り取ってクリップボードに追加します"},
    {kCmdCopy, "選択範囲をコピーしてクリップボードに入れます", "Ctrl+C; Ctrl+Ins"},
    {kCmdAdditiveCopy, "選択範囲をコピーしてクリップボードに追加します"},
    {kCmdPaste, "クリップボードの内容を貼り付けます", "Ctrl+V; Shift+Ins"},
    {kCmdAdditivePaste, "クリップボードの内容をリストの一番下に貼り付けます"},
    {kCmdDelete, "選択したファイルをリストから削除します"},
    {kCmdDeleteAll, "リストのファイルを全て削除します"},
    {kCmdProperties, "MIDIファイルのプロパティを表示します", "Ctrl+P"},
    {kCmdSortFullPath, "フルパスのファイル名で並べ替えます"},
    {kCmdSortFileName, "ファイル名で並べ替えます"},
    {kCmdSortTitle, "タイトルで並べ替えます"},
    {kCmdSortMode, "モードで並べ替えます"},
    {kCmdStringSearch, "文字列を含むファイルをプレイリストに追加します"},
    {kCmdRefreshFileList, "ファイルリストの内容をディスクと照らし合わせて更新します"},
    {kCmdLockFileList, "ファイルリストのファイルを選択した際にプレイリストに追加されなくなります", "", true},
    // Playing
    {kCmdPlay, "演奏を開始します"},
    {kCmdPause, "演奏を一時停止します"},
    {kCmdStop, "演奏を停止します"},
    {kCmdPrevious, "前の曲に戻ります"},
    {kCmdNext, "次の曲に進みます"},
    {kCmdDocuments, "演奏中の曲のドキュメントを表示します"},
    {kCmdSongProperties, "演奏中の曲のプロパティを表示します"},
    {kCmdShowPlayer, "MIDI Playerを表示します"},
    {kCmdClosePlayer, "MIDI Playerを閉じます"},
    {kCmdShowFileList, "File Listを表示します"},
    // Settings and help
    {kCmdMidiSettings, "MIDIモードを設定します"},
    {kCmdPortQuickSetup, "全てのモードのMIDIポートをまとめて設定します"},
    {kCmdPlayerDesign, "MIDI Playerのデザインを変更します"},
    {kCmdOtherSettings, "その他の設定を変更します"},
    {kCmdHelpContents, "ヘルプの目次を表示します"},
    {kCmdVersionBox, "プログラムのバージョンを表示します"},
    // The player
    {kCmdSwitchSide, ""},
    {kCmdMinimise, ""},
    {kCmdClose, ""},
    {kCmdTopmost, "", "", true},
    {kCmdDocking, "", "", true},
    {kCmdSpeedQuarter, ""},
    {kCmdSpeedHalf, ""},
    {kCmdSpeedThreeQuarters, ""},
    {kCmdSpeedNormal, ""},
    {kCmdSpeedDouble, ""},
    {kCmdSpeedTriple, ""},
    {kCmdSpeedFourTimes, ""},
    {kCmdSpeedFiveTimes, ""},
    // The text viewer
    {kCmdViewerFont, ""},
    // The list columns
    {kCmdColumnFileName, "", "", true},
    {kCmdColumnTitle, "", "", true},
    {kCmdColumnMode, "", "", true},
    {kCmdColumnTime, "", "", true},
    {kCmdColumnVolume, "", "", true},
    // The controller's buttons
    {kCtlPlayButton, ""},
    {kCtlPauseButton, ""},
    {kCtlSelectAll, ""},
    {kCtlShuffle, ""},
    {kCtlShowPlayer, ""},
    {kCtlStartPlaying, ""},
};

// No id stands twice in the table: a second command under a taken number does not build.
constexpr bool idsUnique() {
    // Compares each pair once, as j starts after i. Computed ids take part by value:
    // kCmdRecentFirst + 3 is 57619, and another row with that number would stop the build.
    for (size_t i = 0; i < std::size(kCommands); ++i)
        for (size_t j = i + 1; j < std::size(kCommands); ++j)
            if (kCommands[i].id == kCommands[j].id) return false;
    return true;
}
static_assert(idsUnique(), "two commands share an id");

// These four helpers fill in the fields an entry kind does not use. The id 0 of the other three
// kinds names no command, and allKnown looks at ids of Command entries only.
constexpr MenuEntry command(int id, const char* text) { return {MenuEntryKind::Command, id, text, ""}; }
// The name is for a separator that has to be found again later, such as "recentRule" in the main
// menu; the others leave it empty.
constexpr MenuEntry separator(const char* name = "") { return {MenuEntryKind::Separator, 0, "", name}; }
constexpr MenuEntry submenu(const char* text, const char* name = "") { return {MenuEntryKind::Submenu, 0, text, name}; }
// Closes the innermost open submenu(). The build checks cover ids and not this pairing, so each
// submenu() added to a list needs its own end().
constexpr MenuEntry end() { return {MenuEntryKind::EndSubmenu, 0, "", ""}; }

// The list-editing entries of both lists' menus and the Edit menu, up to the sort submenu's end.
constexpr std::array kListEntries = {
    command(kCmdCut, "切り取り"),
    command(kCmdAdditiveCut, "追加切り取り"),
    command(kCmdCopy, "コピー"),
    command(kCmdAdditiveCopy, "追加コピー"),
    command(kCmdPaste, "貼り付け"),
    command(kCmdAdditivePaste, "追加貼り付け"),
    command(kCmdDelete, "削除"),
    command(kCmdDeleteAll, "全て削除"),
    separator(),
    command(kCmdProperties, "プロパティ..."),
    separator(),
    submenu("ソート", "menuSort"),
    command(kCmdSortFullPath, "ファイル名（フルパス）"),
    command(kCmdSortFileName, "ファイル名"),
    command(kCmdSortTitle, "タイトル"),
    command(kCmdSortMode, "モード"),
    end(),
};

// The entries of the arrays one after the other.
template <size_t... N>
constexpr auto join(const std::array<MenuEntry, N>&... parts) {
    // The length is the sum of the parts' lengths, worked out from their types: the file list's
    // menu joins 17 and 3 entries into 20.
    std::array<MenuEntry, (N + ...)> all{};
    // Where the next part begins. The fold over the comma operator runs from left to right and
    // advances this after each copy, so with parts of 17 and 3 entries the second one starts at
    // index 17.
    size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), all.begin() + at), at += N), ...);
    return all;
}

// The Edit submenu spans all three parts: it is opened by the last entry of the first array,
// filled by kListEntries and closed by the first end() of the last array. kListEntries closes its
// own sort submenu, so the string search that follows lands in Edit again and not under the sort
// commands. An entry added at either seam must keep this nesting.
constexpr auto kMainMenu = join(
    std::array{
        submenu("ファイル(&F)", "menuFile"),
        command(kCmdFileNew, "新規作成(&N)"),
        command(kCmdFileOpen, "開く(&O)..."),
        command(kCmdFileSave, "上書き保存(&S)"),
        command(kCmdFileSaveAs, "名前を付けて保存(&A)..."),
        separator(),
        command(kCmdAddFiles, "ファイルを追加(&F)..."),
        command(kCmdAddFolder, "フォルダから追加(&D)..."),
        separator(),
        // The recent files: their texts are the files' paths, shown while there are files.
        command(kCmdRecentFirst, ""),
        command(kCmdRecentFirst + 1, ""),
        command(kCmdRecentFirst + 2, ""),
        command(kCmdRecentFirst + 3, ""),
        separator("recentRule"),
        command(kCmdExit, "終了(&X)"),
        end(),
        submenu("編集(&E)", "menuEdit"),
    },
    kListEntries,
    std::array{
        command(kCmdStringSearch, "文字列検索"),
        command(kCmdRefreshFileList, "ファイルリストを更新(&R)..."),
        separator(),
        command(kCmdLockFileList, "ファイルリストをロック"),
        end(),
        submenu("演奏(&P)", "menuPlay"),
        command(kCmdPlay, "&PLAY"),
        command(kCmdPause, "P&AUSE"),
        command(kCmdStop, "&STOP"),
        command(kCmdPrevious, "&REW"),
        command(kCmdNext, "&FF"),
        separator(),
        command(kCmdDocuments, "DOCﾌｧｲﾙ表示(&D)"),
        command(kCmdSongProperties, "MIDIﾌｧｲﾙのﾌﾟﾛﾊﾟﾃｨ"),
        separator(),
        command(kCmdShowPlayer, "MIDI Playerを表示"),
        command(kCmdClosePlayer, "MIDI Playerを閉じる"),
        end(),
        submenu("設定(&S)", "menuSettings"),
        command(kCmdMidiSettings, "MIDIの設定(&M)..."),
        command(kCmdPortQuickSetup, "MIDIポート簡易設定(&P)..."),
        command(kCmdPlayerDesign, "MIDI Playerのデザイン(&D)..."),
        command(kCmdOtherSettings, "その他の設定(&O)..."),
        end(),
        submenu("ヘルプ(&H)", "menuHelp"),
        command(kCmdHelpContents, "目次(&C)"),
        separator(),
        command(kCmdVersionBox, "バージョン情報(&A)..."),
        end(),
    });

// The file list's menu; the play list's is kListEntries alone.
constexpr auto kFileListMenu = join(kListEntries, std::array{
                                                      command(kCmdStringSearch, "文字列検索"),
                                                      separator(),
                                                      command(kCmdLockFileList, "ファイルリストをロック"),
                                                  });

// Copying goes by the same id as in the lists, under a different text. The window that shows this
// menu decides through its own handlers what is copied.
constexpr MenuEntry kTextViewerMenu[] = {
    command(kCmdCopy, "ｺﾋﾟｰ"),
    command(kCmdViewerFont, "ﾌｫﾝﾄの変更"),
};

// The properties entry here is kCmdProperties, while the main menu and the tray show nearly the
// same text for kCmdSongProperties. The two ids have separate handlers, so the window with this
// menu needs one for kCmdProperties.
constexpr MenuEntry kPlayerMenu[] = {
    submenu("ﾎﾞﾀﾝ(&B)", "menuButtons"),
    command(kCmdPlay, "&PLAY"),
    command(kCmdPause, "P&AUSE"),
    command(kCmdStop, "&STOP"),
    command(kCmdPrevious, "&REW"),
    command(kCmdNext, "&FF"),
    end(),
    submenu("演奏速度", "menuSpeed"),
    command(kCmdSpeedNormal, "通常"),
    separator(),
    command(kCmdSpeedQuarter, "1/4倍速"),
    command(kCmdSpeedHalf, "1/2倍速"),
    command(kCmdSpeedThreeQuarters, "3/4倍速"),
    separator(),
    command(kCmdSpeedDouble, "2倍速"),
    command(kCmdSpeedTriple, "3倍速"),
    command(kCmdSpeedFourTimes, "4倍速"),
    command(kCmdSpeedFiveTimes, "5倍速"),
    end(),
    separator(),
    command(kCmdDocuments, "DOCﾌｧｲﾙ表示(&D)"),
    command(kCmdProperties, "MIDIﾌｧｲﾙのﾌﾟﾛﾊﾟﾃｨ(&P)"),
    separator(),
    command(kCmdSwitchSide, "表示切り替え(&T)"),
    command(kCmdTopmost, "常に手前に表示(&A)"),
    command(kCmdDocking, "ドッキング可能(&O)"),
    separator(),
    command(kCmdShowFileList, "File List表示(&F)"),
    submenu("ｳｨﾝﾄﾞｳ(&W)", "menuWindow"),
    command(kCmdMinimise, "最小化(&N)"),
    separator(),
    command(kCmdClose, "閉じる(&C)"),
    end(),
};

// A flat list without submenus. The commands are those of the other menus, but the texts are
// written without the "&" mnemonics.
constexpr MenuEntry kTrayMenu[] = {
    command(kCmdShowPlayer, "MIDI Playerを表示"),
    command(kCmdShowFileList, "File Listを表示"),
    separator(),
    command(kCmdPlay, "PLAY"),
    command(kCmdPause, "PAUSE"),
    command(kCmdStop, "STOP"),
    command(kCmdPrevious, "REW"),
    command(kCmdNext, "FF"),
    separator(),
    command(kCmdDocuments, "DOCﾌｧｲﾙを表示"),
    command(kCmdSongProperties, "MIDIﾌｧｲﾙのﾌﾟﾛﾊﾟﾃｨ"),
    separator(),
    command(kCmdClosePlayer, "MIDI Playerを閉じる"),
};

// The order follows the column bits, from 0x01 for the file name to 0x10 for the volume. All five
// commands are marked checkable in kCommands.
constexpr MenuEntry kListColumnsMenu[] = {
    command(kCmdColumnFileName, "ファイル名"), command(kCmdColumnTitle, "タイトル"), command(kCmdColumnMode, "モード"),
    command(kCmdColumnTime, "TIME"),           command(kCmdColumnVolume, "VOL"),
};

// Keeps the order of the constants in the header, which menuResources() promises. A new menu needs
// its number here, a case in menuEntries() and a place in the static_assert below; a number listed
// here without a case would give an empty menu.
constexpr int kResources[] = {kMenuMain, kMenuPlayList, kMenuTextViewer, kMenuPlayer,
                              kMenuTray, kMenuFileList, kMenuListColumns};

// Every command a menu names is in the table.
constexpr bool known(int id) {
    // Does the same search as findCommandInfo, which is not constexpr and so cannot be used in the
    // static_assert.
    for (const CommandInfo& info : kCommands)
        if (info.id == id) return true;
    return false;
}
// A template because the menus come in two types: std::array for the joined ones and kListEntries,
// plain arrays for the rest.
template <class Entries>
constexpr bool allKnown(const Entries& entries) {
    // Separators and submenu marks are passed over, as their id 0 is not in the table and would
    // fail the check.
    for (const MenuEntry& entry : entries)
        if (entry.kind == MenuEntryKind::Command && !known(entry.id)) return false;
    return true;
}
// The play list's kListEntries is not named here because it is part of both kMainMenu and
// kFileListMenu and is checked with them.
static_assert(allKnown(kMainMenu) && allKnown(kFileListMenu) && allKnown(kTextViewerMenu) && allKnown(kPlayerMenu) &&
                  allKnown(kTrayMenu) && allKnown(kListColumnsMenu),
              "a menu names a command the table does not know");

}  // namespace

// The view refers to static data and stays valid for the whole run, as do the other results handed
// out below.
std::span<const CommandInfo> commandTable() noexcept { return kCommands; }

// Searches the rows in order. Since ids are unique, the first match is the only one; an id such as
// 0 runs to the end and gives nullptr. The pointer leads into the table itself, so the caller must
// not free it.
const CommandInfo* findCommandInfo(int id) noexcept {
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [id](const CommandInfo& info) { return info.id == id; });
    return found == std::end(kCommands) ? nullptr : found;
}

// Resource 150 gives kPlayerMenu, for example, while 3 falls to the default and gives a span of
// length 0, over which a caller's loop does nothing. The play list gets the shared kListEntries
// directly, so a change to that array shows up in its menu, the file list's menu and the Edit menu
// at once.
std::span<const MenuEntry> menuEntries(int resource) noexcept {
    switch (resource) {
    case kMenuMain: return kMainMenu;
    case kMenuPlayList: return kListEntries;
    case kMenuTextViewer: return kTextViewerMenu;
    case kMenuPlayer: return kPlayerMenu;
    case kMenuTray: return kTrayMenu;
    case kMenuFileList: return kFileListMenu;
    case kMenuListColumns: return kListColumnsMenu;
    default: return {};
    }
}

// Passing each of these numbers to menuEntries() visits every menu.
std::span<const int> menuResources() noexcept { return kResources; }

}  // namespace vorla
