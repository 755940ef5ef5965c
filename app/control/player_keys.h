// The player keys: the letters by which the player window, the tray menu and the start-up
// options reach the controller's one dispatcher (CVorlaView::playerKey).
#pragma once

namespace vorla {

inline constexpr char kKeyPause = 'A';     // pause or resume
inline constexpr char kKeyNext = 'F';      // next song
inline constexpr char kKeyPlay = 'P';      // play the current song
inline constexpr char kKeyPrevious = 'R';  // previous song
inline constexpr char kKeyStop = 'S';      // stop

}  // namespace vorla
