// The other-settings sheet over the playback controller: the controller keeps these values while
// the program runs and writes them at exit, so the sheet opens on the controller's values and
// OK gives the controller the new ones.
#pragma once

#include "app/control/vorla_view.h"
#include "app/settings/settings_store.h"
#include "app/shell/other_settings_model.h"

namespace vorla {

// The controller's values (it has no const view of its settings); the player-in-taskbar value from the store (the
// player's own); the list looks stay the defaults for the caller to fill in from the list windows.
OtherSettings otherSettingsOf(CVorlaView& view, const SettingsStore& store);

// Blanks, repeat, close-at-end and the display interval (restarting the display timer), then
// selection type, auto save and load, apply-on-load, the start-up words, the column bit set and
// the tray value into the controller.
void applyToView(CVorlaView& view, const OtherSettings& values);

}  // namespace vorla
