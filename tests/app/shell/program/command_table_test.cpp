// Every command of every menu reaches its handler in the real program: each item is triggered in
// the menu its window really shows (the menu bar, the tray, the lists' and the player's context
// menus, the text viewer's, the other-settings sheet's column menu), and its effect, or the dialog
// it opens, is seen. A second test holds the cases against the command table, so a menu entry
// added without its case fails.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFontDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <functional>
#include <set>
#include <utility>

#include "app/commands/command_handlers.h"
#include "app/commands/command_ids.h"
#include "app/commands/command_table.h"
#include "app/files/windows/song_properties_dialog.h"
#include "app/library/song_item.h"
#include "app/library/song_library.h"
#include "app/library/vorla_doc.h"
#include "app/library/windows/list_window.h"
#include "app/player/player_skin.h"
#include "app/player/windows/mp_frame.h"
#include "app/player/windows/player_skin_view.h"
#include "app/settings/program_settings.h"
#include "app/shell/windows/other_settings_sheet.h"
#include "app/shell/windows/text_viewer_window.h"
#include "app/shell/windows/tray_icon.h"
#include "app/widgets/command_menus.h"
#include "shared/status_access.h"
#include "tests/app/shell/program/program_rig.h"
#include "tests/app/support/widget_driver.h"

namespace vorla {
namespace {

using namespace program_test;

// The program with two songs, X (file entry 0, with a text document beside it) and Y (entry 1),
// both in the play list, the file list focused with its caret and selection on X.
class Program {
public:
    // The settings are written before the start and the songs added after it. When the start
    // fails, the constructor returns with x and y still null, so a test must assert started before
    // it touches anything else. The order of the addSong calls gives X index 0 and Y index 1,
    // which the play list entries and the first() checks count on.
    Program() {
        rig.settings("");
        started = rig.start({});
        if (!started) return;
        x = addSong("one/x.mid");
        writeFile(rig.at("one/x.txt"), "the song's notes");
        y = addSong("two/y.mid");
        // The titles run against the paths: by path and by file name X comes before Y, by title
        // Alpha (Y) comes before Zed (X). A sort by title therefore changes the order without
        // further preparation.
        x->setTitle("Zed");
        y->setTitle("Alpha");
        library().plays().addIndex(0);
        library().plays().addIndex(1);
        // Adding the songs, setting the titles and filling the play list come before this, so a
        // case starts from a library that does not count as modified.
        library().setModified(false);
        select(ListKind::Files, 0);
        QApplication::processEvents();
    }

    SongLibrary& library() const { return *rig.app->library(); }
    ProgramWindows& windows() const { return *rig.app->windows(); }
    CVorlaView& view() const { return *rig.app->view(); }
    // The program never renames a listed song; the length worker reads the paths, so it is
    // stopped (and its thread waited for) before the test does.
    void rename(SongItem* item, const std::string& name) {
        library().stopLengthWorker();
        item->setPath(rig.at(name));
    }
    FileListWindow& files() const { return windows().fileList(); }
    PlayListWindow& plays() const { return windows().playList(); }
    int count(ListKind list) const {
        return list == ListKind::Files ? library().files().count() : library().plays().count();
    }
    const SongItem* first(ListKind list) const {
        return list == ListKind::Files ? library().files().getItem(0) : library().plays().getItem(0);
    }
    LibraryListWindow& listWindow(ListKind list) const {
        return list == ListKind::Files ? static_cast<LibraryListWindow&>(files()) : plays();
    }
    // Sets selection, caret and focused list together. The Edit menu acts on the focused list,
    // while the context menus are opened by a click on the caret's row, so a case that sets only
    // one of them could hit the wrong list or row.
    void select(ListKind list, int row) {
        LibraryListWindow& window = listWindow(list);
        window.selection().selectOnly(row);
        window.selection().setCaret(row);
        view().setFocusedList(list == ListKind::Plays ? FocusedList::Plays : FocusedList::Files);
    }
    CMpFrame* player() const { return static_cast<CMpFrame*>(rig.player()); }
    // Dereferences player() without a check, so the player must be open; it is null before the
    // first show and again after a close.
    PlayerSkinView& face() const { return *player()->view(); }
    void showPlayer() { windows().commands().run(kCmdShowPlayer); }
    // Loads X (or the play list's entry) and waits until it plays.
    bool playX() {
        view().playFileSong(x);
        return rig.playing();
    }
    // The position counts in the play list, where entry 0 is X and entry 1 is Y. Next is therefore
    // tried from 0 and Previous from 1, so that each has a neighbour to go to.
    bool playEntry(int position) {
        view().selectEntry(position, true);
        return rig.playing();
    }
    int state() const { return view().statusState(); }
    int propertiesOpen() const { return static_cast<int>(windows().propertiesWindows().windows().size()); }
    // Searches the application's top-level widgets and passes over hidden viewers, so null means
    // that no viewer is on screen, not that none exists.
    TextViewerWindow* viewer() const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<TextViewerWindow*>(w); found && found->isVisible()) return found;
        return nullptr;
    }

    // The menu of resource as its window really shows it; null when the window is not there.
    QObject* menuOf(int resource) {
        // A resource without a branch here gives null, which makes trigger() return false and the
        // case fail with its "no item" message. A new menu resource needs a branch here as well as
        // its cases.
        switch (resource) {
        case kMenuMain: return rig.frame().menuBar();
        case kMenuTray: return windows().tray().menu();
        case kMenuFileList: return openListMenu(files());
        case kMenuPlayList: return openListMenu(plays());
        case kMenuPlayer:
            // A player the case has already opened is used as it stands, so what the case prepared
            // on it is kept.
            if (!player()) showPlayer();
            face().openMenu(QPoint(10, 10));
            return face().findChild<QMenu*>(QStringLiteral("menu150"));
        case kMenuTextViewer:
            // The viewer is opened on X because X has the text file beside it. One that is already
            // open is reused: the Copy case selects the text first, and that selection must still
            // be there when trigger() asks for the menu again.
            if (!viewer()) {
                view().makeCurrent(x);
                windows().commands().run(kCmdDocuments);
            }
            return viewer() ? viewer()->menu() : nullptr;
        default: return nullptr;
        }
    }
    // Triggers the item as a click on it does (the menu shows first, so its rules apply).
    bool trigger(int resource, int id) {
        QObject* root = menuOf(resource);
        if (!root) return false;
        QAction* action = commandAction(root, id);
        if (!action) return false;
        // Climbs from the menu that holds the action to the menus around it, sending aboutToShow
        // to each so that their enabling rules run. The cast gives null at the first parent that
        // is not a QMenu, such as the menu bar, and that ends the climb.
        for (QMenu* menu = qobject_cast<QMenu*>(action->parent()); menu; menu = qobject_cast<QMenu*>(menu->parent()))
            emit menu->aboutToShow();
        // A disabled action ignores trigger(), yet the function still returns true: the result
        // only says that the item was found. Whether the command ran shows in the effect the test
        // waits for.
        action->trigger();
        QApplication::processEvents();
        return true;
    }

    ProgramRig rig;
    bool started = false;
    SongItem* x = nullptr;
    SongItem* y = nullptr;
    int mark = 0;  // a count a case notes before its item runs

private:
    // Twenty seconds, so no song ends by itself while a case waits for its effect.
    SongItem* addSong(const std::string& name) {
        // Each note starts at delta 0 and ends 480 ticks later, one quarter note at 480 ticks to
        // the quarter. With no tempo event the standard MIDI tempo of 120 quarters a minute holds,
        // so a note lasts half a second and 40 of them make the twenty seconds.
        test::TrackBuilder track;
        for (int i = 0; i < 40; ++i) track.event(0, {0x90, 60, 100}).event(480, {0x80, 60, 0});
        track.end();
        const test::Bytes bytes = test::smfFile(0, 480, {track});
        const std::string path = rig.at(name);
        writeFile(path, std::string(bytes.begin(), bytes.end()));
        // addSong() gives back the index at which the song was put, and getItem() turns it into
        // the item. The pointer is only borrowed from the library; the fixture does not delete it.
        return library().files().getItem(library().files().addSong(path, path));
    }
    QMenu* openListMenu(LibraryListWindow& list) {
        const int row = list.selection().caret();
        // Clicks the middle of the caret's row: with a row height of 20, row 1 is clicked at y = 1
        // * 20 + 10 = 30. A negative caret is taken as row 0. The sum has no scroll offset, so it
        // holds for a list that stands at its top.
        QTest::mouseClick(list.viewport(), Qt::RightButton, {},
                          QPoint(10, std::max(row, 0) * list.rowHeight() + list.rowHeight() / 2));
        return list.contextMenu();
    }
};

// The test calls before in each case, so it must hold a function, if only nothing(). It calls
// reached only when dialog is null, so a dialog case may leave reached empty; calling an empty
// std::function would throw.
struct Case {
    int menu;
    int id;
    // What the program is made to be before the item is triggered.
    std::function<void(Program&)> before;
    // The item reached its handler: its effect is there.
    std::function<bool(Program&)> reached;
    // The class of the modal dialog the item opens (answered with Cancel), or null.
    const char* dialog = nullptr;
};

// The test framework needs unique names made of letters, digits and underscores. Menu 7 with
// command 12 gives Menu7Command12, which stays unique as long as a pair of menu and command has
// only one case.
std::string caseName(const testing::TestParamInfo<Case>& info) {
    return "Menu" + std::to_string(info.param.menu) + "Command" + std::to_string(info.param.id);
}

void nothing(Program&) {}

// ---- the cases, by kind of effect

// The list-editing commands on a list (Edit menu: the focused list; 141 / 162: that list).
std::vector<Case> listCases(int menu, ListKind list) {
    // The lambdas of this function capture by value because they run long after it has returned,
    // when the cases are executed. A capture by reference would point to a dead local.
    const auto focus = [list](Program& p) { p.select(list, 0); };
    // X on the clipboard; the file list takes a path once, so X leaves it first.
    const auto withCopy = [list](Program& p) {
        p.select(list, 0);
        p.listWindow(list).runCommand(kCmdCopy);
        if (list == ListKind::Files) p.listWindow(list).runCommand(kCmdDelete);
        // Noted after the delete, so that the paste is measured from the right start. The file
        // list goes from 2 to 1 and the paste must bring it to 2; the play list keeps its 2
        // entries and must reach 3.
        p.mark = p.count(list);
    };
    const auto fewer = [list](Program& p) { return p.count(list) == 1; };
    const auto more = [list](Program& p) { return p.count(list) == p.mark + 1; };
    // Judges a copy by its consequence: the list's Paste command is enabled.
    const auto copied = [list](Program& p) { return p.listWindow(list).commands().enabled(kCmdPaste); };
    // The sort keys: the list stands in the other order before, Y (or its entry) first after.
    const auto unsorted = [list](std::function<void(Program&)> arrange) {
        return [list, arrange](Program& p) {
            arrange(p);
            p.select(list, 0);
        };
    };
    // X stands first when a case begins, so finding Y at index 0 shows that the sort moved
    // something.
    const auto yFirst = [list](Program& p) { return p.first(list) == p.y; };
    std::vector<Case> cases = {
        {menu, kCmdCut, focus, [=](Program& p) { return fewer(p) && copied(p); }},
        {menu, kCmdAdditiveCut, focus, [=](Program& p) { return fewer(p) && copied(p); }},
        {menu, kCmdCopy, focus, copied},
        {menu, kCmdAdditiveCopy, focus, copied},
        {menu, kCmdPaste, withCopy, more},
        {menu, kCmdAdditivePaste, withCopy, more},
        {menu, kCmdDelete, focus, fewer},
        {menu, kCmdDeleteAll,
         [=](Program& p) {
             focus(p);
             // The answer is queued before the command runs, because the question comes up while
             // the item is being handled.
             p.rig.boxes.answers.push_back(MessageAnswer::Yes);
         },
         [list](Program& p) { return p.count(list) == 0; }},
        {menu, kCmdProperties, focus, [](Program& p) { return p.propertiesOpen() == 1; }},
        {menu, kCmdSortFullPath, unsorted([](Program& p) {
             // After the renames "one/y.mid" sorts before "two/x.mid" as a full path, while the
             // bare names would still put x.mid first. The case thus tells this key from the file
             // name key; the next case does the reverse, since z.mid follows y.mid by name but
             // "one/z.mid" precedes "two/y.mid" by path.
             p.rename(p.x, "two/x.mid");
             p.rename(p.y, "one/y.mid");
         }),
         yFirst},
        {menu, kCmdSortFileName, unsorted([](Program& p) { p.rename(p.x, "one/z.mid"); }), yFirst},
        {menu, kCmdSortTitle, unsorted(nothing), yFirst},
        {menu, kCmdSortMode, unsorted([](Program& p) {
             // GS sorts before XG, so Y must come first.
             p.x->setModeName("XG");
             p.y->setModeName("GS");
         }),
         yFirst},
    };
    // The play list's own context menu gets neither of these two cases. A case for an item its
    // menu lacks would fail in trigger(), so this condition has to follow the menu resources.
    if (list == ListKind::Files || menu == kMenuMain) {
        cases.push_back({menu, kCmdStringSearch, focus, {}, "vorla::StringSearchDialog"});
        cases.push_back({menu, kCmdLockFileList, focus, [](Program& p) { return p.files().locked(); }});
    }
    return cases;
}

// The transport, reached from the Play menu and the tray (32791 and 32793 toggle).
std::vector<Case> transportCases(int menu) {
    // Stop and Pause need a song that is already playing, so their preparation waits for one.
    // Documents uses X, the song with a text file, and Song Properties uses Y.
    return {
        {menu, kCmdPlay, nothing, [](Program& p) { return p.rig.playing() && p.view().currentSong() == p.x; }},
        {menu, kCmdStop, [](Program& p) { ASSERT_TRUE(p.playX()); },
         [](Program& p) { return p.state() == kStateStopped; }},
        {menu, kCmdPause, [](Program& p) { ASSERT_TRUE(p.playX()); },
         [](Program& p) { return p.state() == kStatePaused; }},
        {menu, kCmdNext, [](Program& p) { ASSERT_TRUE(p.playEntry(0)); },
         [](Program& p) { return p.view().currentSong() == p.y; }},
        {menu, kCmdPrevious, [](Program& p) { ASSERT_TRUE(p.playEntry(1)); },
         [](Program& p) { return p.view().currentSong() == p.x; }},
        {menu, kCmdDocuments, [](Program& p) { p.view().makeCurrent(p.x); },
         [](Program& p) {
             return p.viewer() && p.viewer()->textBox()->toPlainText() == QStringLiteral("the song's notes");
         }},
        {menu, kCmdSongProperties, [](Program& p) { p.view().makeCurrent(p.y); },
         [](Program& p) {
             // The list selection is still on X while Y is the current song, so this passes only
             // if the command takes the current song. The count is tested first, which keeps the
             // index 0 from reaching into an empty list.
             return p.propertiesOpen() == 1 && &p.windows().propertiesWindows().windows()[0]->entry() == p.y;
         }},
        {menu, kCmdShowPlayer, nothing, [](Program& p) { return p.player() && p.player()->isVisible(); }},
        {menu, kCmdClosePlayer, [](Program& p) { p.showPlayer(); },
         [](Program& p) {
             // Objects handed to deleteLater() are not destroyed by a plain processEvents(), so
             // the pending deletions are delivered here before the player is looked for.
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             return p.player() == nullptr;
         }},
    };
}

std::vector<Case> mainMenuCases() {
    std::vector<Case> cases = listCases(kMenuMain, ListKind::Files);
    for (Case& c : transportCases(kMenuMain)) cases.push_back(std::move(c));
    // A list file saved from the program's two songs, then a new empty document.
    const auto saved = [](const std::string& name) {
        return [name](Program& p) {
            // Saving has to come first, while the two songs are still listed. The new document
            // then empties the list, and the check for 0 makes sure that the two songs a case
            // finds later were read from the file.
            ASSERT_TRUE(p.rig.app->document()->saveDocument(p.rig.at(name)));
            p.windows().commands().run(kCmdFileNew);
            ASSERT_EQ(p.count(ListKind::Files), 0);
        };
    };
    const auto opened = [](const std::string& name) {
        return [name](Program& p) {
            // Path and count are both needed: the path shows which file was opened, the count that
            // its songs were loaded.
            return p.rig.app->document()->pathName() == p.rig.at(name) && p.count(ListKind::Files) == 2;
        };
    };
    cases.insert(cases.end(),
                 {
                     {kMenuMain, kCmdFileNew, nothing, [](Program& p) { return p.count(ListKind::Files) == 0; }},
                     {kMenuMain, kCmdFileOpen,
                      [=](Program& p) {
                          saved("chosen.mls")(p);
                          // Takes the place of the file dialog, so no window waits for an answer.
                          // The lambda may hold p by reference because the program it is given to
                          // lives inside p.
                          p.rig.app->chooseFileToOpen = [&p] { return p.rig.at("chosen.mls"); };
                      },
                      opened("chosen.mls")},
                     {kMenuMain, kCmdFileSave,
                      [](Program& p) {
                          // Set to true so that the cleared flag checked afterwards can only come
                          // from the save.
                          p.library().setModified(true);
                          p.rig.app->chooseSaveName = [&p] {
                              return p.rig.at("named.mls");
                          };  // a new list has no name yet
                      },
                      [](Program& p) { return !p.library().modified() && fs::exists(p.rig.at("named.mls")); }},
                     {kMenuMain, kCmdFileSaveAs,
                      [](Program& p) { p.rig.app->chooseSaveName = [&p] { return p.rig.at("saved.mls"); }; },
                      [](Program& p) { return fs::exists(p.rig.at("saved.mls")); }},
                     {kMenuMain, kCmdAddFiles, nothing, {}, "vorla::AddFilesDialog"},
                     {kMenuMain, kCmdAddFolder, nothing, {}, "vorla::AddFilesDialog"},
                     {kMenuMain, kCmdExit, [](Program& p) { ASSERT_TRUE(p.rig.frame().isVisible()); },
                      [](Program& p) { return !p.rig.frame().isVisible(); }},
                     {kMenuMain, kCmdRefreshFileList, nothing, {}, "vorla::RefreshDialog"},
                     {kMenuMain, kCmdMidiSettings, nothing, {}, "vorla::MidiSettingsDialog"},
                     {kMenuMain, kCmdPortQuickSetup, nothing, {}, "vorla::QuickPortSetupDialog"},
                     {kMenuMain, kCmdPlayerDesign, nothing, {}, "vorla::DesignDialog"},
                     {kMenuMain, kCmdOtherSettings, nothing, {}, "vorla::OtherSettingsSheet"},
                     {kMenuMain, kCmdVersionBox, nothing, {}, "vorla::VersionBox"},
                     {kMenuMain, kCmdHelpContents,
                      [](Program& p) {
                          // Catches the address instead of opening a browser and keeps it in
                          // manualPath, where the check reads it. Returning true reports the
                          // opening as done.
                          p.rig.app->openUrl = [&p](const std::string& url) {
                              p.rig.env.manualPath = url;
                              return true;
                          };
                      },
                      [](Program& p) { return p.rig.env.manualPath.ends_with("index.html"); }},
                 });
    // The recent files: four lists opened in turn, the one opened last first in the menu.
    for (int i = 0; i < kRecentFileCount; ++i) {
        // The ids of the recent items follow one another from kCmdRecentFirst, and i is the place
        // in the menu. With four files, i = 0 expects recent3.mls (4 - 1 - 0) and i = 3 expects
        // recent0.mls.
        cases.push_back({kMenuMain, kCmdRecentFirst + i,
                         [=](Program& p) {
                             for (int n = 0; n < kRecentFileCount; ++n) {
                                 const std::string name = "recent" + std::to_string(n) + ".mls";
                                 // Each list must be saved before it can be opened, and opening it
                                 // leaves the same two songs in the document for the next round.
                                 // That is why each of the files holds two songs.
                                 ASSERT_TRUE(p.rig.app->document()->saveDocument(p.rig.at(name)));
                                 ASSERT_TRUE(p.rig.app->openDocumentFile(p.rig.at(name)));
                             }
                             // Without this the list opened last would still be loaded, and the
                             // case for the first recent item would pass before its item was
                             // triggered.
                             p.windows().commands().run(kCmdFileNew);
                         },
                         opened("recent" + std::to_string(kRecentFileCount - 1 - i) + ".mls")});
    }
    return cases;
}

std::vector<Case> trayCases() {
    std::vector<Case> cases = transportCases(kMenuTray);
    // The window is hidden first, so that its being visible afterwards is the item's doing.
    cases.push_back({kMenuTray, kCmdShowFileList, [](Program& p) { p.rig.frame().hide(); },
                     [](Program& p) { return p.rig.frame().isVisible(); }});
    return cases;
}

std::vector<Case> playerCases() {
    const auto withPlayer = [](Program& p) {
        // Makes X current without playing it, which gives Play, Documents and Properties a song to
        // work on while Play still has something to change.
        p.view().makeCurrent(p.x);
        p.showPlayer();
    };
    const auto playing = [](Program& p) {
        // A failed assertion leaves only this lambda, before the player is shown; the test body
        // then sees the failure and stops.
        ASSERT_TRUE(p.playX());
        p.showPlayer();
    };
    // The side, topmost and docking checks compare with a fixed value and set no start value of
    // their own. They depend on the state in which a player opens, so a change to that state has
    // to be carried over to them.
    std::vector<Case> cases = {
        {kMenuPlayer, kCmdPlay, withPlayer, [](Program& p) { return p.rig.playing(); }},
        {kMenuPlayer, kCmdPause, playing, [](Program& p) { return p.state() == kStatePaused; }},
        {kMenuPlayer, kCmdStop, playing, [](Program& p) { return p.state() == kStateStopped; }},
        {kMenuPlayer, kCmdNext,
         [](Program& p) {
             ASSERT_TRUE(p.playEntry(0));
             p.showPlayer();
         },
         [](Program& p) { return p.view().currentSong() == p.y; }},
        {kMenuPlayer, kCmdPrevious,
         [](Program& p) {
             ASSERT_TRUE(p.playEntry(1));
             p.showPlayer();
         },
         [](Program& p) { return p.view().currentSong() == p.x; }},
        {kMenuPlayer, kCmdDocuments, withPlayer, [](Program& p) { return p.viewer() != nullptr; }},
        {kMenuPlayer, kCmdProperties, withPlayer, [](Program& p) { return p.propertiesOpen() == 1; }},
        {kMenuPlayer, kCmdSwitchSide, withPlayer, [](Program& p) { return p.face().skin().side() == 0; }},
        {kMenuPlayer, kCmdTopmost, withPlayer, [](Program& p) { return !p.face().showTopmost(); }},
        {kMenuPlayer, kCmdDocking, withPlayer, [](Program& p) { return !p.face().dock(); }},
        {kMenuPlayer, kCmdShowFileList,
         [=](Program& p) {
             // The player is opened before the frame is hidden, so the item is chosen with only
             // the file list's window out of sight.
             withPlayer(p);
             p.rig.frame().hide();
         },
         [](Program& p) { return p.rig.frame().isVisible(); }},
        // Only a player with a taskbar button minimises.
        {kMenuPlayer, kCmdMinimise,
         [=](Program& p) {
             // The setting is written before the player is opened, and the assertion below
             // confirms that the new player took it up.
             writeNumberSetting(p.rig.app->settings(), kSettingShowInTaskbar, 1);
             withPlayer(p);
             ASSERT_TRUE(p.player()->hasTaskbarButton());
         },
         [](Program& p) { return p.player()->isMinimized(); }},
        {kMenuPlayer, kCmdClose, withPlayer,
         [](Program& p) {
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             return p.player() == nullptr;
         }},
    };
    for (const SpeedCommand& speed : kSpeedCommands) {
        const auto otherSpeed = [=](Program& p) {
            withPlayer(p);
            // Starts from 37 percent so that a speed item has a change to make. The start must
            // differ from the percentages in kSpeedCommands, or the case for an equal one would
            // pass without its item; an item of 37 percent would call for another start.
            ASSERT_TRUE(p.view().setSpeed(37));
        };
        // The percentage is copied into the lambda, since the loop variable is gone by the time
        // the case runs.
        cases.push_back({kMenuPlayer, speed.id, otherSpeed, [percent = speed.percent](Program& p) {
                             return VOR_STATUS_GET(p.view().statusBlock(), Speed) == percent;
                         }});
    }
    return cases;
}

std::vector<Case> viewerCases() {
    return {
        {kMenuTextViewer, kCmdCopy,
         [](Program& p) {
             // Asking for the menu opens the viewer as a side effect, which gives the next line a
             // text box to select in. trigger() then finds this same viewer and copies that
             // selection.
             ASSERT_NE(p.menuOf(kMenuTextViewer), nullptr);
             p.viewer()->textBox()->selectAll();
         },
         [](Program&) { return QApplication::clipboard()->text() == QStringLiteral("the song's notes"); }},
        {kMenuTextViewer, kCmdViewerFont, nothing, {}, "QFontDialog"},
    };
}

// Both the parameterised test and the coverage test take their cases from here, so a group of
// cases left out of this function is not run and is also reported as not covered.
std::vector<Case> allCases() {
    std::vector<Case> cases = mainMenuCases();
    for (auto* more : {&trayCases, &playerCases, &viewerCases})
        for (Case& c : more()) cases.push_back(std::move(c));
    for (Case& c : listCases(kMenuFileList, ListKind::Files)) cases.push_back(std::move(c));
    for (Case& c : listCases(kMenuPlayList, ListKind::Plays)) cases.push_back(std::move(c));
    return cases;
}

class CommandTableTest : public testing::TestWithParam<Case> {};

TEST_P(CommandTableTest, TheItemReachesItsHandler) {
    const Case& c = GetParam();
    // A fresh program for each case, so that an emptied list, a hidden window or a changed setting
    // does not reach the next one.
    Program p;
    ASSERT_TRUE(p.started);
    c.before(p);
    // An ASSERT inside before returns only from that lambda, not from this test. Without this
    // check the item would be triggered on a program that was not fully prepared.
    if (testing::Test::HasFatalFailure()) return;
    bool opened = false;
    if (c.dialog) {
        // Set up before the trigger, because a modal dialog can keep trigger() from returning
        // until it is closed. The flag is captured by reference and outlives the wait below.
        test::whenModalOpens(c.dialog, [&opened](QDialog* dialog) {
            opened = true;
            dialog->reject();
        });
    }
    ASSERT_TRUE(p.trigger(c.menu, c.id)) << "no item " << c.id << " in menu " << c.menu;
    if (c.dialog) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return opened; }, 30000)) << c.dialog;
    } else {
        // Polls, because some effects arrive only after further events. The check may run many
        // times, so a reached function must bear being repeated.
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.reached(p); }, 20000));
    }
}

// The cases are built when the tests are registered, before a test body runs. The case functions
// may therefore only put lambdas together and must not need a running program.
INSTANTIATE_TEST_SUITE_P(EveryMenu, CommandTableTest, testing::ValuesIn(allCases()), caseName);

// The column menu of the other-settings sheet: each item toggles its column in the sheet's copy.
TEST(CommandTableSheet, EachColumnItemTogglesItsColumn) {
    Program p;
    ASSERT_TRUE(p.started);
    // Results are collected while the sheet is open and judged after it has closed.
    std::vector<std::pair<int, bool>> toggled;
    test::whenModalOpens<OtherSettingsSheet>([&toggled](OtherSettingsSheet* sheet) {
        QMenu* menu = test::control<QMenu>(sheet, QStringLiteral("menu175"));
        ASSERT_NE(menu, nullptr);
        // Unlike the coverage test this loop does not look at the entry's kind, so it takes the
        // column menu to consist of commands only.
        for (const MenuEntry& entry : menuEntries(kMenuListColumns)) {
            // Read anew for each entry, because the earlier toggles stay in the sheet's values.
            const uint32_t before = sheet->values().listColumns;
            emit menu->aboutToShow();
            QAction* item = commandAction(menu, entry.id);
            ASSERT_NE(item, nullptr) << entry.id;
            item->trigger();
            // The column ids must follow one another in the order of their bits. The item two
            // after kCmdColumnFileName has the bit 1 << 2 = 4: if the columns go from 5 to 1, the
            // exclusive or is 4 and the item passes. A second bit changed by mistake would make
            // the comparison fail.
            const uint32_t bit = 1u << (entry.id - kCmdColumnFileName);
            toggled.push_back({entry.id, (sheet->values().listColumns ^ before) == bit});
        }
        // Closes the sheet, which lets the trigger() below return.
        sheet->reject();
    });
    ASSERT_TRUE(p.trigger(kMenuMain, kCmdOtherSettings));
    // Catches a callback that did not run or stopped early, which the loop over the results alone
    // would miss.
    ASSERT_EQ(toggled.size(), menuEntries(kMenuListColumns).size());
    for (const auto& [id, ok] : toggled) EXPECT_TRUE(ok) << id;
}

// Every command item of every menu resource has its case above (175: the sheet's own test).
TEST(CommandTableCoverage, EveryMenuItemHasACase) {
    // Keyed by menu and command together, since the same command stands in several menus and needs
    // a case in each.
    std::set<std::pair<int, int>> covered;
    // insert() reports false for a pair already present, so a doubled case fails here; it would
    // also give two tests the same name.
    for (const Case& c : allCases()) EXPECT_TRUE(covered.insert({c.menu, c.id}).second) << c.menu << " " << c.id;
    for (int resource : menuResources()) {
        if (resource == kMenuListColumns) continue;
        for (const MenuEntry& entry : menuEntries(resource)) {
            // Entries of other kinds carry no command to trigger, so they need no case.
            if (entry.kind != MenuEntryKind::Command) continue;
            EXPECT_TRUE(covered.count({resource, entry.id})) << "menu " << resource << " item " << entry.id;
        }
    }
}

}  // namespace
}  // namespace vorla
