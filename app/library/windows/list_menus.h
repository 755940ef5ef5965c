// The commands of the list windows and their context menus 162 (file list) and 141 (play list).
// Every action has objectName "cmd<id>" and data() the id.
#pragma once

#include <QMenu>

namespace vorla {

enum ListCommand : int {
    kCmdCut = 57635,
    kCmdAdditiveCut = 32803,
    kCmdCopy = 57634,
    kCmdAdditiveCopy = 32801,
    kCmdPaste = 57637,
    kCmdAdditivePaste = 32802,
    kCmdDelete = 32782,
    kCmdDeleteAll = 32784,
    kCmdSortFullPath = 32804,
    kCmdSortFileName = 32805,
    kCmdSortTitle = 32807,
    kCmdSortMode = 32808,
    kCmdProperties = 32781,
    kCmdStringSearch = 57636,
    kCmdLockFileList = 32813,
};

// The sort key of a sort command (0 full path .. 3 mode); -1 for any other id.
int sortKeyOfCommand(int id) noexcept;

QMenu* createMenu162(QWidget* parent);
QMenu* createMenu141(QWidget* parent);

// The action of a command in menu (submenus included); nullptr when absent.
QAction* findCommand(const QMenu* menu, int id);

}  // namespace vorla
