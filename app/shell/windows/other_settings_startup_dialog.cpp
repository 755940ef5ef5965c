/*
 * Translates packed option words into pairs of combo boxes and back. The constructor decodes each
 * word with startupChoiceOf and selects the two indexes; words() reads the indexes again and
 * encodes them with startupWordOf. The combos are the only state between the two, so the caller's
 * array is never changed.
 */
#include "app/shell/windows/other_settings_startup_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/dialog_buttons.h"

namespace vorla {

StartupOptionsDialog::StartupOptionsDialog(const std::array<uint16_t, kStartupGroupCount>& words, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("起動オプション"));
    const char* const groupTitles[kStartupGroupCount] = {"ファイルなし", "リストファイル／複数のMIDIファイル",
                                                         "MIDIファイル"};
    // The position in these lists is the number passed to and from the word conversion. Reordering
    // or inserting an entry changes what a stored word selects: the last window entry with the
    // last entry of plays is {2, 3}.
    const QStringList windows = {QStringLiteral("File List"), QStringLiteral("MIDI Player (/M)"),
                                 QStringLiteral("両方 (/N)")};
    const QStringList plays = {QStringLiteral("しない"), QStringLiteral("プレイリストに従って演奏 (/P)"),
                               QStringLiteral("順番に演奏 (/S)"), QStringLiteral("シャッフルして演奏 (/H)")};
    const QStringList oneSongPlays = {QStringLiteral("しない"), QStringLiteral("演奏する (/P)")};

    auto* layout = new QVBoxLayout(this);
    for (int group = 0; group < kStartupGroupCount; ++group) {
        auto* box = new QGroupBox(QString::fromUtf8(groupTitles[group]), this);
        auto* form = new QFormLayout(box);
        auto* window = new QComboBox(box);
        window->setObjectName(QStringLiteral("window%1").arg(group));
        window->addItems(windows);
        auto* play = new QComboBox(box);
        play->setObjectName(QStringLiteral("play%1").arg(group));
        // A single song has no list order to choose, so its group offers two play entries, 0 and
        // 1, instead of four. The group number goes to startupChoiceOf as well, so that decoding
        // can take this into account.
        play->addItems(group == kOneSongStartupGroup ? oneSongPlays : plays);
        const StartupChoice choice = startupChoiceOf(words[size_t(group)], group);
        window->setCurrentIndex(choice.window);
        play->setCurrentIndex(choice.play);
        form->addRow(QStringLiteral("表示ウィンドウ :"), window);
        form->addRow(QStringLiteral("演奏 :"), play);
        windowCombos_[size_t(group)] = window;
        playCombos_[size_t(group)] = play;
        layout->addWidget(box);
    }

    QDialogButtonBox* buttons = okCancelButtons(this, QStringLiteral("キャンセル"));
    layout->addWidget(buttons);
}

// Can be called at any time and reflects the current selection, accepted or not; the caller checks
// the dialog's result first. Group order matches the array given to the constructor.
std::array<uint16_t, kStartupGroupCount> StartupOptionsDialog::words() const {
    std::array<uint16_t, kStartupGroupCount> result{};
    for (size_t group = 0; group < result.size(); ++group)
        result[group] = startupWordOf({windowCombos_[group]->currentIndex(), playCombos_[group]->currentIndex()});
    return result;
}

}  // namespace vorla
