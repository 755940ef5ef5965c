// The program's start-up as a user meets it: command lines and stored options, the first start,
// files that cannot be read, later openings. Real windows (offscreen), the real engine with the
// capture devices, the real settings file.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QColorDialog>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/commands/command_ids.h"
#include "app/control/vorla_view.h"
#include "app/library/song_library.h"
#include "app/settings/ini_settings_store.h"
#include "app/settings/program_settings.h"
#include "app/shell/program/program_windows.h"
#include "app/shell/program/vorla_app.h"
#include "app/shell/windows/main_frame.h"
#include "tests/app/shell/program/program_rig.h"
#include "tests/app/support/scripted_message_boxes.h"
#include "tests/engine/support/smf_builder.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;
using namespace program_test;

// Each case gets a rig of its own, so no settings, lists or windows carry over to the next. The
// order inside a case matters: song, list file and settings must be on disk before the start,
// because the checks look at what that one start made of them.
TEST(ProgramStartTest, CommandLinesAndStoredOptions) {
    struct Case {
        const char* name;
        const char* storedOptions;      // INI lines of [Settings] after StartMargin
        std::vector<std::string> args;  // "SONG", "LIST1" (a list file of one song) stand for files
        StartupCase expectedCase;
        bool mainShown, playerShown, plays;
        // The number of message boxes the start may show; the rig's scripted boxes record them, so
        // an unexpected one fails the case too.
        size_t messages;
    };
    // In the stored words, 32 opens the player and the file list without playing, and 17 opens the
    // player alone and plays. The rows that store both tell which word was used: for LIST1,
    // StartupOption2=32 gives two windows and silence, where StartupOption3=17, the word for one
    // song, would give a playing player without the main window. The AutoLoad row does the same
    // with the first and second words.
    const Case cases[] = {
        {"one song, defaults: player only, playing", "", {"SONG"}, StartupCase::OneSong, false, true, true, 0},
        {"/P- keeps it from playing", "", {"/P-", "SONG"}, StartupCase::OneSong, false, true, false, 0},
        {"-m- and /p: shown with the list, playing",
         "",
         {"-m-", "/p", "SONG"},
         StartupCase::OneSong,
         true,
         false,
         true,
         0},
        {"a list of one entry is case 1",
         "StartupOption2=32\nStartupOption3=17\n",
         {"LIST1"},
         StartupCase::ListOrSongs,
         true,
         true,
         false,
         0},
        {"AutoLoad fills the list: still case 0",
         "StartupOption1=32\nStartupOption2=17\n",
         {},
         StartupCase::NoFile,
         true,
         true,
         false,
         0},
        {"/PX is a file that is not there", "", {"/PX"}, StartupCase::NoFile, true, false, false, 1},
    };
    for (const Case& c : cases) {
        ProgramRig rig;
        // A list of one song, stored as the list loaded at start.
        const std::string song = rig.song("songs/one.mid");
        // Only the name is formed here; the list itself is written below by a second program run.
        const std::string list = rig.at("lists/one.mls");
        {
            // The maker has its own scratch folder and settings, but saves into the folder of rig.
            // It is stopped and its folder removed at the closing brace, so only one program runs
            // at a time and the saved list outlives it.
            ProgramRig maker;
            maker.settings("");
            ASSERT_TRUE(maker.start({song})) << c.name;
            // at() only joins names, so the lists folder has to be created before the document is
            // saved into it.
            fs::create_directories(fs::path(list).parent_path());
            ASSERT_TRUE(maker.app->document()->saveDocument(list)) << c.name;
        }
        // settings() opens the [Settings] section itself, so the stored options must come first,
        // before the next section header takes over the lines that follow. The %20 is the space in
        // the section name "Selected Files".
        rig.settings(std::string(c.storedOptions) + "[Selected%20Files]\nFilename=" + list + "\n");
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(a == "SONG" ? song : a == "LIST1" ? list : a);
        ASSERT_TRUE(rig.start(args)) << c.name;
        EXPECT_EQ(rig.app->startup().startupCase(), c.expectedCase) << c.name;
        EXPECT_EQ(rig.frame().isVisible(), c.mainShown) << c.name;
        // The player window may not exist at all, so the null check has to come before
        // isVisible().
        EXPECT_EQ(rig.player() != nullptr && rig.player()->isVisible(), c.playerShown) << c.name;
        if (c.plays) {
            // playing() waits up to 20 seconds for state 3. The song lasts about two seconds (1920
            // ticks at 480 a quarter, 120 bpm), long enough for the wait to catch it playing.
            EXPECT_TRUE(rig.playing()) << c.name;
        } else {
            EXPECT_NE(rig.app->view()->statusState(), 3) << c.name;
        }
        EXPECT_EQ(rig.boxes.shown.size(), c.messages) << c.name;
        // A settings file was written before the start, so this does not count as a first start
        // and the quick setup must stay away.
        EXPECT_EQ(rig.quickSetups, 0) << c.name;
    }
}

// The program starts without files and gets its song afterwards through openDocumentFile(). The
// settings hold no StartupOption lines, so with ReadOptionOnLoad=1 the default words decide what
// the opening does; with 0 the song only joins the list.
TEST(ProgramStartTest, LaterOpeningsFollowReadOptionOnLoad) {
    for (bool readOptions : {false, true}) {
        ProgramRig rig;
        rig.settings(readOptions ? "ReadOptionOnLoad=1\n" : "ReadOptionOnLoad=0\n");
        ASSERT_TRUE(rig.start({}));
        ASSERT_TRUE(rig.app->openDocumentFile(rig.song("later.mid")));
        QApplication::processEvents();
        EXPECT_EQ(rig.app->library()->files().count(), 1);
        if (readOptions) {
            // The stored word of one song, 17: the player alone, playing.
            EXPECT_TRUE(rig.playing());
            EXPECT_FALSE(rig.frame().isVisible());
        } else {
            EXPECT_EQ(rig.player(), nullptr);
            EXPECT_TRUE(rig.frame().isVisible());
            // No action may be waiting either; otherwise the missing player could merely mean that
            // playing had not begun yet.
            EXPECT_EQ(rig.app->view()->pendingAction(), PendingAction::None);
        }
    }
}

// settings() is deliberately not called: without a settings file the start counts as the first
// one, which runs the quick setup once and writes the default list.
TEST(ProgramStartTest, FirstStartSavesDefaultListAndExitStoresEverything) {
    ProgramRig rig;
    ASSERT_TRUE(rig.start({}));
    EXPECT_EQ(rig.quickSetups, 1);
    const std::string list = rig.env.dataFolder + "/Default.mls";
    EXPECT_TRUE(fs::is_regular_file(list));
    EXPECT_TRUE(rig.frame().isVisible());
    rig.frame().close();  // no player: the program ends
    // The stop runs exitInstance(), so the file has to be read after it to see what the exit
    // stored.
    rig.stop();
    IniSettingsStore stored(rig.env.settingsPath);
    EXPECT_EQ(readTextSetting(stored, kSettingFilename), list);
    EXPECT_EQ(readTextSetting(stored, kSettingListFileDir), rig.env.dataFolder);
    EXPECT_TRUE(stored.contains("File List", "WindowPos"));
    // Sixteen colours of four bytes are 64 bytes: 128 hex digits and 63 spaces between them make
    // 191 characters.
    EXPECT_EQ(stored.readText("Settings", "CustomColors", "").size(), 191u);

    // The next start is no first start and opens the stored list.
    ProgramRig again;
    // Only the settings file is shared; the data folder stays that of the new rig. The path
    // checked below lies in the first rig's folder, so it can only come from the stored name.
    // Being declared later, this rig is also stopped first, while the first rig's folder still
    // exists.
    again.env.settingsPath = rig.env.settingsPath;
    ASSERT_TRUE(again.start({}));
    EXPECT_EQ(again.quickSetups, 0);
    EXPECT_EQ(again.app->document()->pathName(), list);
    EXPECT_TRUE(again.boxes.shown.empty());
}

TEST(ProgramStartTest, CustomColoursComeAndGoAsHexByteText) {
    struct Case {
        const char* name;
        std::string stored;
        QColor first;
    };
    std::string red = "11 22 33 00";
    // Each entry is red, green, blue and a zero byte, so this adds fifteen white ones to reach the
    // full sixteen.
    for (int i = 1; i < 16; ++i) red += " FF FF FF 00";
    // Cutting the last three characters, " 00", leaves 63 bytes. The first colour is still
    // complete there, yet white is expected: a value of the wrong length is dropped as a whole,
    // not read as far as it goes.
    const Case cases[] = {
        {"stored colours", red, QColor(0x11, 0x22, 0x33)},
        {"63 bytes: all white", red.substr(0, red.size() - 3), QColor(255, 255, 255)},
        {"not hex: all white", "zz", QColor(255, 255, 255)},
    };
    for (const Case& c : cases) {
        ProgramRig rig;
        rig.settings("CustomColors=" + c.stored + "\n");
        ASSERT_TRUE(rig.start({})) << c.name;
        // Qt keeps the custom colours once per process, so the first case's colour is still set
        // when the next case starts. White there shows that a bad value resets the colours instead
        // of leaving them alone.
        EXPECT_EQ(QColorDialog::customColor(0), c.first) << c.name;
        // A colour the user picked in a colour chooser is kept at the end.
        QColorDialog::setCustomColor(15, QColor(1, 2, 3));
        rig.frame().close();
        rig.stop();
        IniSettingsStore stored(rig.env.settingsPath);
        const std::string text = stored.readText("Settings", "CustomColors", "");
        EXPECT_EQ(text.size(), 191u) << c.name;
        // An entry takes twelve characters with its trailing space, so colour 15 begins at 15 * 12
        // = 180 and is the last eleven characters.
        EXPECT_EQ(text.substr(180), "01 02 03 00") << c.name;
    }
}

TEST(ProgramStartTest, UnreadableThingsStartEmptyAndSayWhyOnce) {
    struct Case {
        const char* name;
        std::function<std::string(ProgramRig&)> prepare;  // returns the stored list file's name
        bool malformedSettings;
    };
    const Case cases[] = {
        {"a list file that is a folder",
         [](ProgramRig& r) {
             fs::create_directories(r.at("folder.mls"));
             return r.at("folder.mls");
         },
         false},
        {"a list file that is gone", [](ProgramRig& r) { return r.at("gone.mls"); }, false},
        {"an unreadable list file",
         [](ProgramRig& r) {
             writeFile(r.at("locked.mls"), "VORLA_FILE_LIST\n");
             // Without any permission bits the open fails for an ordinary user. The rig can still
             // remove the file, since deleting needs rights on the folder, not on the file.
             chmod(r.at("locked.mls").c_str(), 0);
             return r.at("locked.mls");
         },
         false},
        {"a malformed settings file", [](ProgramRig& r) { return r.at("gone-too.mls"); }, true},
    };
    for (const Case& c : cases) {
        // Making one side a std::string compares the text; two plain char pointers would compare
        // addresses.
        if (c.name == std::string("an unreadable list file") && geteuid() == 0) continue;  // root reads it
        ProgramRig rig;
        const std::string list = c.prepare(rig);
        // FILE0000 is planted so that the end of the test can tell whether the exit overwrote the
        // stored selection after a list that failed to load.
        std::string settings = "[Settings]\nStartMargin=10\n[Selected%20Files]\nFilename=" + list + "\nFILE0000=0\n";
        // The broken lines come after the valid ones, so the list name and FILE0000 can still be
        // read from the part before them.
        if (c.malformedSettings) settings += "[MIDI Player\nthis line = \"never closed\n";
        writeFile(rig.env.settingsPath, settings);
        const std::string before = readAll(rig.env.settingsPath);
        ASSERT_TRUE(rig.start({})) << c.name;
        EXPECT_EQ(rig.app->library()->files().count(), 0) << c.name;
        // The malformed case also names a list that does not exist, so it expects two boxes where
        // the others expect one.
        EXPECT_EQ(rig.boxes.shown.size(), c.malformedSettings ? 2u : 1u) << c.name;
        EXPECT_TRUE(rig.frame().isVisible()) << c.name;
        rig.frame().close();
        rig.stop();
        IniSettingsStore stored(rig.env.settingsPath);
        EXPECT_EQ(readTextSetting(stored, kSettingFilename), list) << c.name;
        EXPECT_EQ(stored.readText("Selected Files", "FILE0000", ""), "0") << c.name;
        if (c.malformedSettings) {
            // The damaged file is kept byte for byte beside the new one, which is why its content
            // was read before the start.
            EXPECT_EQ(readAll(rig.env.settingsPath + ".broken"), before) << c.name;
        }
    }
}

TEST(ProgramStartTest, ClosingRulesWithThePlayerFrame) {
    ProgramRig rig;
    rig.settings("StartupOption1=32\n");  // N: the player and the file list
    ASSERT_TRUE(rig.start({}));
    // The spy only counts signals sent after it is connected, so it must be in place before the
    // first window closes.
    QSignalSpy finished(rig.app.get(), &CVorlaApp::finished);
    // A QPointer turns null when its widget is deleted, so the last check can tell a destroyed
    // player from a hidden one without touching freed memory.
    QPointer<QWidget> player = rig.player();
    ASSERT_TRUE(player && player->isVisible());
    // With the player open, closing the file list only hides it.
    rig.frame().close();
    EXPECT_FALSE(rig.frame().isVisible());
    EXPECT_EQ(finished.count(), 0);
    // Closing the player while the file list is hidden ends the program.
    player->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 10000));
    EXPECT_TRUE(player.isNull());
}

TEST(ProgramStartTest, SecondStartHandsItsFilesToTheFirst) {
    ProgramRig rig;
    rig.settings("");
    // The folder serves as XDG_RUNTIME_DIR for the later processes, which by convention belongs to
    // its owner alone. It must exist before the first program starts.
    fs::create_directories(rig.env.instanceFolder);
    fs::permissions(rig.env.instanceFolder, fs::perms::owner_all);
    ASSERT_TRUE(rig.start({}));
    rig.song("second.mid");
    rig.song("third.mid");
    // The real program started again, in the songs' folder, with relative names.
    auto startAgain = [&](const QStringList& args) {
        QProcess later;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Both programs must use the same instance folder, or the later one would not find the
        // running one.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(rig.env.instanceFolder));
        later.setProcessEnvironment(environment);
        later.setWorkingDirectory(QString::fromStdString(rig.at("")));
        later.start(QStringLiteral(VORLA_PROGRAM), args);
        // The first program lives in this very process, so its event loop has to keep running
        // while the later one hands over its files. QProcess::waitForFinished() would block that
        // loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return later.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
        return later.exitCode();
    };
    EXPECT_EQ(startAgain({QStringLiteral("second.mid"), QStringLiteral("third.mid")}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.app->library()->files().count() == 2; }, 10000));
    EXPECT_EQ(fs::path(rig.app->library()->files().getItem(0)->path()).filename(), "second.mid");
    EXPECT_EQ(fs::path(rig.app->library()->files().getItem(1)->path()).filename(), "third.mid");

    // Files that cannot be opened: said once, and the library stays as it was.
    const size_t shown = rig.boxes.shown.size();
    EXPECT_EQ(startAgain({QStringLiteral("gone.mid"), QStringLiteral("also gone.mid")}), 0);
    // Two names were handed over but the count may rise by one only: one box for the whole
    // hand-over, not one for each file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.boxes.shown.size() == shown + 1; }, 10000));
    EXPECT_EQ(rig.boxes.shown.back().text, "ﾌｧｲﾙを開けません");
    EXPECT_EQ(rig.app->library()->files().count(), 2);

    // Without files it brings the program forward: the hidden file list shows again.
    rig.app->mainFrame()->hide();
    EXPECT_EQ(startAgain({}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.app->mainFrame()->isVisible(); }, 10000));
    EXPECT_EQ(rig.app->library()->files().count(), 2);
}

TEST(ProgramStartTest, TheFileListHasTheFocusAtStart) {
    // Before any click: the file list is the focused list, its caret on its first song, so the
    // play button (and the tray's PLAY) plays that song.
    ProgramRig rig;
    rig.settings("");
    ASSERT_TRUE(rig.start({rig.song("first.mid"), rig.song("second.mid")}));
    CVorlaView& view = *rig.app->view();
    EXPECT_EQ(view.focusedList(), FocusedList::Files);
    EXPECT_EQ(rig.app->windows()->caretEntry(FocusedList::Files), 0);
    EXPECT_TRUE(rig.app->windows()->commands().enabled(kCtlPlayButton));
    rig.app->windows()->commands().run(kCmdPlay);
    ASSERT_TRUE(rig.playing());
    // This compares pointers, so it must be the library's own first entry that plays, not another
    // with the same path.
    EXPECT_EQ(view.currentSong(), rig.app->library()->files().getItem(0));
    EXPECT_EQ(view.source(), SongSource::FileList);
}

TEST(ProgramStartTest, EngineThatCannotBeBoundEndsWithOneMessage) {
    ProgramRig rig;
    rig.env.engineLibrary = rig.at("missing/libvorla95.so");
    rig.settings("");
    // The program is built directly, not through start(), so rig.app stays empty and the rig's
    // stop() does nothing for a start that failed. It is destroyed before the rig, whose message
    // boxes it uses.
    CVorlaApp app(rig.env);
    EXPECT_FALSE(app.initInstance({}));
    EXPECT_EQ(app.exitCode(), 1);
    EXPECT_EQ(rig.boxes.shown.size(), 1u);
}

}  // namespace
}  // namespace vorla
