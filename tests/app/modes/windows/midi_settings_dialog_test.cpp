// "MIDIの設定" and "MIDIポート簡易設定" on real widgets, with the engine's capture devices.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QtTest/QTest>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "app/modes/mode_editing.h"
#include "app/modes/mode_storage.h"
#include "app/modes/reset_message.h"
#include "app/modes/windows/midi_settings_dialog.h"
#include "app/modes/windows/quick_port_setup_dialog.h"
#include "app/modes/windows/song_mode_dialog.h"
#include "app/settings/ini_settings_store.h"
#include "app/settings/memory_settings_store.h"
#include "shared/cp932.h"
#include "support/dialog_driver.h"
#include "tests/app/support/scripted_message_boxes.h"
#include "tests/support/numbered_name.h"
#include "tests/support/scratch_folder.h"

namespace vorla {
namespace {

using test::control;
using test::ScriptedMessageBoxes;
namespace msg = mode_messages;

// Drives the mode and port settings windows through their numbered controls and checks what
// reaches the program's mode table, the settings store and the scripted message boxes. Edits stay
// in the open window until OK, which writes the table and, when a store was given, the store;
// Cancel drops them. A click that opens a modal window does not return until that window closes,
// so its handler is armed with whenModalOpens, and any message answers are set, before the click.
// Tests with several cases call SetUp again for a fresh table and drop the old window first,
// because the window works on the table it was given.
class MidiSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::installFontSubstitutions();
        table = std::make_unique<ModeTable>();
        // Clears the raw bytes, padding included, before the built-in modes go in. Records are
        // later compared with memcmp, which would also see stray bytes between the fields.
        std::memset(table.get(), 0, sizeof *table);
        installBuiltInModes(*table);
    }

    // Replaces any earlier window with a new one over the current table. Changes a test makes to
    // the table must come before this call if the window is to show them. The window is shown
    // because the tests send it real mouse and key events.
    MidiSettingsDialog& open() {
        dialog = std::make_unique<MidiSettingsDialog>(*table, &store, test::captureEngine(), messages);
        dialog->show();
        return *dialog;
    }
    QTabBar* modeTabs() { return control<QTabBar>(dialog.get(), 1118); }
    QTabBar* portTabs() { return control<QTabBar>(dialog.get(), 1117); }
    void clickOk() { QTest::mouseClick(control<QPushButton>(dialog.get(), 1), Qt::LeftButton); }
    void click(int id) { QTest::mouseClick(control<QPushButton>(dialog.get(), id), Qt::LeftButton); }
    // Gives the message texts in the order they appeared. Comparing this whole list with a single
    // expected text also proves that no second box came up; the list grows until a test clears
    // messages.shown.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& m : messages.shown) out.push_back(m.text);
        return out;
    }

    // Members are destroyed in reverse order, so the window goes first, while the message boxes,
    // table and store it was given still exist. Keep the window last. The store is not renewed by
    // SetUp and carries its values from one case to the next.
    MemorySettingsStore store;
    std::unique_ptr<ModeTable> table;
    ScriptedMessageBoxes messages;
    std::unique_ptr<MidiSettingsDialog> dialog;
};

// Repeats whole UTF-8 pieces, so the count is in characters, not bytes: 15 times "あ" is 45 bytes
// in UTF-8 but 30 in CP932.
std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST_F(MidiSettingsTest, NewModeNames) {
    struct Case {
        const char* label;
        int modes;                        // modes before the click
        std::optional<std::string> name;  // typed into the name dialog; none: no dialog expected
        std::string_view message;         // empty: accepted
    };
    // The limit of 31 counts CP932 bytes: 15 kana at two bytes plus "a" make 31 and pass, 16 kana
    // make 32 and fail. "gs" collides with the built-in "GS", so the comparison ignores case. "ソ"
    // is 0x83 0x5C in CP932, and its second byte is refused just as a real backslash would be.
    const Case cases[] = {
        {"a 17th mode is refused before the name", 16, std::nullopt, msg::kCannotCreateMore},
        {"31 bytes", 4, std::string(31, 'a'), {}},
        {"32 bytes", 4, std::string(32, 'a'), msg::kNameTooLong},
        {"31 CP932 bytes (46 in UTF-8)", 4, repeated("あ", 15) + "a", {}},
        {"32 CP932 bytes", 4, repeated("あ", 16), msg::kNameTooLong},
        {"gs beside GS", 4, std::string("gs"), msg::kDuplicateName},
        {"a slash", 4, std::string("a/b"), msg::kBadSymbol},
        {"a kana whose second byte is a backslash", 4, std::string("ソ"), msg::kBadSymbol},
        {"a name without a CP932 form", 4, std::string("🎵"), msg::kBadSymbol},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        messages.shown.clear();
        // The built-in table already has four modes, so only the first case adds any: i runs from
        // 4 to 15 and brings the count to 16.
        for (int i = 4; i < c.modes; ++i) appendMode(*table, test::numberedName("M", i));
        open();
        bool asked = false;
        // The handler is armed only when a name is expected. With 16 modes the refusal has to come
        // before the name window, and asked staying false shows that it did.
        if (c.name) {
            test::whenModalOpens([&](QDialog* box) {
                asked = true;
                test::typeText(control<QLineEdit>(box, 1000), QString::fromStdString(*c.name));
                box->accept();
            });
        }
        click(1037);
        EXPECT_EQ(asked, c.name.has_value());
        if (c.message.empty()) {
            EXPECT_TRUE(messages.shown.empty());
            // The new mode goes at the end and becomes the shown one: with four modes before,
            // there are five tabs and index 4 is current.
            ASSERT_EQ(modeTabs()->count(), c.modes + 1);
            EXPECT_EQ(modeTabs()->currentIndex(), c.modes);
            EXPECT_EQ(modeTabs()->tabText(c.modes).toStdString(), *c.name);
        } else {
            ASSERT_EQ(texts(), std::vector<std::string>{std::string(c.message)});
            EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
            EXPECT_EQ(modeTabs()->count(), c.modes);
        }
        EXPECT_EQ(table->ModeCount, c.modes) << "the program's table changes only on OK";
        dialog.reset();
    }
}

TEST_F(MidiSettingsTest, TimerPeriodOnOk) {
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"0", false}, {"1", true}, {"15", true}, {"16", false}, {"", false}, {"x", false}};
    // The accepted range is 1 to 15, tested on both sides of each end, along with an empty field
    // and a letter. The text is set without leaving the field, so the check under test is the one
    // made by OK.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        messages.shown.clear();
        open();
        control<QLineEdit>(dialog.get(), 1121)->setText(QString::fromUtf8(c.text));
        clickOk();
        if (c.accepted) {
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            // std::stoi runs only in this branch; for the empty text and for "x" it would throw.
            EXPECT_EQ(table->TimerPeriod, std::stoi(c.text));
            EXPECT_EQ(store.readNumber(kModeSection, "TimerPeriod", 0), std::stoi(c.text));
        } else {
            EXPECT_EQ(texts(), std::vector<std::string>{std::string(msg::kTimerRange)});
            EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
            // Only the table is compared after a refusal. The store outlives the case: when "16"
            // is refused it still holds the 15 saved by the case before.
            EXPECT_EQ(table->TimerPeriod, kBuiltInTimerPeriod);
        }
        dialog.reset();
    }
}

TEST_F(MidiSettingsTest, ResetTextLeftTheField) {
    const struct {
        const char* label;
        const char* typed;
        std::vector<uint8_t> stored;  // the port's bytes after OK
        bool refused;
    } cases[] = {
        {"six pairs", "F0 7E 7F 09 01 F7", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, false},
        {"spaces inside a pair, small letters", "f 0 4 1  f7", {0xF0, 0x41, 0xF7}, false},
        {"a G", "F0 7G F7", {0xF0, 0x41}, true},
        {"one digit left", "F0 4", {0xF0, 0x41}, true},
    };
    // Spaces are dropped before the digits are paired, so "f 0 4 1  f7" becomes F0 41 F7. A
    // character that is no hex digit, or an odd digit such as the 4 in "F0 4", refuses the whole
    // text, and the two bytes stored beforehand stay.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        messages.shown.clear();
        setResetMessage(table->Modes[0].Ports[0], "F0 41");
        // The text field is enabled only for this kind of reset, so it has to be set before the
        // window opens.
        table->Modes[0].Ports[0].InitMode = kInitUser;
        open();
        QLineEdit* text = control<QLineEdit>(dialog.get(), 1049);
        ASSERT_TRUE(text->isEnabled());
        // Leaving the field is what triggers the check; the message and the restored text are
        // there before OK is clicked.
        test::typeAndLeave(text, QString::fromUtf8(c.typed));
        if (c.refused) {
            EXPECT_EQ(texts(), std::vector<std::string>{std::string(msg::kNotMidiMessage)});
            EXPECT_EQ(text->text(), QStringLiteral("F0 41")) << "the field shows the stored bytes";
        } else {
            EXPECT_TRUE(messages.shown.empty());
        }
        // OK goes through even after a refusal, because the field again holds the valid stored
        // bytes. The table must then still have F0 41.
        clickOk();
        const PortSettings& port = table->Modes[0].Ports[0];
        EXPECT_EQ(std::vector<uint8_t>(port.ResetBytes, port.ResetBytes + port.ResetLength), c.stored);
        dialog.reset();
    }
}

// Entry 4 of the reset list is the one that takes typed bytes; choosing another entry locks the
// field again. Entry 2 ends up in the table as kInitGS.
TEST_F(MidiSettingsTest, ResetTextFieldOnlyForOther) {
    open();
    QComboBox* kind = control<QComboBox>(dialog.get(), 1162);
    QLineEdit* text = control<QLineEdit>(dialog.get(), 1049);
    EXPECT_FALSE(text->isEnabled());
    test::pick(kind, 4);
    EXPECT_TRUE(text->isEnabled());
    test::pick(kind, 2);
    EXPECT_FALSE(text->isEnabled());
    clickOk();
    EXPECT_EQ(table->Modes[0].Ports[0].InitMode, kInitGS);
}

TEST_F(MidiSettingsTest, DeletePortShowsTheRightPort) {
    const struct {
        const char* label;
        int shown;  // port index deleted (from 0)
        MessageAnswer answer;
        int ports;  // after
        int shownAfter;
        uint16_t device;  // shown afterwards
        std::string question;
    } cases[] = {
        {"port 3 of 4", 2, MessageAnswer::Yes, 3, 2, 3, "Port 3 を削除します。よろしいですか？"},
        {"port 4 of 4", 3, MessageAnswer::Yes, 3, 0, 0, "Port 4 を削除します。よろしいですか？"},
        {"port 2 of 4, No", 1, MessageAnswer::No, 4, 1, 1, "Port 2 を削除します。よろしいですか？"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        messages.shown.clear();
        ModeRecord& mode = table->Modes[0];
        mode.NumberOfPorts = 4;
        // Gives each port a device number equal to its index, so the device shown later tells
        // which port it is. Deleting index 2 from 0, 1, 2, 3 leaves 0, 1, 3, and the port now at
        // index 2 shows device 3. Deleting the last port has no follower to show, so the first
        // port appears with device 0.
        for (int p = 0; p < 4; ++p) mode.Ports[p].DeviceID = static_cast<uint16_t>(p);
        open();
        portTabs()->setCurrentIndex(c.shown);
        messages.answers = {c.answer};
        click(1043);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.question);
        EXPECT_EQ(messages.shown[0].icon, MessageIcon::Question);
        EXPECT_EQ(portTabs()->count(), c.ports);
        EXPECT_EQ(portTabs()->currentIndex(), c.shownAfter);
        EXPECT_EQ(control<QComboBox>(dialog.get(), 1044)->currentData().toUInt(), c.device);
        // The delete button is off while the first port is shown, so only ports 2 to 4 can be
        // removed.
        EXPECT_EQ(control<QPushButton>(dialog.get(), 1043)->isEnabled(), c.shownAfter > 0);
        dialog.reset();
    }
}

TEST_F(MidiSettingsTest, AddPortUpToFour) {
    open();
    QPushButton* add = control<QPushButton>(dialog.get(), 1042);
    // The first built-in mode starts with one port, so the first click makes two. A new port is
    // shown at once and starts on the mapper; at four ports the button goes off.
    for (int ports = 2; ports <= 4; ++ports) {
        QTest::mouseClick(add, Qt::LeftButton);
        EXPECT_EQ(portTabs()->count(), ports);
        EXPECT_EQ(portTabs()->currentIndex(), ports - 1);
        EXPECT_EQ(control<QComboBox>(dialog.get(), 1044)->currentData().toUInt(), kDeviceMapper);
    }
    EXPECT_FALSE(add->isEnabled());
    // The last entry of the device list is OFF. It is chosen for the fourth port, the one shown
    // after the last click, and an OFF port still counts towards NumberOfPorts.
    test::pick(control<QComboBox>(dialog.get(), 1044), control<QComboBox>(dialog.get(), 1044)->count() - 1);
    clickOk();
    EXPECT_EQ(table->Modes[0].NumberOfPorts, 4);
    EXPECT_EQ(table->Modes[0].Ports[3].DeviceID, kDeviceOff);
}

TEST_F(MidiSettingsTest, DeviceListHoldsMapperDevicesAndOff) {
    open();
    QComboBox* device = control<QComboBox>(dialog.get(), 1044);
    ASSERT_EQ(device->count(), 6);
    EXPECT_EQ(device->itemData(0).toUInt(), kDeviceMapper);
    EXPECT_TRUE(device->itemText(0).startsWith(QStringLiteral("MIDI マッパー")));
    // Row 0 is the mapper, so device i sits in row i + 1. Tests that pick by row depend on this:
    // row 3 means device 2.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(device->itemText(i + 1), QStringLiteral("Capture %1").arg(i));
        EXPECT_EQ(device->itemData(i + 1).toUInt(), static_cast<unsigned>(i));
    }
    EXPECT_EQ(device->itemText(5), QStringLiteral("-------- OFF --------"));
    EXPECT_EQ(device->itemData(5).toUInt(), kDeviceOff);
}

TEST_F(MidiSettingsTest, ToneFileTidiedOnOkInEveryMode) {
    // The window checks only that the file exists, not its kind, so a MIDI file can stand for a
    // tone file.
    const std::string existing = std::string(VORLA_SOURCE_DIR) + "/examples/demo.mid";
    open();
    // Mode 2: ticked, no name. Mode 3: ticked with a file that exists. Then mode 4 is shown.
    modeTabs()->setCurrentIndex(1);
    test::tick(control<QCheckBox>(dialog.get(), 1051));
    EXPECT_TRUE(control<QLineEdit>(dialog.get(), 1052)->isEnabled());
    modeTabs()->setCurrentIndex(2);
    test::tick(control<QCheckBox>(dialog.get(), 1051));
    // A missing file is refused as soon as the field is left, and the field returns to the stored
    // name, which is still empty here.
    test::typeAndLeave(control<QLineEdit>(dialog.get(), 1052), QStringLiteral("/nonexistent/x.ltn"));
    EXPECT_EQ(texts(), std::vector<std::string>{std::string(msg::kFileNotFound)});
    EXPECT_TRUE(control<QLineEdit>(dialog.get(), 1052)->text().isEmpty()) << "the stored name is back";
    test::typeAndLeave(control<QLineEdit>(dialog.get(), 1052), QString::fromStdString(existing));
    // Moves to a mode that was not edited, so OK has to tidy modes that are not on screen. Mode 2
    // loses its tick because it has no file name; mode 3 keeps both tick and name.
    modeTabs()->setCurrentIndex(3);
    clickOk();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(table->Modes[1].Ports[0].UseToneFile, 0);
    EXPECT_EQ(table->Modes[2].Ports[0].UseToneFile, 1);
    EXPECT_EQ(recordText(table->Modes[2].Ports[0].ToneFileName), existing);
}

// A text of 62 bytes is kept; one of 63 brings a message when the field is left and the earlier 62
// come back.
TEST_F(MidiSettingsTest, SearchStringsUpTo62Bytes) {
    open();
    QLineEdit* first = control<QLineEdit>(dialog.get(), 1080);
    test::typeAndLeave(first, QString(62, 'x'));
    EXPECT_TRUE(messages.shown.empty());
    test::typeAndLeave(first, QString(63, 'y'));
    EXPECT_EQ(texts(), std::vector<std::string>{std::string(msg::kTextTooLong)});
    EXPECT_EQ(first->text(), QString(62, 'x'));
    // Full-width letters check the conversion both ways: "ＧＳ,88" takes 7 bytes in CP932, two for
    // each letter and one for each of the other three characters.
    test::typeAndLeave(control<QLineEdit>(dialog.get(), 1054), QStringLiteral("ＧＳ,88"));
    clickOk();
    EXPECT_EQ(recordText(table->Modes[0].SearchString1), std::string(62, 'x'));
    EXPECT_EQ(cp932::toUtf8(recordText(table->Modes[0].SearchString2)), "ＧＳ,88");
}

TEST_F(MidiSettingsTest, DeleteResetAndSortModes) {
    open();
    // Delete the last mode: the first is shown.
    modeTabs()->setCurrentIndex(3);
    messages.answers = {MessageAnswer::Yes};
    click(1040);
    EXPECT_EQ(messages.shown.back().text, "モード「XG」を削除します。よろしいですか？");
    EXPECT_EQ(modeTabs()->count(), 3);
    EXPECT_EQ(modeTabs()->currentIndex(), 0);
    // Delete the second: the one after it moves into its place and is shown.
    modeTabs()->setCurrentIndex(1);
    messages.answers = {MessageAnswer::Yes};
    click(1040);
    EXPECT_EQ(modeTabs()->currentIndex(), 1);
    EXPECT_EQ(modeTabs()->tabText(1), QStringLiteral("GS(SC55map)"));
    // GS(SC55map) is now the last of two, so removing it leaves only Default.
    messages.answers = {MessageAnswer::Yes};
    click(1040);
    EXPECT_EQ(modeTabs()->count(), 1);
    EXPECT_FALSE(control<QPushButton>(dialog.get(), 1040)->isEnabled()) << "the last mode cannot go";

    // The reset brings back the four built-in modes inside the window, in their original order,
    // which the sorting below starts from.
    messages.answers = {MessageAnswer::Yes};
    click(1038);
    EXPECT_EQ(messages.shown.back().text, std::string(msg::kResetQuestion));
    ASSERT_EQ(modeTabs()->count(), 4);

    // Sort: XG moved to the top; "▲" at the top does nothing.
    test::whenModalOpens([](QDialog* sort) {
        auto* list = control<QListWidget>(sort, 1000);
        list->setCurrentRow(3);
        // Four clicks from row 3: the first three carry XG up to row 0 and the fourth has nowhere
        // to go. One step down and one up again then leave it on top, with the other three in
        // their old order.
        for (int i = 0; i < 4; ++i) QTest::mouseClick(control<QPushButton>(sort, 1001), Qt::LeftButton);
        EXPECT_EQ(list->currentRow(), 0);
        QTest::mouseClick(control<QPushButton>(sort, 1002), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>(sort, 1001), Qt::LeftButton);
        sort->accept();
    });
    click(1084);
    EXPECT_EQ(modeTabs()->currentIndex(), 0);
    clickOk();
    ASSERT_EQ(table->ModeCount, 4);
    const char* const order[] = {"XG", "Default", "GS", "GS(SC55map)"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(recordText(table->Modes[i].Name), order[i]);
    EXPECT_EQ(recordText(table->Modes[0].SearchString1), "#XG,XG,MU80,MU50,MU90,MU10,CS1x");
}

TEST_F(MidiSettingsTest, CopyFromAnotherModeKeepsTheName) {
    // Makes the source differ from the target in its number of ports and in a device, so a copy
    // that missed the ports would show.
    table->Modes[2].NumberOfPorts = 2;
    table->Modes[2].Ports[1].DeviceID = 3;
    open();
    modeTabs()->setCurrentIndex(0);
    QStringList listed;
    test::whenModalOpens([&](QDialog* copy) {
        auto* list = control<QListWidget>(copy, 1000);
        for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
        auto* ok = control<QPushButton>(copy, 1);
        EXPECT_FALSE(ok->isEnabled());
        // The target mode is left out of the list, so row 1 is GS(SC55map), which is Modes[2] in
        // the table. Until a row is chosen, OK is off.
        list->setCurrentRow(1);
        ASSERT_TRUE(ok->isEnabled());
        // The two answers serve the two clicks in order: the first refuses and leaves the list
        // open, the second confirms and lets it close.
        messages.answers = {MessageAnswer::No, MessageAnswer::Yes};
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(copy->isVisible()) << "No keeps the list open";
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    QTest::mouseClick(control<QPushButton>(dialog.get(), 1039), Qt::LeftButton);
    EXPECT_EQ(listed, (QStringList{"GS", "GS(SC55map)", "XG"}));
    EXPECT_EQ(messages.shown.back().text,
              "モード「GS(SC55map)」からモード「Default」へ設定を複写します。\r\nよろしいですか？");
    EXPECT_EQ(portTabs()->count(), 2) << "the target is shown again";
    clickOk();
    EXPECT_EQ(recordText(table->Modes[0].Name), "Default");
    EXPECT_EQ(recordText(table->Modes[0].SearchString1), "55");
    EXPECT_EQ(table->Modes[0].Ports[0].SC55map, 1);
    EXPECT_EQ(table->Modes[0].Ports[1].DeviceID, 3);
}

TEST_F(MidiSettingsTest, OpeningChecks) {
    // The check for devices runs while the window is being built: the message is there although
    // the window is never shown. Without devices, OK is off, and without a converter its switch is
    // off too.
    EngineApi unloaded;  // no engine: no devices, no converter
    MidiSettingsDialog empty(*table, &store, unloaded, messages);
    EXPECT_EQ(texts(), std::vector<std::string>{std::string(msg::kNoMidiDriver)});
    EXPECT_FALSE(control<QPushButton>(&empty, 1)->isEnabled());
    EXPECT_FALSE(control<QCheckBox>(&empty, 1112)->isEnabled());
    messages.shown.clear();
    open();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(control<QPushButton>(dialog.get(), 1)->isEnabled());

    // The song's own mode checks the same.
    ModeRecord own = table->Modes[0];
    EngineMidiDevices none(unloaded);
    messages.shown.clear();
    SongModeDialog withoutDevices(own, *table, none, messages);
    EXPECT_EQ(texts(), std::vector<std::string>{std::string(msg::kNoMidiDriver)});
    EXPECT_FALSE(control<QPushButton>(&withoutDevices, 1)->isEnabled());
    EngineMidiDevices capture(test::captureEngine());
    messages.shown.clear();
    SongModeDialog withDevices(own, *table, capture, messages);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(control<QPushButton>(&withDevices, 1)->isEnabled());
}

// Reads in binary so that line ends compare byte for byte. A file that cannot be opened gives an
// empty string.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(MidiSettingsTest, OkStoresWhatLoadsBackAndCancelStoresNothing) {
    const test::ScratchFolder folder("vorla-modes-ini");
    const std::string path = folder.file("settings.ini");
    {
        IniSettingsStore ini(path);
        // Writes the modes out first, so the file already has content that a faulty Cancel would
        // alter.
        ASSERT_TRUE(saveModes(ini, *table));
        const std::string before = fileBytes(path);
        dialog = std::make_unique<MidiSettingsDialog>(*table, &ini, test::captureEngine(), messages);
        dialog->show();
        test::typeAndLeave(control<QLineEdit>(dialog.get(), 1080), QStringLiteral("changed"));
        // The reset question is answered with Yes, so the window holds a large change as well as a
        // typed one when Cancel is clicked.
        messages.answers = {MessageAnswer::Yes};
        click(1038);
        QTest::mouseClick(control<QPushButton>(dialog.get(), 2), Qt::LeftButton);
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        dialog.reset();
        // Pushes out anything still pending; without it, a change left in the store's memory would
        // not show up in the file comparison.
        EXPECT_TRUE(ini.flush());
        EXPECT_EQ(fileBytes(path), before) << "Cancel leaves the settings file as it was";
        EXPECT_EQ(recordText(table->Modes[0].SearchString1), "");

        dialog = std::make_unique<MidiSettingsDialog>(*table, &ini, test::captureEngine(), messages);
        dialog->show();
        messages.answers = {};
        test::whenModalOpens([](QDialog* box) {
            test::typeText(control<QLineEdit>(box, 1000), QStringLiteral("曲用"));
            box->accept();
        });
        // Adding a mode shows it, and adding a port shows that port, so the port settings below go
        // to Modes[4].Ports[1] without any change of tab.
        click(1037);
        click(1042);
        test::pick(control<QComboBox>(dialog.get(), 1044), 3);
        // Must come before the reset bytes are typed, because only this kind enables their field.
        test::pick(control<QComboBox>(dialog.get(), 1162), 4);
        test::typeAndLeave(control<QLineEdit>(dialog.get(), 1049), QStringLiteral("F0 7E 7F 09 01 F7"));
        test::pick(control<QComboBox>(dialog.get(), 1164), 2);
        test::tick(control<QCheckBox>(dialog.get(), 1081));
        test::typeAndLeave(control<QLineEdit>(dialog.get(), 1121), QStringLiteral("7"));
        clickOk();
        ASSERT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(dialog->saved());
        ASSERT_EQ(table->ModeCount, 5);
    }
    // The first store is already destroyed here, so the values must come from the file and not
    // from its memory.
    IniSettingsStore reread(path);
    auto loaded = std::make_unique<ModeTable>();
    std::memset(loaded.get(), 0, sizeof *loaded);
    EXPECT_FALSE(loadModes(reread, *loaded));
    ASSERT_EQ(loaded->ModeCount, 5);
    EXPECT_EQ(loaded->TimerPeriod, 7);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Compares whole records byte by byte, including unused ports and padding. This works only
        // because both tables were cleared with memset before being filled.
        EXPECT_EQ(std::memcmp(&loaded->Modes[i], &table->Modes[i], sizeof(ModeRecord)), 0);
    }
    const ModeRecord& added = loaded->Modes[4];
    EXPECT_EQ(cp932::toUtf8(recordText(added.Name)), "曲用");
    EXPECT_EQ(added.NumberOfPorts, 2);
    EXPECT_EQ(added.MultiPortMode, 2);
    EXPECT_EQ(added.Ports[1].DeviceID, 2);
    EXPECT_EQ(added.Ports[1].ResetLength, 6);
    EXPECT_EQ(added.Ports[1].SC55map, 1);
}

// Shares the table, store and message boxes, but open(), click() and clickOk() act on the other
// window. Tests here therefore build their own window and click its buttons directly.
class QuickPortSetupTest : public MidiSettingsTest {};

TEST_F(QuickPortSetupTest, WritesTheListsIntoEveryMode) {
    const struct {
        const char* label;
        QuickSetupDevices lists;
        int ports;
    } cases[] = {
        {"lists 1 and 3", {0, kDeviceOff, 2, kDeviceOff}, 3},
        {"all OFF", {kDeviceOff, kDeviceOff, kDeviceOff, kDeviceOff}, 0},
        {"all four", {3, 2, kDeviceMapper, 0}, 4},
        {"list 1 only", {1, kDeviceOff, kDeviceOff, kDeviceOff}, 1},
    };
    // The number of ports is the position of the last list that is not OFF. Lists of 0, OFF, 2,
    // OFF give three ports, with the second kept as an OFF port between the others; four times OFF
    // gives none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        // The first mode has two ports; the XG mode three, with a reset that stays.
        table->Modes[0].NumberOfPorts = 2;
        table->Modes[0].Ports[1].DeviceID = 1;
        table->Modes[3].NumberOfPorts = 3;
        table->Modes[3].Ports[0].InitMode = kInitXG;
        table->Modes[3].Ports[2].InitMode = kInitGS;
        QuickPortSetupDialog setup(*table, &store, test::captureEngine(), messages);
        setup.show();
        // The lists open with the devices of the first mode: port 1 on the mapper, port 2 on the
        // device 1 set above. Positions past its two ports show OFF.
        const uint16_t opening[] = {kDeviceMapper, 1, kDeviceOff, kDeviceOff};
        for (int k = 0; k < 4; ++k) {
            QComboBox* list = control<QComboBox>(&setup, 1000 + k);
            EXPECT_EQ(list->currentData().toUInt(), opening[k]) << "list " << k + 1;
            test::pick(list, list->findData(c.lists[static_cast<size_t>(k)]));
        }
        QTest::mouseClick(control<QPushButton>(&setup, 1), Qt::LeftButton);
        EXPECT_TRUE(setup.saved());
        for (int m = 0; m < table->ModeCount; ++m) {
            SCOPED_TRACE(m);
            const ModeRecord& mode = table->Modes[m];
            ASSERT_EQ(mode.NumberOfPorts, c.ports);
            for (int p = 0; p < c.ports; ++p) EXPECT_EQ(mode.Ports[p].DeviceID, c.lists[static_cast<size_t>(p)]);
        }
        if (c.ports >= 1) {
            EXPECT_EQ(table->Modes[3].Ports[0].InitMode, kInitXG) << "other settings stay";
        }
        // Port 3 tells kept from new: the XG mode already had one and keeps its reset, while the
        // first mode had only two ports and gets a fresh third.
        if (c.ports >= 3) {
            EXPECT_EQ(table->Modes[3].Ports[2].InitMode, kInitGS);
            EXPECT_EQ(table->Modes[0].Ports[2].InitMode, kInitOff) << "a new port has the defaults";
        }
        // The fallback of -1 tells a missing entry from the 0 that the case with all lists OFF
        // must store.
        EXPECT_EQ(store.readNumber("MidiMode/XG", "NumberOfPorts", -1), c.ports) << "saved at once";
    }
}

TEST_F(QuickPortSetupTest, CancelChangesNothing) {
    const ModeTable before = *table;
    QuickPortSetupDialog setup(*table, &store, test::captureEngine(), messages);
    setup.show();
    test::pick(control<QComboBox>(&setup, 1000), 2);
    QTest::mouseClick(control<QPushButton>(&setup, 2), Qt::LeftButton);
    EXPECT_EQ(std::memcmp(&before, table.get(), sizeof before), 0);
    // The built-in modes were never saved in this test, so the key exists only if the window wrote
    // it.
    EXPECT_FALSE(store.contains(kModeSection, "Modes"));
}

}  // namespace
}  // namespace vorla

namespace vorla {
namespace {

// Fills the widest state first: two port tabs and an eleven-byte reset text in an enabled field.
// The helper shows each window itself, compares its controls with the window's edges and saves a
// picture under the given name in /tmp.
TEST_F(MidiSettingsTest, WindowsShowEveryControl) {
    table->Modes[0].NumberOfPorts = 2;
    table->Modes[0].Ports[0].InitMode = kInitUser;
    setResetMessage(table->Modes[0].Ports[0], "F0 41 10 42 12 40 00 7F 00 41 F7");
    open();
    test::expectNothingClipped(dialog.get(), "midi_settings_32779");
    QuickPortSetupDialog setup(*table, &store, test::captureEngine(), messages);
    test::expectNothingClipped(&setup, "midi_port_quick_setup_32829");
    EngineMidiDevices devices(test::captureEngine());
    SongModeDialog own(table->Modes[0], *table, devices, messages);
    test::expectNothingClipped(&own, "song_mode_settings");
}

}  // namespace
}  // namespace vorla

namespace vorla {
namespace {

TEST_F(MidiSettingsTest, SongModeCopiesFromTheProgramTable) {
    EngineMidiDevices devices(test::captureEngine());
    ModeRecord own;
    initModeRecord(own);
    setRecordText(own.Name, "mine");
    own.Ports[0].UseToneFile = 1;  // ticked without a name: cleared on OK
    {
        // The first window lives only in this block. It picks row 2, which is device 1, and Cancel
        // must leave the mapper that initModeRecord put there.
        SongModeDialog dialog(own, *table, devices, messages);
        dialog.show();
        test::pick(control<QComboBox>(&dialog, 1044), 2);
        QTest::mouseClick(control<QPushButton>(&dialog, 2), Qt::LeftButton);
        EXPECT_EQ(own.Ports[0].DeviceID, kDeviceMapper) << "Cancel keeps the record";
    }
    SongModeDialog dialog(own, *table, devices, messages);
    dialog.show();
    QStringList listed;
    test::whenModalOpens([&](QDialog* copy) {
        auto* list = control<QListWidget>(copy, 1000);
        for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
        // The record being edited is not part of the table, so no mode is left out of the list and
        // GS(SC55map) is at row 2, one lower than when copying within the program's own modes.
        list->setCurrentRow(2);
        messages.answers = {MessageAnswer::Yes};
        QTest::mouseClick(control<QPushButton>(copy, 1), Qt::LeftButton);
    });
    QTest::mouseClick(control<QPushButton>(&dialog, 1039), Qt::LeftButton);
    EXPECT_EQ(listed, (QStringList{"Default", "GS", "GS(SC55map)", "XG"})) << "every mode of the program";
    EXPECT_EQ(messages.shown.back().text, "モード「GS(SC55map)」から設定を複写します。\r\nよろしいですか？");
    EXPECT_TRUE(control<QCheckBox>(&dialog, 1081)->isChecked()) << "the page shows the copy";
    test::tick(control<QCheckBox>(&dialog, 1051));
    QTest::mouseClick(control<QPushButton>(&dialog, 1), Qt::LeftButton);
    // The copy brings over the search string and port settings but not the name.
    EXPECT_STREQ(own.Name, "mine");
    EXPECT_STREQ(own.SearchString1, "55");
    EXPECT_EQ(own.Ports[0].SC55map, 1);
    EXPECT_EQ(own.Ports[0].UseToneFile, 0) << "tidied on OK";
}

}  // namespace
}  // namespace vorla

namespace vorla {
namespace {

TEST_F(MidiSettingsTest, ConverterSwitchOptionsAndConfiguration) {
    const std::string cfg = std::string(VORLA_SOURCE_DIR) + "/examples/demo.mid";  // any file that exists
    open();
    QCheckBox* use = control<QCheckBox>(dialog.get(), 1112);
    ASSERT_TRUE(use->isEnabled()) << "the stand-in converter is present";
    // The file name, browse and options controls follow the converter switch, so the options
    // window can be opened only after the tick.
    for (int id : {1113, 1115, 1116}) EXPECT_FALSE(control<QWidget>(dialog.get(), id)->isEnabled()) << id;
    test::tick(use);
    for (int id : {1113, 1115, 1116}) EXPECT_TRUE(control<QWidget>(dialog.get(), id)->isEnabled()) << id;

    test::whenModalOpens([](QDialog* options) {
        EXPECT_EQ(options->windowTitle(), QStringLiteral("SMFナイフの設定"));
        test::tick(control<QCheckBox>(options, 1000));
        test::tick(control<QCheckBox>(options, 1002));
        options->accept();
    });
    click(1116);
    // Mode 1 keeps the switch without a file; mode 2 gets one through "参照...".
    modeTabs()->setCurrentIndex(1);
    // The same check box serves each mode and is refilled when the tab changes, so this tick turns
    // on the second mode's own switch.
    test::tick(use);
    QStringList asked;
    // Takes the place of the file window, so nothing has to be answered by hand. It records the
    // filter and suffix it was asked for and returns a file that exists.
    dialog->page()->setFileChooser([&](QWidget*, const QString& filter, const QString& suffix, const QString&) {
        asked << filter << suffix;
        return QString::fromStdString(cfg);
    });
    click(1115);
    EXPECT_EQ(asked, (QStringList{"CFGファイル (*.cfg)", "cfg"}));
    test::whenModalOpens([](QDialog* options) {
        test::tick(control<QCheckBox>(options, 1001));
        options->accept();
    });
    click(1116);
    clickOk();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(table->Modes[0].UseSmfk32, 0) << "no configuration file: the switch is cleared";
    // The two options ticked for this mode go together with its switch. In the second mode, box
    // 1001 alone is stored as the value 2.
    EXPECT_EQ(table->Modes[0].SmfkOptions, 0u);
    EXPECT_EQ(table->Modes[1].UseSmfk32, 1);
    EXPECT_EQ(recordText(table->Modes[1].SmfkCfgFileName), cfg);
    EXPECT_EQ(table->Modes[1].SmfkOptions, 2u);
}

}  // namespace
}  // namespace vorla

namespace vorla {
namespace {

// With no store given, OK still changes the table but saved() stays false, which tells the caller
// that saving is left to it.
TEST_F(MidiSettingsTest, WithoutAStoreTheCallerSaves) {
    dialog = std::make_unique<MidiSettingsDialog>(*table, nullptr, test::captureEngine(), messages);
    dialog->show();
    control<QLineEdit>(dialog.get(), 1121)->setText(QStringLiteral("9"));
    clickOk();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(table->TimerPeriod, 9);
    EXPECT_FALSE(dialog->saved());
    QuickPortSetupDialog setup(*table, nullptr, test::captureEngine(), messages);
    // List 2 alone is changed while list 1 keeps the mapper, so each mode gets two ports. The
    // third mode is checked because it is not the one the lists were filled from.
    test::pick(control<QComboBox>(&setup, 1001), 2);
    QTest::mouseClick(control<QPushButton>(&setup, 1), Qt::LeftButton);
    EXPECT_EQ(table->Modes[2].NumberOfPorts, 2);
    EXPECT_FALSE(store.contains(kModeSection, "Modes"));
}

}  // namespace
}  // namespace vorla
