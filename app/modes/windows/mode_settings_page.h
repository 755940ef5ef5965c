// The page that shows one mode: its ports on tabs (device, reset, SC-55 map, tone file), the
// port 1/2 judgement and the outside converter. Shared by "MIDIの設定" and "モードの設定"; it
// edits the record it is given in place (the dialogs hand it their copy).
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "app/commands/message_boxes.h"
#include "app/modes/port_setup.h"
#include "shared/mode_table.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabBar;

namespace vorla {

// Asks for an existing file: filter in Qt's form, the default suffix without its dot, the path
// to start at; an empty result when the user cancelled.
using FileChooser =
    std::function<QString(QWidget* parent, const QString& filter, const QString& suffix, const QString& start)>;
// QFileDialog, the file must exist.
FileChooser openFileChooser();

class ModeSettingsPage : public QWidget {
    Q_OBJECT
public:
    // devices and messages stay the caller's.
    ModeSettingsPage(const MidiDevices& devices, MessageBoxes& messages, QWidget* parent = nullptr);

    // Shows record (kept by the caller until the next call) with port 1; null shows nothing.
    void showRecord(ModeRecord* record);
    ModeRecord* record() const noexcept { return record_; }
    int shownPort() const noexcept { return port_; }
    // Takes the typed texts the user has not left yet; false (the field showing the stored value
    // again) when one is refused.
    bool commitFields();

    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    // What "他のモードから設定を複写" does; the button is hidden without one.
    void setCopyHandler(std::function<void()> handler);

private:
    void showPort(int port);
    void updateEnabling();
    void chooseDevice(int index);
    void chooseResetKind(int index);
    bool leaveResetText();
    bool leaveToneFile();
    bool leaveConverterFile();
    bool takeFileName(QLineEdit* edit, char* field, size_t size);
    void browse(QLineEdit* edit, const QString& filter, const QString& suffix, char* field, size_t size);
    void addPortClicked();
    void deletePortClicked();
    void editOptions();
    PortSettings* port() const;

    const MidiDevices& devices_;
    MessageBoxes& messages_;
    std::vector<DeviceChoice> choices_;
    FileChooser chooser_;
    std::function<void()> copyHandler_;
    ModeRecord* record_ = nullptr;
    int port_ = 0;
    bool filling_ = false;

    QTabBar* portTabs_;
    QComboBox* device_;
    QPushButton* addPort_;
    QPushButton* deletePort_;
    QComboBox* resetKind_;
    QLineEdit* resetText_;
    QCheckBox* sc55_;
    QCheckBox* useTone_;
    QLineEdit* toneFile_;
    QPushButton* browseTone_;
    QComboBox* multiPort_;
    QCheckBox* useConverter_;
    QLineEdit* converterFile_;
    QPushButton* browseConverter_;
    QPushButton* options_;
    QPushButton* copy_;
};

}  // namespace vorla
