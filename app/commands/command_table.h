// The one table of the program's commands and menus. Each command is listed once, with its
// status-bar text, its accelerators and whether it carries a check mark; each menu resource (2,
// 141, 143, 150, 152, 162, 175) is a list of entries naming commands by id with the text that
// menu shows. Handlers are not here: the windows that own a menu register them (CommandHandlers).
// Plain C++: app/widgets builds the Qt menus from it.
#pragma once

#include <span>
#include <string_view>

#include "app/commands/command_ids.h"

namespace vorla {

struct CommandInfo {
    int id;
    const char* statusTip;  // UTF-8; empty when the status bar shows nothing
    // The accelerators in Qt's portable key text, several separated by "; " ("Ctrl+C; Ctrl+Ins").
    const char* keys = "";
    bool checkable = false;
};

// One entry of a menu resource.
enum class MenuEntryKind { Command, Separator, Submenu, EndSubmenu };
struct MenuEntry {
    MenuEntryKind kind;
    int id;            // the command (Command entries)
    const char* text;  // UTF-8: the item's text, or the submenu's title
    const char* name;  // objectName of a submenu or a separator; may be empty
};

// The menu resources.
inline constexpr int kMenuMain = 2;           // the main frame's menu bar (accelerator table 2)
inline constexpr int kMenuPlayList = 141;     // the play list's context menu
inline constexpr int kMenuTextViewer = 143;   // the text viewer's context menu
inline constexpr int kMenuPlayer = 150;       // the player face's context menu
inline constexpr int kMenuTray = 152;         // the tray icon's menu
inline constexpr int kMenuFileList = 162;     // the file list's context menu
inline constexpr int kMenuListColumns = 175;  // the list columns of the other-settings sheet

// Every command once; nullptr for an id the table does not know.
std::span<const CommandInfo> commandTable() noexcept;
const CommandInfo* findCommandInfo(int id) noexcept;

// The entries of a menu resource, top to bottom; empty for an unknown resource. In the main menu
// the top-level entries are submenus (the menu bar's menus).
std::span<const MenuEntry> menuEntries(int resource) noexcept;
// Every menu resource, in the order above.
std::span<const int> menuResources() noexcept;

}  // namespace vorla
