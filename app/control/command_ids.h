// The command and control identifiers the controller handles (menus, buttons, tray, player).
#pragma once

namespace vorla {

// Play/stop toggle: "&PLAY", "&STOP" and the bar's play button.
inline constexpr int kCmdPlay = 32791;
inline constexpr int kCmdStop = 32793;
inline constexpr int kCtlPlayButton = 1090;
// Pause or resume: "P&AUSE" and the bar's pause button.
inline constexpr int kCmdPause = 32792;
inline constexpr int kCtlPauseButton = 1091;
inline constexpr int kCmdNext = 32795;            // "&FF"
inline constexpr int kCmdPrevious = 32794;        // "&REW"
inline constexpr int kCtlStartPlaying = 1033;     // "演奏開始"
inline constexpr int kCtlSelectAll = 1027;        // "全選択"
inline constexpr int kCtlShuffle = 1031;          // "シャッフル"
inline constexpr int kCmdShowPlayer = 32800;      // "MIDI Playerを表示"
inline constexpr int kCtlShowPlayer = 1032;       // "MIDI Player"
inline constexpr int kCmdClosePlayer = 32799;     // "MIDI Playerを閉じる"
inline constexpr int kCmdShowFileList = 32785;    // "File Listを表示"
inline constexpr int kCmdDocuments = 32786;       // "DOCﾌｧｲﾙ表示(&D)"
inline constexpr int kCmdProperties = 32812;      // "MIDIﾌｧｲﾙのﾌﾟﾛﾊﾟﾃｨ"
inline constexpr int kCmdMidiSettings = 32779;    // "MIDIの設定(&M)..."
inline constexpr int kCmdPortQuickSetup = 32829;  // "MIDIポート簡易設定(&P)..."
inline constexpr int kCmdOtherSettings = 32798;   // "その他の設定(&O)..."
inline constexpr int kCmdExit = 32831;            // "終了(&X)"
inline constexpr int kCmdAddFiles = 32771;        // "ファイルを追加(&F)..."
inline constexpr int kCmdAddFolder = 32772;       // "フォルダから追加(&D)..."
inline constexpr int kCmdPlayerDesign = 32778;    // "MIDI Playerのデザイン(&D)..."

// Speed commands of the player window: id and percent handed to vorRapid.
struct SpeedCommand {
    int id;
    int percent;
};
inline constexpr SpeedCommand kSpeedCommands[] = {
    {32815, 25}, {32816, 50}, {32817, 75}, {32818, 100}, {32819, 200}, {32820, 300}, {32821, 400}, {32822, 500},
};

// Player keys of the one dispatcher (player window, tray menu, start-up options).
inline constexpr char kKeyPause = 'A';
inline constexpr char kKeyNext = 'F';
inline constexpr char kKeyPlay = 'P';
inline constexpr char kKeyPrevious = 'R';
inline constexpr char kKeyStop = 'S';

// Picture resources of the play button.
inline constexpr int kPicturePlay = 144;
inline constexpr int kPictureStop = 145;

}  // namespace vorla
