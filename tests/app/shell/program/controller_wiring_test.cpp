// The controller's signals as the real program connects them: the player window it asks for,
// the text viewers of the DOC command, the play list's caret and the buttons.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include "app/commands/command_ids.h"
#include "app/library/song_item.h"
#include "app/library/song_library.h"
#include "app/library/windows/list_window.h"
#include "app/shell/windows/text_viewer_window.h"
#include "tests/app/shell/program/program_rig.h"

namespace vorla {
namespace {

using namespace program_test;

// Drives commands through a started program and checks what the user would then see against the
// state its view and library hold. Each test gets a fresh rig, started in SetUp with empty
// settings; run() sends one command and lets the event loop handle what it posted. The tests then
// compare windows found from outside, such as visible top-level widgets or buttons looked up by
// object name, with the view's viewer list, the play list's count and the caret.
class ControllerWiringTest : public testing::Test {
protected:
    void SetUp() override {
        rig_.settings("");
        ASSERT_TRUE(rig_.start({}));
    }
    // Runs a command of the main frame's menus and buttons.
    void run(int id) {
        // A fatal failure here leaves only run(), not the calling test, which goes on to its own
        // checks.
        ASSERT_TRUE(rig_.app->windows()->commands().run(id)) << id;
        QApplication::processEvents();
    }
    CVorlaView& view() const { return *rig_.app->view(); }
    SongLibrary& library() const { return *rig_.app->library(); }
    std::vector<TextViewerWindow*> viewers() const {
        std::vector<TextViewerWindow*> open;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Qt lists hidden top-level widgets too, so a viewer closed but not yet deleted must
            // be left out.
            if (auto* viewer = qobject_cast<TextViewerWindow*>(w); viewer && viewer->isVisible())
                open.push_back(viewer);
        }
        return open;
    }

    ProgramRig rig_;
};

TEST_F(ControllerWiringTest, ThePlayerWindowComesAndGoesAtTheControllersWord) {
    ASSERT_EQ(rig_.player(), nullptr);
    run(kCmdShowPlayer);
    QPointer<QWidget> player = rig_.player();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->isVisible());
    run(kCmdClosePlayer);
    // deleteLater() only posts an event, and processEvents() in run() need not deliver it; sending
    // that type explicitly makes the deletion happen now. The QPointer then reads null instead of
    // dangling, and a window merely hidden passes as well.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(player.isNull() || !player->isVisible());
}

TEST_F(ControllerWiringTest, DocumentViewersOpenAndTellTheControllerWhenClosed) {
    const std::string song = rig_.song("docs/tune.mid");
    writeFile(rig_.at("docs/tune.txt"), "about the tune\n");
    view().makeCurrent(library().files().getItem(library().files().addSong(song, song)));
    run(kCmdDocuments);
    std::vector<TextViewerWindow*> open = viewers();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_TRUE(open[0]->textBox()->toPlainText().startsWith(QStringLiteral("about the tune")));
    ASSERT_EQ(view().textViewers().size(), 1u);
    open[0]->close();  // as its user closes it
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Checked apart from the visible windows: the view must drop its own entry too.
    EXPECT_TRUE(view().textViewers().empty());
    EXPECT_TRUE(viewers().empty());
}

TEST_F(ControllerWiringTest, SelectAllPutsThePlayListsCaretOnItsFirstEntryAndEnablesTheButtons) {
    auto* start = rig_.frame().findChild<QPushButton*>(QStringLiteral("ctl%1").arg(kCtlStartPlaying));
    ASSERT_NE(start, nullptr);
    EXPECT_FALSE(start->isEnabled());
    const std::string a = rig_.song("sel/a.mid");
    const std::string b = rig_.song("sel/b.mid");
    library().files().addSong(a, a);
    library().files().addSong(b, b);
    run(kCtlSelectAll);
    EXPECT_EQ(library().plays().count(), 2);
    EXPECT_EQ(rig_.app->windows()->caretEntry(FocusedList::Plays), 0);
    EXPECT_TRUE(start->isEnabled());
}

}  // namespace
}  // namespace vorla
