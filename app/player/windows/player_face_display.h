// The controller's view of the player face: PlayerDisplay (app/control/view_hooks.h) fed into
// the face of a PlayerSkinView, with the play list's numbers and times from the library.
#pragma once

#include <QElapsedTimer>
#include <QMetaObject>

#include "app/control/view_hooks.h"

namespace vorla {

class CVorlaView;
class PlayerSkinView;
class SongLibrary;

class PlayerFaceDisplay final : public PlayerDisplay {
public:
    // controller and library may be null: a song then counts as started on its own. All stay
    // the caller's.
    PlayerFaceDisplay(PlayerSkinView& view, CVorlaView* controller, const SongLibrary* library);
    ~PlayerFaceDisplay() override;
    PlayerFaceDisplay(const PlayerFaceDisplay&) = delete;
    PlayerFaceDisplay& operator=(const PlayerFaceDisplay&) = delete;

    void songChanged(const SongItem* song) override;
    void songLoaded(const SongItem& song, const StatusBlock& status) override;
    void playListChanged() override;
    bool displayTick(const StatusBlock& status) override;
    void noteOn(int port, int channel, int velocity) override;
    void progressText(std::string_view text) override;
    void refresh() override;
    bool onScreen() const override;

private:
    int64_t nowMs() const { return clock_.elapsed(); }

    PlayerSkinView& view_;
    CVorlaView* controller_;
    const SongLibrary* library_;
    QElapsedTimer clock_;  // the meters decay by these milliseconds
    QMetaObject::Connection shown_;
};

}  // namespace vorla
