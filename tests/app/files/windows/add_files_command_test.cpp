// The add-files, refresh and string search commands over the real library core, the engine's probes and the
// LZH library, on real widgets.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/archive/archive_access.h"
#include "app/files/windows/add_files_command.h"
#include "app/files/windows/refresh_dialog.h"
#include "app/files/windows/search_dialog.h"
#include "app/library/engine_song_prober.h"
#include "app/library/files_song_archive.h"
#include "app/settings/memory_settings_store.h"
#include "app/settings/program_settings.h"
#include "tests/app/archive/support/archive_fixture.h"
#include "tests/app/library/support/quiet_library_host.h"
#include "tests/app/modes/windows/support/dialog_driver.h"
#include "tests/app/support/scripted_message_boxes.h"
#include "tests/app/support/widget_driver.h"

namespace vorla {
namespace {

using test::control;
using test::press;
using test::whenModalOpens;

namespace fs = std::filesystem;

// Two modes: "Default", and "GS" for paths holding "gsongs".
ModeTable twoModes(const char* gsSearch) {
    // Zeroed first, so "Default" keeps an empty search string. It is the mode a path gets here
    // when the "GS" string does not occur in it.
    ModeTable table{};
    table.ModeCount = 2;
    std::strcpy(table.Modes[0].Name, "Default");
    std::strcpy(table.Modes[1].Name, "GS");
    std::strcpy(table.Modes[1].SearchString1, gsSearch);
    return table;
}

// Runs the commands against a real library whose songs lie below a folder named gsongs, so every
// path made by put contains the search string of the "GS" mode. The library is declared after the
// parts handed to it and is built in SetUp, once the engine and the LZH library are loaded.
class LibraryCommandsTest : public testing::Test {
protected:
    // The extra handle keeps the engine mapped for the whole process, although each test loads it
    // again through its own api_.
    static void SetUpTestSuite() { ASSERT_NE(dlopen(VORLA_ENGINE_SO, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE), nullptr); }
    void SetUp() override {
        ASSERT_TRUE(api_.load(VORLA_ENGINE_SO)) << api_.error();
        ASSERT_TRUE(access_.load());
        fs::create_directories(root_);
        prober_ = std::make_unique<EngineSongProber>(api_);  // takes the exports as they are now
        library_ = std::make_unique<SongLibrary>(host_, *prober_, &archive_, modes_, 1);
    }
    // The length worker is stopped before the library is destroyed, and both happen while the
    // prober, the archive and the host still exist.
    void TearDown() override {
        library_->stopLengthWorker();
        library_.reset();
    }
    void put(const std::string& name, const std::string& bytes) {
        fs::create_directories(fs::path(root_ + "/" + name).parent_path());
        std::ofstream(root_ + "/" + name, std::ios::binary) << bytes;
    }
    void song(const std::string& name) { put(name, test::readFile(test::fixture("song.mid"))); }
    // Gives each song as its path below the root, a space and its mode name, such as "a.mid GS".
    // Sorting makes the comparison independent of the order in which the library holds the songs.
    std::vector<std::string> libraryPaths() const {
        std::vector<std::string> paths;
        for (int i = 0; i < library_->files().count(); ++i)
            paths.push_back(library_->files().getItem(i)->path().substr(root_.size() + 1) + " " +
                            std::string(library_->files().getItem(i)->modeName()));
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    test::ScratchTemp scratch_;
    std::string root_ = scratch_.root() + "/gsongs";
    EngineApi api_;
    std::unique_ptr<EngineSongProber> prober_;
    archive::FixedTempFolder temp_{scratch_.temp()};
    archive::ArchiveAccess access_{temp_};
    FilesSongArchive archive_{access_};
    ModeTable modes_ = twoModes("gsongs");
    test::QuietHost host_;
    std::unique_ptr<SongLibrary> library_;
    MemorySettingsStore settings_;
    test::ScriptedMessageBoxes messages_;
};

TEST_F(LibraryCommandsTest, AddingFromAFolderPutsTheSongsWithTheirModesIntoTheLibrary) {
    song("a.mid");
    put("c.lzh", test::readFile(test::fixture("plain.lzh")));
    put("b.txt", "text");
    std::string lastFolder = root_;
    // The handler must be set before the command runs, because the command does not return until
    // its modal dialog is closed. Nothing is selected before ctl1 is pressed: adding from a folder
    // then takes every listed song, and b.txt was not listed.
    test::whenModalOpens<AddFilesDialog>([](AddFilesDialog* dialog) {
        press(dialog, "ctl1086");  // kept for the next run
        press(dialog, "ctl1");
    });
    EXPECT_TRUE(runAddFilesCommand(AddFilesMode::FromFolder, *library_, *prober_, settings_, lastFolder, messages_));
    EXPECT_EQ(libraryPaths(), (std::vector<std::string>{"a.mid GS", "c.lzh/song.mid GS"}));
    EXPECT_TRUE(library_->modified());
    EXPECT_EQ(readNumberSetting(settings_, kSettingAddFileExtractLzhFile), 1);
    EXPECT_EQ(lastFolder, root_);
}

TEST_F(LibraryCommandsTest, CancelAddsNothingAndRemembersTheFolder) {
    song("sub/a.mid");
    std::string lastFolder = root_;
    // The folder is changed before cancelling, so the check on lastFolder shows that the dialog's
    // last folder is written back even when the command returns false.
    test::whenModalOpens<AddFilesDialog>([this](AddFilesDialog* dialog) {
        dialog->openFolder(root_ + "/sub");
        press(dialog, "ctl2");
    });
    EXPECT_FALSE(runAddFilesCommand(AddFilesMode::Files, *library_, *prober_, settings_, lastFolder, messages_));
    EXPECT_EQ(library_->files().count(), 0);
    EXPECT_FALSE(library_->modified());
    EXPECT_EQ(lastFolder, root_ + "/sub");
}

TEST_F(LibraryCommandsTest, RefreshAddsFromTheSongsFoldersRemovesTheMissingAndJudgesAgain) {
    song("a.mid");
    song("b.mid");
    // The library starts with two songs, then the disk changes under it: b.mid goes and NEW.MID
    // appears. NEW.TXT holds a real song but has the wrong extension, and sub/deep.mid lies in a
    // folder that holds no library song, so neither may be added.
    ASSERT_GE(library_->files().addSong(root_ + "/a.mid", root_ + "/a.mid"), 0);
    ASSERT_GE(library_->files().addSong(root_ + "/b.mid", root_ + "/b.mid"), 0);
    song("NEW.MID");
    put("NEW.TXT", test::readFile(test::fixture("song.mid")));
    song("sub/deep.mid");
    fs::remove(root_ + "/b.mid");
    QWidget mainFrame;
    mainFrame.show();
    // Each call opens a new dialog, clicks the given boxes and accepts. The clicks are captured by
    // value, so the handler keeps its own list when it runs later from the dialog's modal loop.
    auto refresh = [this, &mainFrame](std::vector<const char*> clicks) {
        test::whenModalOpens<RefreshDialog>([clicks](RefreshDialog* dialog) {
            for (const char* box : clicks) press(dialog, box);
            press(dialog, "ctl1");
        });
        runRefreshCommand(&mainFrame, [this](const RefreshOptions& options) { library_->refresh(options); });
    };
    refresh({});  // existence check and adding from the same folders
    EXPECT_EQ(libraryPaths(), (std::vector<std::string>{"NEW.MID GS", "a.mid GS"}));

    // The library was given this table by reference, so assigning to it changes the modes it
    // judges by. The new string occurs in no song path, so both songs must fall back to "Default".
    modes_ = twoModes("nothing matches this");
    // Clicking toggles a box from the state it opens with, so this list depends on the dialog's
    // defaults and must change with them.
    refresh({"ctl1103", "ctl1104", "ctl1105"});  // only judging the modes again
    EXPECT_EQ(libraryPaths(), (std::vector<std::string>{"NEW.MID Default", "a.mid Default"}));
}

TEST_F(LibraryCommandsTest, TheStringSearchAppendsEveryMatchingSongToThePlayList) {
    song("a.mid");
    song("other/b.mid");
    ASSERT_GE(library_->files().addSong(root_ + "/a.mid", root_ + "/a.mid"), 0);
    ASSERT_GE(library_->files().addSong(root_ + "/other/b.mid", root_ + "/other/b.mid"), 0);
    // The play list starts with one entry, so the checks below can tell appending from replacing.
    library_->plays().addIndex(0);
    test::whenModalOpens<StringSearchDialog>([](StringSearchDialog* dialog) {
        // The text is typed in full-width capitals yet has to find other/b.mid, so the search must
        // ignore both width and case. The key code is unknown because the field is to take the
        // event's text.
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ＯＴＨＥＲ"));
        QApplication::sendEvent(dialog->textField(), &typed);
        press(dialog, "ctl1");
    });
    // The result is the number of songs appended by this search, not the length of the play list:
    // one match turns {0} into {0, 1}.
    EXPECT_EQ(runStringSearchCommand(nullptr, [this](std::string_view text) { return library_->stringSearch(text); }),
              1);
    EXPECT_EQ(library_->plays().entries(), (std::vector<int>{0, 1}));
    test::whenModalOpens<StringSearchDialog>([](StringSearchDialog* dialog) {
        // This text occurs in both paths, so 0 and 1 are appended in library order and the list
        // grows from two entries to four.
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral(".mid"));
        QApplication::sendEvent(dialog->textField(), &typed);
        press(dialog, "ctl1");
    });
    EXPECT_EQ(runStringSearchCommand(nullptr, [this](std::string_view text) { return library_->stringSearch(text); }),
              2);  // songs already in the play list are appended again
    EXPECT_EQ(library_->plays().entries(), (std::vector<int>{0, 1, 0, 1}));
}

}  // namespace
}  // namespace vorla
