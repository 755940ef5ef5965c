// What a desktop remote control (media keys, the desktop's player widgets) sees of the player and
// may ask of it. The controller's adapter implements it; MprisService speaks it on the session bus.
#pragma once

#include <cstdint>
#include <string>

namespace vorla {

enum class RemoteStatus { Stopped, Playing, Paused };

struct RemoteTrack {
    bool present = false;   // false: no current song
    uint64_t serial = 0;    // changes whenever another song becomes current
    std::string title;      // UTF-8
    std::string path;       // the system's bytes; an archive member is "<archive>/<member>"
    int64_t lengthUs = -1;  // -1 when unknown
};

class RemotePlayer {
public:
    virtual ~RemotePlayer() = default;

    virtual RemoteStatus status() const = 0;
    virtual RemoteTrack track() const = 0;
    virtual int64_t positionUs() const = 0;
    virtual int volumePercent() const = 0;  // 0..100
    virtual int speedPercent() const = 0;   // 10..500
    // Whether each action is possible now: a refused action does nothing.
    virtual bool canGoNext() const = 0;      // Next takes another song
    virtual bool canGoPrevious() const = 0;  // Previous takes another song
    virtual bool canPlay() const = 0;        // there is a song to play (also while one plays)
    virtual bool canPause() const = 0;       // a song plays or is paused
    virtual bool canSeek() const = 0;        // a loaded song of known length

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void playPause() = 0;
    virtual void stop() = 0;  // stops and rewinds: Play starts the song again
    virtual void next() = 0;
    virtual void previous() = 0;
    virtual void seekTo(int64_t positionUs) = 0;  // within the song; the caller keeps it in range
    virtual void setVolumePercent(int percent) = 0;
    virtual void setSpeedPercent(int percent) = 0;
    virtual void openFile(const std::string& path) = 0;  // plays just this file
    virtual void raise() = 0;
    virtual void quit() = 0;
};

}  // namespace vorla
