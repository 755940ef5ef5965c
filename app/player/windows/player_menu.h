// Menu 150, the player face's context menu. Every entry is a QAction named "cmd<id>" whose
// data() is the id.
#pragma once

#include <QMenu>

namespace vorla {

enum PlayerCommandId : int {
    kCmdProperties = 32781,
    kCmdShowFileList = 32785,
    kCmdShowDocument = 32786,
    kCmdSwitchSide = 32788,
    kCmdPlay = 32791,
    kCmdPause = 32792,
    kCmdStop = 32793,
    kCmdRewind = 32794,
    kCmdFastForward = 32795,
    kCmdMinimise = 32796,
    kCmdClose = 32797,
    kCmdTopmost = 32809,
    kCmdDocking = 32810,
    kCmdSpeedQuarter = 32815,
    kCmdSpeedHalf = 32816,
    kCmdSpeedThreeQuarters = 32817,
    kCmdSpeedNormal = 32818,
    kCmdSpeedDouble = 32819,
    kCmdSpeedTriple = 32820,
    kCmdSpeedFourTimes = 32821,
    kCmdSpeedFiveTimes = 32822,
};

// The speed in percent of a speed entry, 0 for any other id.
int speedOfCommand(int id) noexcept;

// Builds menu 150; the submenus are named "menuButtons", "menuSpeed" and "menuWindow".
QMenu* createPlayerMenu(QWidget* parent);

}  // namespace vorla
