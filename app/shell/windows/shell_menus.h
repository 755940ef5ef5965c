// The shell's menus, one function per menu resource: 2 (the main frame's menu bar with the
// accelerators of table 2), 152 (the tray icon) and 143 (the text viewer). Every item is a
// QAction named "cmd<id>" whose data() is the id.
#pragma once

#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QObject;
class QWidget;

namespace vorla {

// The frame's own commands (the controller's are in app/control/command_ids.h).
inline constexpr int kCmdFileNew = 57600;
inline constexpr int kCmdFileOpen = 57601;
inline constexpr int kCmdFileSave = 57603;
inline constexpr int kCmdFileSaveAs = 57604;
inline constexpr int kCmdRecentFirst = 57616;  // 57616..57619
inline constexpr int kRecentFileCount = 4;
inline constexpr int kCmdVersionBox = 57664;
inline constexpr int kCmdHelpContents = 57670;
inline constexpr int kCmdViewerCopy = 57634;
inline constexpr int kCmdViewerFont = 32830;
// "ファイルリストを更新(&R)...": checks, adds and judges the file list's songs again.
inline constexpr int kCmdRefreshFileList = 32811;

// Fills the menu bar (resource 2) and gives its items their shortcuts and status-bar texts.
void createMainMenu(QMenuBar* bar);
// The tray icon's menu (resource 152).
QMenu* createTrayMenu(QWidget* parent);
// The text viewer's menu (resource 143): "ｺﾋﾟｰ" and "ﾌｫﾝﾄの変更".
QMenu* createViewerMenu(QWidget* parent);

// The action of a command inside a widget's tree (menus included), or null.
QAction* commandAction(const QObject* root, int id);

}  // namespace vorla
