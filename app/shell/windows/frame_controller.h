// What the main frame, its button bars and the tray icon need of the playback controller. The
// program hands the controller (CVorlaView) in through ViewFrameController.
#pragma once

namespace vorla {

class FrameController {
public:
    virtual ~FrameController() = default;
    // A command of the menus, buttons or tray; false when the controller does not know the id.
    virtual bool executeCommand(int id) = 0;
    virtual bool commandEnabled(int id) const = 0;
    // The play button shows " Stop" with picture 145 (else " Play" with 144).
    virtual bool playButtonShowsStop() const = 0;
    // The status block's state: 0 no song, 1 stopped, 2 paused, 3 playing, 4 finished.
    virtual int statusState() const = 0;
};

}  // namespace vorla
