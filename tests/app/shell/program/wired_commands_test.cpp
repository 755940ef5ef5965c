// The dialogs the program's commands open, run from its menus on the real program: the player's
// design, adding files, the properties windows, the string search and the refresh.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QPointer>
#include <QTimer>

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
    windows().listFocused(ListKind::Plays);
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
