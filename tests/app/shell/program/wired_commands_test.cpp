// The dialogs the program's commands open, run from its menus on the real program: the player's
// design, adding files, the properties windows, the string search and the refresh.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <functional>

#include <QLineEdit>
#include <QListWidget>
#include "app/commands/command_ids.h"
#include "app/files/windows/add_files_dialog.h"
#include "app/files/windows/refresh_dialog.h"
#include "app/files/windows/search_dialog.h"
#include "app/files/windows/song_properties_dialog.h"
#include "app/library/song_item.h"
#include "app/library/song_library.h"
#include "app/library/windows/list_window.h"
#include "app/settings/settings_groups.h"
#include "app/widgets/command_menus.h"
#include "tests/app/shell/program/program_rig.h"
#include "tests/app/support/widget_driver.h"

namespace vorla {
namespace {

using test::control;
using test::press;
using test::whenModalOpens;

using namespace program_test;

class WiredCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        rig_.settings("");
        ASSERT_TRUE(rig_.start({}));
    }
    // Runs a command of the main frame's menu bar as a click on its item does.
    void run(int id) {
        QAction* action = commandAction(&rig_.frame(), id);
        ASSERT_NE(action, nullptr) << id;
        action->trigger();
        QApplication::processEvents();
    }
    int addSong(const std::string& name) {
        const std::string path = rig_.song(name);
        return library().files().addSong(path, path);
    }
    SongLibrary& library() const { return *rig_.app->library(); }
    ProgramWindows& windows() const { return *rig_.app->windows(); }

    ProgramRig rig_;
};

TEST_F(WiredCommandsTest, DesignOkChangesTheOpenPlayersFace) {
    run(kCmdShowPlayer);
    QWidget* player = rig_.player();
    ASSERT_NE(player, nullptr);
    const QImage face = player->grab().toImage();
    ASSERT_EQ(player->grab().toImage(), face);  // a still face while nothing plays
    whenModalOpens("vorla::DesignDialog", [](QDialog* dialog) {
        auto* upper = dialog->findChild<QListWidget*>(QStringLiteral("ctl1002"));
        ASSERT_NE(upper, nullptr);
        ASSERT_GT(upper->count(), 1);
        QTest::mouseClick(upper->viewport(), Qt::LeftButton, {}, upper->visualItemRect(upper->item(0)).center());
        press(dialog, "ctl1030");  // the first part out of the upper row
        press(dialog, "ctl1");
    });
    run(kCmdPlayerDesign);
    EXPECT_NE(player->grab().toImage(), face);
}

TEST_F(WiredCommandsTest, OkOfTheAddFilesDialogAddsTheFoldersSongs) {
    struct Case {
        int command;
        bool selectFirst;  // adding files takes the selection; adding a folder takes every song
        int added;
    };
    for (const Case c : {Case{kCmdAddFiles, true, 1}, Case{kCmdAddFolder, false, 2}}) {
        library().files().deleteAllItems();
        library().setModified(false);
        const std::string folder = fs::path(rig_.song("add/a.mid")).parent_path().string();
        rig_.song("add/b.mid");
        whenModalOpens<AddFilesDialog>([&](AddFilesDialog* dialog) {
            dialog->openFolder(folder);
            if (c.selectFirst) {
                auto* songs = dialog->findChild<ListWindow*>();
                ASSERT_NE(songs, nullptr);
                songs->selection().selectOnly(0);
                songs->selection().setCaret(0);
            }
            press(dialog, "ctl1");
        });
        run(c.command);
        EXPECT_EQ(library().files().count(), c.added) << c.command;
        EXPECT_TRUE(library().modified()) << c.command;
        EXPECT_EQ(rig_.app->settingsGroups().folders.values().midiFileDir, folder) << c.command;
    }
}

TEST_F(WiredCommandsTest, PropertiesOpenOneWindowPerEntryAndCloseWithIt) {
    ASSERT_EQ(addSong("p/one.mid"), 0);
    ASSERT_EQ(addSong("p/two.mid"), 1);
    library().plays().addIndex(1);
    windows().showProperties(ListKind::Files, 0);
    windows().showProperties(ListKind::Plays, 0);  // the play list's entry is file entry 1
    windows().showProperties(ListKind::Files, 1);
    windows().showProperties(ListKind::Files, 7);  // no such row
    // The play menu's item shows the current song's window.
    rig_.app->view()->makeCurrent(library().files().getItem(0));
    run(kCmdSongProperties);
    std::vector<SongPropertiesDialog*> open = windows().propertiesWindows().windows();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(&open[0]->entry(), library().files().getItem(0));
    EXPECT_EQ(&open[1]->entry(), library().files().getItem(1));

    // The entry leaves the list: its window goes; the rest go at exit.
    QPointer<SongPropertiesDialog> kept = open[1];
    rig_.app->view()->makeCurrent(nullptr);
    library().files().deleteItem(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(windows().propertiesWindows().windows().size(), 1u);
    rig_.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kept.isNull() || !kept->isVisible());
}

// The window's time stamp is the song's own: the file's for a plain file, the member's (not the
// extracted copy's, not the archive's) for a song inside an archive.
TEST_F(WiredCommandsTest, PropertiesShowTheSongsOwnTimeStamp) {
    std::tm stamp{};
    stamp.tm_year = 2026 - 1900;
    stamp.tm_mon = 11;
    stamp.tm_mday = 19;
    stamp.tm_min = 11;
    stamp.tm_sec = 38;
    stamp.tm_isdst = -1;
    const std::time_t when = std::mktime(&stamp);
    auto setTime = [](const std::string& path, std::time_t time) {
        const timespec times[2] = {{time, 0}, {time, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    };
    const std::string plain = rig_.song("t/plain.mid");
    setTime(plain, when);
    std::vector<std::string> paths{plain};
    const std::string folder = rig_.at("t/pack");
    const std::string member = rig_.song("t/pack/stamp.mid");
    setTime(member, when);
    const int packed = std::system(("cd '" + folder + "' && lha c2q ../pack.lzh stamp.mid >/dev/null 2>&1").c_str());
    if (packed == 0) {
        setTime(rig_.at("t/pack.lzh"), when - 3 * 365 * 24 * 3600);  // the archive is older than its song
        paths.push_back(rig_.at("t/pack.lzh") + "/stamp.mid");
    } else {
        ADD_FAILURE() << "lha is not installed (scripts/bootstrap installs jlha-utils)";
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        library().files().deleteAllItems();
        ASSERT_EQ(library().files().addSong(path, path == plain ? plain : member), 0);  // probed as the song it is
        windows().showProperties(ListKind::Files, 0);
        std::vector<SongPropertiesDialog*> open = windows().propertiesWindows().windows();
        ASSERT_EQ(open.size(), 1u);
        auto* shown = open[0]->findChild<QLabel*>(QStringLiteral("ctl1125"));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text(), QStringLiteral("2026/12/19 00:11:38"));
        open[0]->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(WiredCommandsTest, TheStringSearchFillsThePlayListFromTheMenu) {
    addSong("s/alpha.mid");
    addSong("s/other/beta.mid");
    whenModalOpens<StringSearchDialog>([](StringSearchDialog* dialog) {
        QTest::keyClicks(dialog->textField(), QStringLiteral("other"));
        press(dialog, "ctl1");
    });
    run(57636);
    EXPECT_EQ(library().plays().entries(), (std::vector<int>{1}));
}

TEST_F(WiredCommandsTest, RefreshDropsTheSongsWhoseFilesAreGone) {
    addSong("r/kept.mid");
    const std::string gone = rig_.at("r/gone.mid");
    addSong("r/gone.mid");
    fs::remove(gone);
    whenModalOpens<RefreshDialog>([](RefreshDialog* dialog) {
        press(dialog, "ctl1104");  // the existence check alone
        press(dialog, "ctl1");
    });
    run(kCmdRefreshFileList);
    ASSERT_EQ(library().files().count(), 1);
    EXPECT_EQ(library().files().getItem(0)->path(), rig_.at("r/kept.mid"));
    EXPECT_TRUE(rig_.frame().isEnabled());
    auto* step = rig_.frame().findChild<RefreshStepWindow*>();
    ASSERT_NE(step, nullptr);
    EXPECT_FALSE(step->isVisible());  // removed at the end of the step
}

TEST_F(WiredCommandsTest, TheLockIsTheFileListsWhicheverListHasTheFocus) {
    windows().playList().focused(ListKind::Plays);
    QAction* item = commandAction(&rig_.frame(), 32813);
    ASSERT_NE(item, nullptr);
    run(32813);
    EXPECT_TRUE(windows().fileList().locked());
    EXPECT_TRUE(item->isChecked());
    windows().fileList().runCommand(32813);  // the file list's own menu
    EXPECT_FALSE(windows().fileList().locked());
    EXPECT_FALSE(item->isChecked());
}

}  // namespace
}  // namespace vorla
