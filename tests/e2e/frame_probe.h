// The main frame as the program lays it out with nothing stored, built off screen at a window's
// size, so the e2e tests know where its buttons and list rows are on the real program's screen.
#pragma once

#include <memory>

#include "app/commands/command_handlers.h"
#include "app/settings/memory_settings_store.h"
#include "app/shell/windows/main_frame.h"

namespace vorla {
class ListWindow;
}

namespace vorla::test {

class FrameProbe {
public:
    // A frame of width x height with the two lists' real frames (default fonts), shown off screen.
    FrameProbe(int width, int height);
    CMainFrame& frame() noexcept { return *frame_; }
    // The play list's frame (its sunken edge lies before the rows).
    QWidget& playFrame() const noexcept { return *frame_->playFrame(); }
    ListWindow& files() const noexcept { return *files_; }
    ListWindow& plays() const noexcept { return *plays_; }

private:
    MemorySettingsStore nothingStored_;
    CommandHandlers noCommands_;
    std::unique_ptr<CMainFrame> frame_;
    ListWindow* files_ = nullptr;  // the frame owns them
    ListWindow* plays_ = nullptr;
};

}  // namespace vorla::test
