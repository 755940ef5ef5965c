// The controller as the desktop's media keys and player widgets reach it: a RemotePlayer over
// CVorlaView (every change goes through the controller's commands and transport, refused while
// it is busy), published by an MprisService that is refreshed when the controller reports a
// change (no polling: a program that plays nothing does not wake up for the desktop).
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/mpris/mpris_service.h"
#include "app/shell/mpris/remote_player.h"

namespace vorla {

class CVorlaView;
class SongItem;

class ViewRemotePlayer final : public RemotePlayer {
public:
    struct Hooks {
        std::function<void(const std::string&)> openFile;  // plays just this file (as a drop of one file)
        std::function<void()> raise;                       // brings the program's window forward
        std::function<void()> quit;                        // the exit command
    };
    ViewRemotePlayer(CVorlaView& view, Hooks hooks);

    // The current song was replaced: the track gets a new id even if the same item comes back.
    void songChanged() noexcept {
        ++serial_;
        pausedAtSeek_.reset();
    }

    RemoteStatus status() const override;
    RemoteTrack track() const override;
    int64_t positionUs() const override;
    int volumePercent() const override;
    int speedPercent() const override;
    bool canGoNext() const override;
    bool canGoPrevious() const override;
    bool canPlay() const override;
    bool canPause() const override;
    bool canSeek() const override;
    void play() override;
    void pause() override;
    void playPause() override;
    void stop() override;
    void next() override;
    void previous() override;
    void seekTo(int64_t positionUs) override;
    void setVolumePercent(int percent) override;
    void setSpeedPercent(int percent) override;
    void openFile(const std::string& path) override;
    void raise() override;
    void quit() override;

private:
    CVorlaView& view_;
    Hooks hooks_;
    uint64_t serial_ = 1;
    // A seek while paused leaves the engine stopped at the new place; to the desktop the song is
    // still paused there, and Play resumes it. Held until the controller's transport changes
    // again, from here or from the program's own buttons, keys and menus: this holds the
    // controller's count of changes just after the seek.
    std::optional<uint64_t> pausedAtSeek_;
    bool heldPaused() const;
};

class DesktopRemote final : public QObject {
    Q_OBJECT
public:
    DesktopRemote(CVorlaView& view, ViewRemotePlayer::Hooks hooks, QObject* parent = nullptr);
    // Registers on the session bus; false without a bus (the program runs on without it).
    bool start();
    MprisService& service() noexcept { return service_; }
    ViewRemotePlayer& player() noexcept { return player_; }
    // Something the desktop sees may have changed (the lists, a song's title): the published
    // state is compared once the present event is done, however many changes it made.
    void refreshSoon();

private:
    ViewRemotePlayer player_;
    MprisService service_;
    QTimer refresh_;  // one comparison for the changes of one event
};

}  // namespace vorla
