/*
 * Builds the context menu and maps its speed entries to percentages. Nothing is connected here:
 * the caller listens to the menu's triggered() signal and reads the id from the action's data(),
 * while the object names let it find entries to enable or check.
 */
#include "app/player/windows/player_menu.h"

#include <QAction>

namespace vorla {
namespace {

// The id is stored twice, as data() for the handler and in the name for findChild(); id 32791
// gives "cmd32791".
QAction* addCommand(QMenu* menu, const char* text, int id) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setObjectName(QStringLiteral("cmd%1").arg(id));
    action->setData(id);
    return action;
}

}  // namespace

// The 0 for other ids doubles as a test: a caller can try this first and treat the id as an
// ordinary command when it gets 0.
int speedOfCommand(int id) noexcept {
    switch (id) {
    case kCmdSpeedQuarter: return 25;
    case kCmdSpeedHalf: return 50;
    case kCmdSpeedThreeQuarters: return 75;
    case kCmdSpeedNormal: return 100;
    case kCmdSpeedDouble: return 200;
    case kCmdSpeedTriple: return 300;
    case kCmdSpeedFourTimes: return 400;
    case kCmdSpeedFiveTimes: return 500;
    default: return 0;
    }
}

// The menu belongs to parent, and submenus and actions to their menus, so deleting the returned
// menu frees the whole tree.
QMenu* createPlayerMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("menu150"));

    QMenu* buttons = menu->addMenu(QString::fromUtf8("ﾎﾞﾀﾝ(&B)"));
    buttons->setObjectName(QStringLiteral("menuButtons"));
    addCommand(buttons, "&PLAY", kCmdPlay);
    addCommand(buttons, "P&AUSE", kCmdPause);
    addCommand(buttons, "&STOP", kCmdStop);
    addCommand(buttons, "&REW", kCmdRewind);
    addCommand(buttons, "&FF", kCmdFastForward);

    QMenu* speed = menu->addMenu(QString::fromUtf8("演奏速度"));
    speed->setObjectName(QStringLiteral("menuSpeed"));
    addCommand(speed, "通常", kCmdSpeedNormal);
    speed->addSeparator();
    addCommand(speed, "1/4倍速", kCmdSpeedQuarter);
    addCommand(speed, "1/2倍速", kCmdSpeedHalf);
    addCommand(speed, "3/4倍速", kCmdSpeedThreeQuarters);
    speed->addSeparator();
    addCommand(speed, "2倍速", kCmdSpeedDouble);
    addCommand(speed, "3倍速", kCmdSpeedTriple);
    addCommand(speed, "4倍速", kCmdSpeedFourTimes);
    addCommand(speed, "5倍速", kCmdSpeedFiveTimes);

    menu->addSeparator();
    addCommand(menu, "DOCﾌｧｲﾙ表示(&D)", kCmdShowDocument);
    addCommand(menu, "MIDIﾌｧｲﾙのﾌﾟﾛﾊﾟﾃｨ(&P)", kCmdProperties);
    menu->addSeparator();
    addCommand(menu, "表示切り替え(&T)", kCmdSwitchSide);
    // Checkable entries start unchecked; the caller sets the marks from its own state before the
    // menu opens.
    addCommand(menu, "常に手前に表示(&A)", kCmdTopmost)->setCheckable(true);
    addCommand(menu, "ドッキング可能(&O)", kCmdDocking)->setCheckable(true);
    menu->addSeparator();
    addCommand(menu, "File List表示(&F)", kCmdShowFileList);

    QMenu* window = menu->addMenu(QString::fromUtf8("ｳｨﾝﾄﾞｳ(&W)"));
    window->setObjectName(QStringLiteral("menuWindow"));
    addCommand(window, "最小化(&N)", kCmdMinimise);
    window->addSeparator();
    addCommand(window, "閉じる(&C)", kCmdClose);
    return menu;
}

}  // namespace vorla
