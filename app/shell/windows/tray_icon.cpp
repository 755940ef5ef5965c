/*
 * Keeps a tray icon and its menu in step with a setting and the playback state. The menu exists
 * from construction, while the icon is made on the first setShown(true) and afterwards only hidden
 * or shown. Menu items and left clicks both end in the shared command handlers; the enabled states
 * are worked out each time the menu is about to open.
 */
#include "app/shell/windows/tray_icon.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include "app/commands/command_handlers.h"
#include "app/commands/command_ids.h"
#include "app/commands/command_table.h"
#include "app/control/playback_state.h"
#include "app/shell/windows/shell_pictures.h"
#include "app/widgets/command_menus.h"

namespace vorla {

// The menu has no parent, since parent need not be a widget, so the destructor must delete it.
TrayIcon::TrayIcon(const CommandHandlers& commands, QObject* parent)
    : QObject(parent), commands_(commands), menu_(buildMenu(kMenuTray, nullptr)) {
    connectCommands(menu_, commands_);
    menu_->setDefaultAction(menu_->actions().value(0));
    connect(menu_, &QMenu::aboutToShow, this, &TrayIcon::updateMenu);
}

TrayIcon::~TrayIcon() {
    // The icon goes first because it still refers to the menu as its context menu.
    delete icon_;
    delete menu_;
}

void TrayIcon::setShown(bool shown) {
    shown_ = shown;
    if (!shown) {
        if (icon_) icon_->hide();
        return;
    }
    if (!icon_) {
        icon_ = new QSystemTrayIcon(programIcon(), this);
        icon_->setToolTip(tip_);
        icon_->setContextMenu(menu_);
        // Trigger is the plain click; other activation reasons, such as a double or middle click,
        // are ignored here.
        connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) activate();
        });
    }
    // Without a tray show() does nothing; the setting is kept all the same.
    if (QSystemTrayIcon::isSystemTrayAvailable()) icon_->show();
}

bool TrayIcon::visibleInTray() const { return icon_ && icon_->isVisible(); }

void TrayIcon::updateMenu() {
    // Without a controller nothing counts as playing, so play stays enabled while stop and pause
    // are greyed.
    const bool playing = controller_ && controller_->statusState() == 3;
    if (QAction* play = commandAction(menu_, kCmdPlay)) play->setEnabled(!playing);
    if (QAction* stop = commandAction(menu_, kCmdStop)) stop->setEnabled(playing);
    if (QAction* pause = commandAction(menu_, kCmdPause)) pause->setEnabled(playing);
}

void TrayIcon::setToolTip(const QString& tip) {
    // Remembered even without an icon; setShown() applies it when it creates one.
    tip_ = tip;
    if (icon_) icon_->setToolTip(tip_);
}

void TrayIcon::activate() { commands_.run(kCmdShowPlayer); }

}  // namespace vorla
