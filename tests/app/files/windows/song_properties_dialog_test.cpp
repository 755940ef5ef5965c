// The MIDI file properties window on real widgets, with the engine's probes and the LZH library.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest/QTest>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/archive/archive_access.h"
#include "app/files/windows/song_properties_dialog.h"
#include "app/library/engine_song_prober.h"
#include "app/library/song_item.h"
#include "app/modes/mode_storage.h"
#include "shared/cp932.h"
#include "tests/app/archive/support/archive_fixture.h"
#include "tests/app/modes/windows/support/dialog_driver.h"
#include "tests/app/support/scripted_message_boxes.h"
#include "tests/engine/support/rcp_builder.h"

namespace vorla {
namespace {

using test::control;

// One call of the text viewer, with copies of its arguments to compare after the window has moved
// on.
struct ViewerCall {
    std::string bytes;
    std::string title;
};

// The tests open windows through SongPropertiesWindows, with services that point at members of
// this fixture. The callbacks only record: viewer holds the texts opened, changed the entries
// reported, and tools the windows that are open now.
class SongPropertiesTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared below, whatever the order here: scratch has
    // to come before folder and temp, and temp before archives.
    SongPropertiesTest()
        : prober(test::captureEngine()),
          devices(test::captureEngine()),
          folder(scratch.root() + "/m"),
          temp(scratch.temp()),
          archives(temp) {}

    void SetUp() override {
        test::installFontSubstitutions();
        // The table is cleared before the built-in modes go in; the other way round would wipe
        // them.
        std::memset(table.get(), 0, sizeof *table);
        installBuiltInModes(*table);
        std::filesystem::create_directories(folder);
        // A failed load does not stop SetUp, so the test that needs archives asserts available()
        // itself.
        archives.load();
        services.modes = table.get();
        services.prober = &prober;
        services.archives = &archives;
        services.devices = &devices;
        services.messages = &messages;
        services.openTextViewer = [this](const std::string& bytes, const std::string& title) {
            viewer.push_back({bytes, title});
            return true;
        };
        // The two callbacks keep tools equal to the set of open windows: a window is added when it
        // opens and erased when it closes.
        services.windowOpened = [this](QWidget* window) { tools.push_back(window); };
        services.windowClosed = [this](QWidget* window) { std::erase(tools, window); };
        services.entryChanged = [this](SongItem& item) { changed.push_back(&item); };
        windows = std::make_unique<SongPropertiesWindows>(services);
    }
    // viewer, changed and tools are declared after windows and so are destroyed before it. Closing
    // the windows here lets their callbacks still find living vectors.
    void TearDown() override { windows.reset(); }

    // Finds the window by the entry's address and not by its path, since a window belongs to one
    // SongItem object.
    SongPropertiesDialog* open(SongItem& item) {
        EXPECT_TRUE(windows->open(item));
        auto open = windows->windows();
        for (SongPropertiesDialog* window : open)
            if (&window->entry() == &item) return window;
        ADD_FAILURE() << "no window for the entry";
        return nullptr;
    }
    static void click(QWidget* window, int id) {
        QTest::mouseClick(control<QPushButton>(window, id), Qt::LeftButton);
        // Lets the work that the click has posted run before the test looks at the result.
        QApplication::processEvents();
    }
    // Returns the full path, ready to be given to a SongItem.
    std::string put(const std::string& name, const std::string& bytes) {
        const std::string path = folder + "/" + name;
        test::writeFile(path, bytes);
        return path;
    }

    std::unique_ptr<ModeTable> table = std::make_unique<ModeTable>();
    EngineSongProber prober;
    EngineMidiDevices devices;
    test::ScratchTemp scratch;
    std::string folder;
    archive::FixedTempFolder temp;
    archive::ArchiveAccess archives;
    test::ScriptedMessageBoxes messages;
    SongPropertiesServices services;
    std::unique_ptr<SongPropertiesWindows> windows;
    std::vector<ViewerCall> viewer;
    std::vector<SongItem*> changed;
    std::vector<QWidget*> tools;  // the main frame's list of tool windows
};

TEST_F(SongPropertiesTest, OneWindowPerEntry) {
    SongItem a(put("a.mid", test::songBytes()), "A");
    SongItem b(put("b.mid", test::songBytes()), "B");
    SongPropertiesDialog* first = open(a);
    open(b);
    // The window keeps its entry, so opening the same entry again must give the same pointer and
    // leave both counts at 2.
    EXPECT_EQ(open(a), first) << "the second opening brings the first window back";
    EXPECT_EQ(windows->windows().size(), 2u);
    EXPECT_EQ(tools.size(), 2u) << "registered once each";
    EXPECT_EQ(first->windowTitle().toStdString(), a.path() + " のプロパティ");
    EXPECT_EQ(first->parent(), nullptr);

    windows->closeForEntry(&a);
    // A window released with deleteLater is destroyed only when its DeferredDelete event is
    // delivered. No event loop runs in the test, so the event is sent by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(windows->windows().size(), 1u);
    EXPECT_EQ(&windows->windows()[0]->entry(), &b);
    EXPECT_EQ(tools, std::vector<QWidget*>{windows->windows()[0]});
    windows->closeAll();
    EXPECT_TRUE(windows->windows().empty());
    EXPECT_TRUE(tools.empty());
}

TEST_F(SongPropertiesTest, SizeInWholeKilobytes) {
    // The size is rounded up to whole kilobytes: 1 byte and 1024 bytes both give 1 KB, 1025 gives
    // 2 KB, and an empty file stays at 0 KB.
    const struct {
        size_t bytes;
        const char* shown;
    } cases[] = {{1, "1 KB"}, {1024, "1 KB"}, {1025, "2 KB"}, {0, "0 KB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        SongItem item(put("size" + std::to_string(c.bytes) + ".txt", std::string(c.bytes, 'x')), "");
        SongPropertiesDialog* window = open(item);
        EXPECT_EQ(control<QLabel>(window, 1127)->text().toStdString(), c.shown);
        EXPECT_FALSE(control<QLabel>(window, 1125)->text().isEmpty());
        EXPECT_TRUE(control<QPlainTextEdit>(window, 1126)->toPlainText().isEmpty()) << "not a song";
        windows->closeAll();  // the entry goes with this loop's turn
    }
    // A file that does not exist leaves both labels empty, which sets it apart from an empty file
    // with its "0 KB".
    SongItem missing(folder + "/missing.mid", "");
    SongPropertiesDialog* window = open(missing);
    EXPECT_TRUE(control<QLabel>(window, 1127)->text().isEmpty());
    EXPECT_TRUE(control<QLabel>(window, 1125)->text().isEmpty());
}

TEST_F(SongPropertiesTest, MemoLinesByRecomposerKind) {
    const struct {
        const char* label;
        RecomposerKind kind;
        size_t width;
    } cases[] = {{"RCP", RecomposerKind::Rcp, 28}, {"G36", RecomposerKind::G36, 30}};
    // The memo is one run of characters without line breaks, 12 lines of 28 for RCP (336) and of
    // 30 for G36 (360), so the window must know the width to cut it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string memo;
        // Each line is filled with its own letter, so a wrong width shows at once: cutting the G36
        // memo at 28 would start the second line with two letters A.
        for (int line = 0; line < 12; ++line) memo += std::string(c.width, static_cast<char>('A' + line));
        test::RcpFile file(c.kind);
        file.title("Memo song").memo(memo);
        file.track().end();
        const test::Bytes bytes = file.build();
        SongItem item(put(std::string("memo.") + c.label, std::string(bytes.begin(), bytes.end())), "");
        SongPropertiesDialog* window = open(item);
        const QStringList lines = control<QPlainTextEdit>(window, 1126)->toPlainText().split('\n');
        // The memo's lines follow this heading, which is the same for both kinds. Its index is -1
        // when it is absent, so it is asserted before it is used; value() in the loop then gives
        // an empty string past the end, and a short memo fails without an invalid access.
        const int at = lines.indexOf(QStringLiteral("RCP Memo:"));
        ASSERT_GE(at, 0) << lines.join('|').toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Type: ")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Title: Memo song")));
        for (int line = 0; line < 12; ++line)
            EXPECT_EQ(lines.value(at + 1 + line).toStdString(), std::string(c.width, static_cast<char>('A' + line)));
        windows->closeAll();
    }
}

TEST_F(SongPropertiesTest, TimeAndRecalculation) {
    SongItem item(put("a.mid", test::songBytes()), "");
    // 125 seconds are 2 minutes and 5 seconds, and the seconds are padded to two digits.
    item.setTime(125);
    SongPropertiesDialog* window = open(item);
    EXPECT_EQ(control<QLabel>(window, 1151)->text(), QStringLiteral("2 分 05 秒"));
    item.setTime(kUnknownTime);
    // Opening an entry that still has a window only brings that window back, so it is closed first
    // to have the label made from the new time.
    windows->closeAll();
    window = open(item);
    EXPECT_EQ(control<QLabel>(window, 1151)->text(), QStringLiteral("不明"));
    click(window, 1152);
    // The expected length comes from the same prober and not from a fixed number. It must not be
    // negative, or the text built from it below would make no sense; 65 would read "1 分 05 秒".
    const int32_t length = prober.probeLength(item.path());
    ASSERT_GE(length, 0);
    EXPECT_EQ(item.time(), length) << "stored in the entry at once";
    EXPECT_EQ(
        control<QLabel>(window, 1151)->text().toStdString(),
        std::to_string(length / 60) + " 分 " + (length % 60 < 10 ? "0" : "") + std::to_string(length % 60) + " 秒");
    click(window, 2);
    EXPECT_EQ(item.time(), length) << "Cancel keeps the recalculated time";
}

TEST_F(SongPropertiesTest, TitleModeAndVolumeWrittenOnOk) {
    SongItem item(put("a.mid", test::songBytes()), "old");
    item.setModeName("gs");
    SongPropertiesDialog* window = open(item);
    QComboBox* mode = control<QComboBox>(window, 1003);
    // Four modes from the table come first and <CUSTOM> last, at index 4.
    ASSERT_EQ(mode->count(), 5);
    EXPECT_EQ(mode->currentText(), QStringLiteral("GS")) << "found without regard to case";
    EXPECT_EQ(mode->itemText(4), QStringLiteral("<CUSTOM>"));
    // The settings button is only for an entry's own mode, so it is disabled while a built-in one
    // is chosen.
    EXPECT_FALSE(control<QPushButton>(window, 1155)->isEnabled());
    test::typeAndLeave(control<QLineEdit>(window, 1088), QStringLiteral("新しい題"));
    mode->setCurrentIndex(3);
    QScrollBar* volume = control<QScrollBar>(window, 1142);
    // A single step is 1, as the 99 stored below shows, so the page step had left the volume at 90
    // before this reached 89.
    volume->triggerAction(QAbstractSlider::SliderPageStepSub);
    volume->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(control<QLabel>(window, 1150)->text(), QStringLiteral("89%"));
    // Far more page steps than are needed, to show that the volume stops at 100.
    for (int i = 0; i < 20; ++i) volume->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(control<QLabel>(window, 1150)->text(), QStringLiteral("100%"));
    volume->triggerAction(QAbstractSlider::SliderSingleStepSub);
    click(window, 1);
    // The entry keeps its title in CP932, so it is converted back to UTF-8 to be compared with the
    // typed text.
    EXPECT_EQ(cp932::toUtf8(item.title()), "新しい題");
    EXPECT_EQ(item.modeName(), "XG");
    EXPECT_EQ(item.volume(), 99);
    // Title, mode and volume all changed, but the entry is reported once for the whole OK.
    EXPECT_EQ(changed, std::vector<SongItem*>{&item});
    // After OK the window may be gone already or only hidden and waiting for its deletion; both
    // are accepted.
    EXPECT_TRUE(windows->windows().empty() || !windows->windows()[0]->isVisible());

    window = open(item);
    control<QComboBox>(window, 1003)->setCurrentIndex(0);
    click(window, 2);
    EXPECT_EQ(item.modeName(), "XG") << "Cancel changes nothing";
}

TEST_F(SongPropertiesTest, CustomModeOwnedAndReleased) {
    SongItem item(put("a.mid", test::songBytes()), "");
    item.setModeName("Default");
    SongPropertiesDialog* window = open(item);
    QComboBox* mode = control<QComboBox>(window, 1003);
    mode->setCurrentIndex(4);
    EXPECT_TRUE(control<QPushButton>(window, 1155)->isEnabled());
    // Choosing <CUSTOM> gives the window a record of its own at once, before anything has been set
    // in it.
    ASSERT_NE(window->modeChoice().ownRecord(), nullptr);
    // Its own settings: the first port on Capture 2.
    test::whenModalOpens([](QDialog* own) {
        EXPECT_EQ(own->windowTitle(), QStringLiteral("モードの設定"));
        QComboBox* device = control<QComboBox>(own, 1044);
        // The device is picked by the number stored with it, not by its place in the list. The
        // same 2 is expected as DeviceID below.
        test::pick(device, device->findData(2));
        QTest::mouseClick(control<QPushButton>(own, 1), Qt::LeftButton);
    });
    // This click opens the modal settings and returns only when they are closed, which is why the
    // answer was prepared above it.
    click(window, 1155);
    click(window, 1);
    EXPECT_EQ(item.modeName(), "<CUSTOM>");
    ASSERT_NE(item.customMode(), nullptr);
    EXPECT_EQ(item.customMode()->Ports[0].DeviceID, 2);
    EXPECT_EQ(item.customMode()->NumberOfPorts, 1);

    window = open(item);
    EXPECT_EQ(control<QComboBox>(window, 1003)->currentIndex(), 4);
    ASSERT_NE(window->modeChoice().ownRecord(), nullptr);
    EXPECT_NE(window->modeChoice().ownRecord(), item.customMode()) << "the window edits a copy";
    EXPECT_EQ(window->modeChoice().ownRecord()->Ports[0].DeviceID, 2);
    // Choosing a built-in mode drops the window's copy at once, while the entry keeps its own
    // record until OK is pressed.
    control<QComboBox>(window, 1003)->setCurrentIndex(1);
    EXPECT_FALSE(control<QPushButton>(window, 1155)->isEnabled());
    EXPECT_EQ(window->modeChoice().ownRecord(), nullptr);
    click(window, 1);
    EXPECT_EQ(item.modeName(), "GS");
    EXPECT_EQ(item.customMode(), nullptr) << "the copy is released";
}

// Returns the texts of all entries and appends those of the enabled ones to *enabled. That list is
// not cleared here, so it must be passed in empty.
QStringList menuTexts(QMenu* menu, QStringList* enabled) {
    QStringList texts;
    for (QAction* action : menu->actions()) {
        texts << action->text();
        if (action->isEnabled()) *enabled << action->text();
    }
    return texts;
}

TEST_F(SongPropertiesTest, RelatedFilesOfASong) {
    const std::string song = put("a.mid", test::songBytes());
    put("a.txt", "readme\n");
    // The name is compared without regard to case, so A.DOC belongs to a.mid. The names "a", b.txt
    // and ab.txt and the folder a.dir must stay out of the menu.
    put("A.DOC", "doc\n");
    put("a.lzh", "x");
    put("a", "no extension");
    put("b.txt", "other song");
    put("ab.txt", "other song");
    std::filesystem::create_directories(folder + "/a.dir");
    SongItem item(song, "");
    SongPropertiesDialog* window = open(item);
    EXPECT_EQ(control<QPushButton>(window, 1089)->text(), QStringLiteral("同名のファイル  ▼"));
    QMenu* menu = window->relatedFilesMenu();
    ASSERT_NE(menu, nullptr);
    QStringList enabled;
    EXPECT_EQ(menuTexts(menu, &enabled), (QStringList{"A.DOC", "a.lzh", "a.mid", "a.txt"}));
    // The song itself and the archive are listed but cannot be chosen; only the two documents can.
    EXPECT_EQ(enabled, (QStringList{"A.DOC", "a.txt"}));
    EXPECT_EQ(menu->actions()[0]->objectName(), QStringLiteral("cmd33000"));
    // The command numbers count up from 33000 by position, so the fourth entry has 33003.
    EXPECT_EQ(menu->actions()[3]->data().toInt(), 33003);
    menu->actions()[3]->trigger();
    ASSERT_EQ(viewer.size(), 1u);
    EXPECT_EQ(viewer[0].title, folder + "/a.txt");
    EXPECT_EQ(viewer[0].bytes, "readme\n");
    EXPECT_EQ(window->relatedFilesMenu(), menu) << "built once";
}

TEST_F(SongPropertiesTest, ArchiveMembers) {
    ASSERT_TRUE(archives.available());
    const std::string lzh = folder + "/wrd.lzh";
    // The fixture is copied into the test's folder, so the window works on a file of its own and
    // the fixture stays as it is.
    std::filesystem::copy_file(test::fixture("wrd.lzh"), lzh);
    SongItem item(joinArchivePath(lzh, "song.mid"), "");
    SongPropertiesDialog* window = open(item);
    EXPECT_EQ(control<QPushButton>(window, 1089)->text(), QStringLiteral("LZHファイルの中身  ▼"));
    EXPECT_TRUE(control<QPlainTextEdit>(window, 1126)->toPlainText().startsWith(QStringLiteral("Type: SMF")))
        << "read from the extracted copy";
    EXPECT_FALSE(test::exists(temp.tempFolder() + "/song.mid")) << "the copy is released";
    QMenu* menu = window->relatedFilesMenu();
    ASSERT_NE(menu, nullptr);
    QStringList enabled;
    // For a song in an archive the menu shows the other members too, whatever their names:
    // notes.txt is there although the song is song.mid. They are not sorted by name either.
    EXPECT_EQ(menuTexts(menu, &enabled), (QStringList{"song.mid", "song.wrd", "song.cm6", "notes.txt"}));
    EXPECT_EQ(enabled, (QStringList{"song.wrd", "notes.txt"}));
    menu->actions()[3]->trigger();
    ASSERT_EQ(viewer.size(), 1u);
    EXPECT_EQ(viewer[0].title, lzh + "/notes.txt");
    EXPECT_EQ(viewer[0].bytes, test::text("notes", 10));
    EXPECT_FALSE(test::exists(temp.tempFolder() + "/notes.txt")) << "the extracted copy is released";
    EXPECT_TRUE(messages.shown.empty());

    // The window opens even though the archive does not exist. Only one warning is expected from
    // the window and its menu together, and the menu is null, so callers must check it.
    SongItem lost(joinArchivePath(folder + "/gone.lzh", "song.mid"), "");
    window = open(lost);
    EXPECT_EQ(window->relatedFilesMenu(), nullptr);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "LZHﾌｧｲﾙを開けません");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
}

TEST_F(SongPropertiesTest, WindowShowsEveryControl) {
    test::RcpFile file(RecomposerKind::Rcp);
    std::string memo;
    for (const char* line : {"演奏用のメモ", "GS音源用 (SC-88)", "作曲・編曲：作者"}) {
        std::string bytes = cp932::fromUtf8Lossy(line);
        // The padding counts CP932 bytes, so it comes after the conversion: the first line has 6
        // characters, takes 12 bytes and gets 16 spaces. A line must not be longer than 28 bytes,
        // or the unsigned subtraction would wrap to a huge count.
        memo += bytes + std::string(28 - bytes.size(), ' ');
    }
    file.title(cp932::fromUtf8Lossy("サンプル曲")).memo(memo);
    file.track().end();
    const test::Bytes bytes = file.build();
    SongItem item(put("sample.rcp", std::string(bytes.begin(), bytes.end())), cp932::fromUtf8Lossy("サンプル曲"));
    // 194 seconds are 3 minutes and 14 seconds. Time, volume, mode, title and memo are all filled
    // in, so the check for clipped text sees the labels with real contents.
    item.setTime(194);
    item.setVolume(80);
    item.setModeName("GS");
    test::expectNothingClipped(open(item), "midi_file_properties_32812");
}

}  // namespace
}  // namespace vorla
