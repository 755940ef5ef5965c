// What the main frame, its button bars and the tray icon show of the playback controller
// (CVorlaView gives it); their commands run through the program's CommandHandlers.
#pragma once

namespace vorla {

class PlaybackState {
public:
    virtual ~PlaybackState() = default;
    // The play button shows " Stop" with picture 145 (else " Play" with 144).
    virtual bool playButtonShowsStop() const = 0;
    // The status block's state: 0 no song, 1 stopped, 2 paused, 3 playing, 4 finished.
    virtual int statusState() const = 0;
};

}  // namespace vorla
