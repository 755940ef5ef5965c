// The start-up options dialog "起動オプション": for each of the three start-up cases a window combo
// and a play combo, read from and rebuilt into the stored option words.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "app/shell/other_settings_model.h"

class QComboBox;

namespace vorla {

class StartupOptionsDialog : public QDialog {
    Q_OBJECT
public:
    // words: StartupOption1..3 (no file, list file or several songs, one song).
    explicit StartupOptionsDialog(const std::array<uint16_t, kStartupGroupCount>& words, QWidget* parent = nullptr);

    // The words rebuilt from the combos, one letter per combo.
    std::array<uint16_t, kStartupGroupCount> words() const;

    // Combos by group 0..2; objectNames "window<group>" and "play<group>".
    QComboBox* windowCombo(int group) const { return windowCombos_[size_t(group)]; }
    QComboBox* playCombo(int group) const { return playCombos_[size_t(group)]; }

private:
    std::array<QComboBox*, kStartupGroupCount> windowCombos_{};
    std::array<QComboBox*, kStartupGroupCount> playCombos_{};
};

}  // namespace vorla
