// Every command and control identifier of the program, each defined once: the menus (2, 141, 143,
// 150, 152, 162, 175), the accelerators, the button bars and the tray all name commands by these.
// Plain C++, no Qt: the controller and the windows share it.
#pragma once

namespace vorla {

// ---- File menu
inline constexpr int kCmdFileNew = 57600;      // "新規作成(&N)"
inline constexpr int kCmdFileOpen = 57601;     // "開く(&O)..."
inline constexpr int kCmdFileSave = 57603;     // "上書き保存(&S)"
inline constexpr int kCmdFileSaveAs = 57604;   // "名前を付けて保存(&A)..."
inline constexpr int kCmdRecentFirst = 57616;  // the recent files, 57616..57619
inline constexpr int kRecentFileCount = 4;
inline constexpr int kCmdAddFiles = 32771;   // "ファイルを追加(&F)..."
inline constexpr int kCmdAddFolder = 32772;  // "フォルダから追加(&D)..."
inline constexpr int kCmdExit = 32831;       // "終了(&X)"

// ---- The properties dialog's menus of related files: one command per file, from this id up
inline constexpr int kCmdRelatedFileFirst = 33000;

// ---- Editing the lists (the Edit menu and the context menus 141 and 162)
inline constexpr int kCmdCut = 57635;              // "切り取り"
inline constexpr int kCmdAdditiveCut = 32803;      // "追加切り取り"
inline constexpr int kCmdCopy = 57634;             // "コピー"; "ｺﾋﾟｰ" in the text viewer
inline constexpr int kCmdAdditiveCopy = 32801;     // "追加コピー"
inline constexpr int kCmdPaste = 57637;            // "貼り付け"
inline constexpr int kCmdAdditivePaste = 32802;    // "追加貼り付け"
inline constexpr int kCmdDelete = 32782;           // "削除"
inline constexpr int kCmdDeleteAll = 32784;        // "全て削除"
inline constexpr int kCmdProperties = 32781;       // "プロパティ...": the entry with the caret
inline constexpr int kCmdSortFullPath = 32804;     // "ファイル名（フルパス）"
inline constexpr int kCmdSortFileName = 32805;     // "ファイル名"
inline constexpr int kCmdSortTitle = 32807;        // "タイトル"
inline constexpr int kCmdSortMode = 32808;         // "モード"
inline constexpr int kCmdStringSearch = 57636;     // "文字列検索"
inline constexpr int kCmdRefreshFileList = 32811;  // "ファイルリストを更新(&R)..."
inline constexpr int kCmdLockFileList = 32813;     // "ファイルリストをロック"

// ---- Playing (the Play menu, the tray and the player)
inline constexpr int kCmdPlay = 32791;            // "&PLAY"
inline constexpr int kCmdPause = 32792;           // "P&AUSE"
inline constexpr int kCmdStop = 32793;            // "&STOP"
inline constexpr int kCmdPrevious = 32794;        // "&REW"
inline constexpr int kCmdNext = 32795;            // "&FF"
inline constexpr int kCmdDocuments = 32786;       // "DOCﾌｧｲﾙ表示(&D)"
inline constexpr int kCmdSongProperties = 32812;  // "MIDIﾌｧｲﾙのﾌﾟﾛﾊﾟﾃｨ": the current song
inline constexpr int kCmdShowPlayer = 32800;      // "MIDI Playerを表示"
inline constexpr int kCmdClosePlayer = 32799;     // "MIDI Playerを閉じる"
inline constexpr int kCmdShowFileList = 32785;    // "File Listを表示"

// ---- Settings and help
inline constexpr int kCmdMidiSettings = 32779;    // "MIDIの設定(&M)..."
inline constexpr int kCmdPortQuickSetup = 32829;  // "MIDIポート簡易設定(&P)..."
inline constexpr int kCmdPlayerDesign = 32778;    // "MIDI Playerのデザイン(&D)..."
inline constexpr int kCmdOtherSettings = 32798;   // "その他の設定(&O)..."
inline constexpr int kCmdHelpContents = 57670;    // "目次(&C)"
inline constexpr int kCmdVersionBox = 57664;      // "バージョン情報(&A)..."

// ---- The player's own commands (menu 150)
inline constexpr int kCmdSwitchSide = 32788;          // "表示切り替え(&T)"
inline constexpr int kCmdMinimise = 32796;            // "最小化(&N)"
inline constexpr int kCmdClose = 32797;               // "閉じる(&C)"
inline constexpr int kCmdTopmost = 32809;             // "常に手前に表示(&A)"
inline constexpr int kCmdDocking = 32810;             // "ドッキング可能(&O)"
inline constexpr int kCmdSpeedQuarter = 32815;        // "1/4倍速"
inline constexpr int kCmdSpeedHalf = 32816;           // "1/2倍速"
inline constexpr int kCmdSpeedThreeQuarters = 32817;  // "3/4倍速"
inline constexpr int kCmdSpeedNormal = 32818;         // "通常"
inline constexpr int kCmdSpeedDouble = 32819;         // "2倍速"
inline constexpr int kCmdSpeedTriple = 32820;         // "3倍速"
inline constexpr int kCmdSpeedFourTimes = 32821;      // "4倍速"
inline constexpr int kCmdSpeedFiveTimes = 32822;      // "5倍速"

// ---- The text viewer (menu 143; its copy is kCmdCopy)
inline constexpr int kCmdViewerFont = 32830;  // "ﾌｫﾝﾄの変更"

// ---- The list columns (menu 175): each toggles its column's bit of the column set
inline constexpr int kCmdColumnFileName = 32824;  // "ファイル名", bit 0x01
inline constexpr int kCmdColumnTitle = 32825;     // "タイトル", bit 0x02
inline constexpr int kCmdColumnMode = 32826;      // "モード", bit 0x04
inline constexpr int kCmdColumnTime = 32827;      // "TIME", bit 0x08
inline constexpr int kCmdColumnVolume = 32828;    // "VOL", bit 0x10

// ---- The controller's buttons (dialogs 143 and 101)
inline constexpr int kCtlPlayButton = 1090;    // " Play" / " Stop"
inline constexpr int kCtlPauseButton = 1091;   // " Pause"
inline constexpr int kCtlSelectAll = 1027;     // "全選択"
inline constexpr int kCtlShuffle = 1031;       // "シャッフル"
inline constexpr int kCtlShowPlayer = 1032;    // "MIDI Player"
inline constexpr int kCtlStartPlaying = 1033;  // "演奏開始"

// Picture resources of the play button: " Play" shows 144, " Stop" 145.
inline constexpr int kPicturePlay = 144;
inline constexpr int kPictureStop = 145;

// The speed commands of the player and the percent each hands to vorRapid.
struct SpeedCommand {
    int id;
    int percent;
};
inline constexpr SpeedCommand kSpeedCommands[] = {
    {kCmdSpeedQuarter, 25}, {kCmdSpeedHalf, 50},    {kCmdSpeedThreeQuarters, 75}, {kCmdSpeedNormal, 100},
    {kCmdSpeedDouble, 200}, {kCmdSpeedTriple, 300}, {kCmdSpeedFourTimes, 400},    {kCmdSpeedFiveTimes, 500},
};

// The percent of a speed command, 0 for any other id.
constexpr int speedOfCommand(int id) noexcept {
    for (const SpeedCommand& speed : kSpeedCommands)
        if (speed.id == id) return speed.percent;
    return 0;
}

// The sort key of a sort command (0 full path .. 3 mode); -1 for any other id.
constexpr int sortKeyOfCommand(int id) noexcept {
    switch (id) {
    case kCmdSortFullPath: return 0;
    case kCmdSortFileName: return 1;
    case kCmdSortTitle: return 2;
    case kCmdSortMode: return 3;
    default: return -1;
    }
}

}  // namespace vorla
