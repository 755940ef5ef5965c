// "モードの設定": a song's own mode record, opened from the song's properties. It edits a copy;
// OK tidies the copy and puts it into the record, Cancel drops it.
#pragma once

#include <QDialog>

#include "app/commands/message_boxes.h"
#include "app/modes/port_setup.h"
#include "app/modes/windows/mode_settings_page.h"
#include "shared/mode_table.h"

namespace vorla {

class SongModeDialog : public QDialog {
    Q_OBJECT
public:
    // record: the song's private mode; programTable: the modes to copy from. All stay the caller's.
    SongModeDialog(ModeRecord& record, const ModeTable& programTable, const MidiDevices& devices,
                   MessageBoxes& messages, QWidget* parent = nullptr);

    ModeSettingsPage* page() const { return page_; }
    void accept() override;

private:
    void copyFromProgramMode();

    ModeRecord& record_;
    const ModeTable& programTable_;
    MessageBoxes& messages_;
    ModeRecord copy_;
    ModeSettingsPage* page_;
};

}  // namespace vorla
