/*
 * Builds the main window with both list frames linked to each other, gives it the requested size
 * and shows it without putting it on the screen, so that its layout can be measured.
 */
#include "tests/e2e/frame_probe.h"

#include <QApplication>

#include "app/library/list_columns.h"
#include "app/library/windows/list_frame.h"
#include "app/library/windows/list_window.h"

namespace vorla::test {

// The frame is built from the empty store and command table, which are declared before it and so
// outlive it.
FrameProbe::FrameProbe(int width, int height) : frame_(std::make_unique<CMainFrame>(nothingStored_, noCommands_)) {
    auto* files = files_ = new ListWindow(nullptr, kDefaultFileListItem);
    auto* plays = plays_ = new ListWindow(nullptr, kDefaultFileListItem);
    files->setAppearance(defaultAppearance(false));
    plays->setAppearance(defaultAppearance(true));
    auto* fileFrame = new ListFrame(files, true, false);
    auto* playFrame = new ListFrame(plays, false, true);
    fileFrame->setPlayListFrame(playFrame);
    playFrame->setFileListFrame(fileFrame);
    frame_->setListFrames(fileFrame, playFrame, [](QWidget* w) {
        auto* listFrame = qobject_cast<ListFrame*>(w);
        // Falls back to 24 for a widget that is no ListFrame.
        return listFrame ? listFrame->minimumFrameHeight() : 24;
    });
    frame_->setAttribute(Qt::WA_DontShowOnScreen);
    frame_->resize(width, height);
    frame_->show();
    QApplication::processEvents();
    QApplication::processEvents();
}

}  // namespace vorla::test
