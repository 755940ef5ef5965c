// The Qt side of the command table: one helper builds every menu resource, the menu bar with its
// accelerators, and connects the built items to a window's command handlers. Every item is a
// QAction named "cmd<id>" whose data() is the id.
#pragma once

#include <QString>

class QAction;
class QKeyEvent;
class QMenu;
class QMenuBar;
class QObject;
class QWidget;

namespace vorla {

class CommandHandlers;

// Menu resource (141, 143, 150, 152, 162, 175) as a popup named "menu<resource>"; its submenus
// and separators carry the table's names.
QMenu* buildMenu(int resource, QWidget* parent);
// The menu bar of resource 2, with the status-bar texts and the accelerators of table 2 (window
// shortcuts: add the actions to the window so they work while the bar is hidden too).
void buildMenuBar(QMenuBar* bar);

// Connects every command item under root (its menus, their submenus) to handlers: a triggered
// item runs its handler; each menu, as it opens, takes the items' enabled and checked states from
// the handlers' rules. handlers outlives the items.
void connectCommands(QObject* root, const CommandHandlers& handlers);
// The enabled and checked states of every command item under root, from the handlers' rules.
void refreshCommandStates(const QObject* root, const CommandHandlers& handlers);

// The item of a command under root (menus included), or null.
QAction* commandAction(const QObject* root, int id);
// The command among ids whose accelerator the key event is, or 0.
int commandOfKey(const QKeyEvent* event, std::initializer_list<int> ids);

}  // namespace vorla
