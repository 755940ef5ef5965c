// The add-files dialog on real widgets over folders and archives made by the test, with the
// real engine's title probe and the real LZH library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/files/windows/add_files_dialog.h"
#include "app/library/list_columns.h"
#include "app/library/windows/list_frame.h"
#include "app/library/windows/list_window.h"
#include "tests/app/archive/support/archive_fixture.h"
#include "tests/app/files/add_files_test_support.h"
#include "tests/app/support/scripted_message_boxes.h"
#include "tests/app/support/widget_driver.h"
#include "tests/support/numbered_name.h"

namespace vorla {
namespace {

using test::control;
using test::press;
using test::whenModalOpens;

namespace fs = std::filesystem;

// A cell of the song list as it is drawn (the fixtures' names and titles are ASCII).
QString cell(const ListWindow* list, int row, ColumnKind kind) {
    // A row without an item reads as an empty string, so a wrong row number fails the comparison
    // instead of following a null pointer.
    const SongItem* item = list->rowItem(row);
    return item ? QString::fromStdString(cellText(*item, kind)) : QString();
}

// The middle of a row in the list's viewport (the rows of these tests all fit).
QPoint rowPoint(const ListWindow* list, int row) { return QPoint(10, row * list->rowHeight() + list->rowHeight() / 2); }

// Each test fills root_ with files, opens the dialog through open() and reads what OK handed over
// from added_. The dialog's services refer to members of this fixture, so a dialog must be gone
// before the fixture is; the tests hold it in a local unique_ptr for that.
class AddFilesDialogTest : public testing::Test {
protected:
    // RTLD_NODELETE keeps the engine mapped for the whole process, so its handle can be dropped
    // here, and closing another handle to it between tests does not unload it.
    static void SetUpTestSuite() { ASSERT_NE(dlopen(VORLA_ENGINE_SO, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE), nullptr); }
    void SetUp() override {
        ASSERT_TRUE(api_.load(VORLA_ENGINE_SO)) << api_.error();
        // With an empty root the next line would place the songs in /songs, at the top of the file
        // system. A failed assertion in SetUp also keeps the test body from running.
        ASSERT_FALSE(scratch_.root().empty());
        root_ = scratch_.root() + "/songs";
        fs::create_directories(root_);
        ASSERT_TRUE(access_.load());
    }
    // The name may hold folders, as in "sub/deep/c.mid". They are made first because an ofstream
    // does not create them.
    void put(const std::string& name, const std::string& bytes) {
        fs::create_directories(fs::path(root_ + "/" + name).parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a search can read it.
        std::ofstream(root_ + "/" + name, std::ios::binary) << bytes;
    }
    // Every song has the same bytes, so the tests can tell songs apart only by name and place.
    void song(const std::string& name) { put(name, test::readFile(test::fixture("song.mid"))); }
    void archive(const std::string& name, const std::string& from) { put(name, test::readFile(test::fixture(from))); }

    // An empty folder means root_. The first search has already run when this returns, which is
    // why the tests read the row count straight away, and why anything that must happen during the
    // search has to be queued before the call.
    std::unique_ptr<AddFilesDialog> open(AddFilesMode mode, std::string folder = {}) {
        // The callback appends one vector for each call, so added_.size() counts the calls even
        // when a call brings no songs.
        AddFilesServices services{prober_, &songs_, detect_, messages_,
                                  [this](std::vector<FoundSong> songs) { added_.push_back(std::move(songs)); }};
        // An empty clock_ leaves the clock that the services already have; only the cancel test
        // sets one.
        if (clock_) services.clock = clock_;
        auto dialog =
            std::make_unique<AddFilesDialog>(mode, std::move(services), folder.empty() ? root_ : folder, false);
        dialog->show();
        return dialog;
    }
    // Cuts root_ and the slash after it, so a member of an archive comes out as "c.lzh/song.mid".
    // Each path must lie below root_.
    std::vector<std::string> names(const std::vector<FoundSong>& songs) const {
        std::vector<std::string> shown;
        for (const FoundSong& song : songs) shown.push_back(song.path.substr(root_.size() + 1));
        return shown;
    }
    static ListWindow* list(AddFilesDialog* dialog) { return dialog->findChild<ListWindow*>(); }

    // The order of these members matters: temp_ is built from scratch_, access_ from temp_, songs_
    // from access_ and prober_ from api_. Members are built in declaration order and destroyed in
    // reverse.
    test::ScratchTemp scratch_;
    std::string root_;
    EngineApi api_;
    test::EngineTitles prober_{api_};
    archive::FixedTempFolder temp_{scratch_.temp()};
    archive::ArchiveAccess access_{temp_};
    test::LzhSongs songs_{access_};
    // Answers "GM" whatever the song holds, so a mode in the list shows that the detector was
    // asked, and an empty one that it was not.
    ModeDetector detect_ = [](std::string_view, std::string_view, std::string_view, const FileInformation*) {
        return std::string("GM");
    };
    test::ScriptedMessageBoxes messages_;
    std::vector<std::vector<FoundSong>> added_;
    AddFilesSearch::Clock clock_;
};

TEST_F(AddFilesDialogTest, TheListShowsTheFoldersSongsWithTheirCount) {
    song("a.mid");
    put("b.txt", "text");
    archive("c.lzh", "plain.lzh");
    // An extension that is only the beginning of ".mid" must not count as a song.
    song("a.mi");
    // A folder with a song's name must not be listed as one either.
    fs::create_directories(root_ + "/x.mid");
    for (AddFilesMode mode : {AddFilesMode::FromFolder, AddFilesMode::Files}) {
        auto dialog = open(mode);
        EXPECT_EQ(dialog->windowTitle(),
                  mode == AddFilesMode::Files ? QStringLiteral("ﾌｧｲﾙを追加") : QStringLiteral("ﾌｫﾙﾀﾞから追加"));
        ListWindow* songs = control<ListWindow>(dialog.get(), mode == AddFilesMode::Files ? "ctl12005" : "ctl12004");
        ASSERT_NE(songs, nullptr);
        // The two rows are a.mid and the song.mid inside c.lzh. The text file, a.mi and the folder
        // x.mid are left out.
        ASSERT_EQ(songs->rowCount(), 2);
        EXPECT_EQ(cell(songs, 0, ColumnKind::FileName), QStringLiteral("a.mid"));
        EXPECT_EQ(cell(songs, 0, ColumnKind::Mode), QStringLiteral("GM"));
        EXPECT_EQ(cell(songs, 1, ColumnKind::FileName), QStringLiteral("song.mid"));
        EXPECT_EQ(cell(songs, 1, ColumnKind::Title), QStringLiteral("?"));
        EXPECT_EQ(control<QLabel>(dialog.get(), "ctl1083")->text(), QStringLiteral("2個のMIDIファイルがあります"));
    }
}

// Adding from a folder takes every row when nothing is selected, while adding files takes only the
// selection. Members that cannot be read are dropped at OK in both modes.
TEST_F(AddFilesDialogTest, OkAddsTheSelectionOrEverySongByMode) {
    song("a.mid");
    song("b.mid");
    archive("c.lzh", "damaged.lzh");  // song.mid, and broken.mid that cannot be read
    struct Case {
        const char* name;
        AddFilesMode mode;
        std::vector<int> rows;  // rows clicked with Ctrl held
        std::vector<std::string> added;
    };
    // The rows are 0 a.mid, 1 b.mid, 2 song.mid and 3 broken.mid. Clicking {0, 3} therefore
    // selects a readable and an unreadable song, and only a.mid arrives; the first case offers all
    // four rows and adds three.
    const Case cases[] = {
        {"from folder, nothing selected", AddFilesMode::FromFolder, {}, {"a.mid", "b.mid", "c.lzh/song.mid"}},
        {"files, one selected", AddFilesMode::Files, {1}, {"b.mid"}},
        {"files, nothing selected", AddFilesMode::Files, {}, {}},
        {"files, an unreadable member", AddFilesMode::Files, {0, 3}, {"a.mid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the songs of the case before must go or the count of
        // calls below would be wrong.
        added_.clear();
        auto dialog = open(c.mode);
        ListWindow* songs = list(dialog.get());
        // The damaged member still has its row: it is listed by the search and falls out only when
        // OK needs its contents.
        ASSERT_EQ(songs->rowCount(), 4);
        for (int row : c.rows)
            QTest::mouseClick(songs->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(songs, row));
        QTest::mouseClick(control<QPushButton>(dialog.get(), "ctl1"), Qt::LeftButton);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        // OK calls back once even with nothing selected; that case expects one call with an empty
        // list, not no call.
        ASSERT_EQ(added_.size(), 1u);
        EXPECT_EQ(names(added_[0]), c.added);
    }
}

TEST_F(AddFilesDialogTest, ADoubleClickIsOkOnlyWhenAddingFiles) {
    song("a.mid");
    song("b.mid");
    for (AddFilesMode mode : {AddFilesMode::Files, AddFilesMode::FromFolder}) {
        added_.clear();
        auto dialog = open(mode);
        ListWindow* songs = list(dialog.get());
        const QPoint row = rowPoint(songs, 1);
        // The plain click selects row 1 first, so that a double-click acting as OK has b.mid to
        // add.
        QTest::mouseClick(songs->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(songs->viewport(), Qt::LeftButton, {}, row);
        if (mode == AddFilesMode::Files) {
            ASSERT_EQ(added_.size(), 1u);
            EXPECT_EQ(names(added_[0]), std::vector<std::string>{"b.mid"});
        } else {
            // From a folder, OK would add every song, so here a double-click must neither add
            // anything nor close the dialog.
            EXPECT_TRUE(added_.empty());
            EXPECT_TRUE(dialog->isVisible());
        }
    }
}

TEST_F(AddFilesDialogTest, ATitleClickSortsTheDialogsListAndTheSelectionFollowsItsSongs) {
    // In byte order "B.mid" comes before "a.mid", so the expected a.mid, B.mid shows that case is
    // ignored.
    song("B.mid");
    song("a.mid");
    archive("c.lzh", "plain.lzh");  // song.mid, listed as "?" with no mode
    song("sub/A0.mid");
    struct Case {
        const char* name;
        AddFilesMode mode;
        const char* selected;            // selected after the first title click; nullptr: nothing
        std::vector<ColumnKind> titles;  // clicked in this order
        bool subfolders;                 // "サブフォルダを検索(&S)" pressed after the clicks
        std::vector<std::string> shown;  // file names
        std::vector<std::string> added;
    };
    // In the second case the name click gives a.mid, B.mid, song.mid. The mode click then compares
    // "GM", "GM" and an empty mode: song.mid moves to the front and a.mid stays before B.mid. In
    // the third case A0.mid would sort between a.mid and B.mid, yet it is expected last, because a
    // sub-folder search does not sort again.
    const Case cases[] = {
        {"file names without case",
         AddFilesMode::Files,
         "song.mid",
         {ColumnKind::FileName},
         false,
         {"a.mid", "B.mid", "song.mid"},
         {"c.lzh/song.mid"}},
        {"modes keep the order of equal keys, the selection follows",
         AddFilesMode::Files,
         "B.mid",
         {ColumnKind::FileName, ColumnKind::Mode},
         false,
         {"song.mid", "a.mid", "B.mid"},
         {"B.mid"}},
        {"a sub-folder search adds at the end, keeping order and selection",
         AddFilesMode::Files,
         "B.mid",
         {ColumnKind::FileName},
         true,
         {"a.mid", "B.mid", "song.mid", "A0.mid"},
         {"B.mid"}},
        {"add from folder adds them as shown",
         AddFilesMode::FromFolder,
         nullptr,
         {ColumnKind::FileName, ColumnKind::Mode},
         false,
         {"song.mid", "a.mid", "B.mid"},
         {"c.lzh/song.mid", "a.mid", "B.mid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        added_.clear();
        auto dialog = open(c.mode);
        ListWindow* songs = list(dialog.get());
        auto* frame = dialog->findChild<ListFrame*>();
        ASSERT_NE(frame, nullptr);
        // Three rows and not four: sub/A0.mid stays out until the sub-folder button is pressed.
        ASSERT_EQ(songs->rowCount(), 3);
        for (size_t click = 0; click < c.titles.size(); ++click) {
            const std::vector<ListColumn>& columns = songs->columns();
            // The titles are drawn by the frame, so the click goes there and its x is the widths
            // of the columns to the left plus half of its own. With widths 100 and 60 the second
            // title is hit at 130. The walk has no end check, so the kind must be among the
            // columns.
            int x = frame->contentsRect().left();
            size_t column = 0;
            while (columns[column].kind != c.titles[click]) x += columns[column++].width;
            QTest::mouseClick(
                frame, Qt::LeftButton, {},
                QPoint(x + columns[column].width / 2, frame->contentsRect().top() + frame->stripHeight() / 2));
            // The song is selected between the two title clicks, so the second sort has a
            // selection to carry along: B.mid goes from row 1 to row 2.
            if (click == 0 && c.selected) {
                // The row is looked up by its drawn name because the sort has moved it; 3 means
                // not found.
                int row = 0;
                while (row < 3 && cell(songs, row, ColumnKind::FileName) != QString::fromUtf8(c.selected)) ++row;
                ASSERT_LT(row, 3);
                QTest::mouseClick(songs->viewport(), Qt::LeftButton, {}, rowPoint(songs, row));
            }
        }
        if (c.subfolders) QTest::mouseClick(control<QPushButton>(dialog.get(), "ctl1014"), Qt::LeftButton);
        std::vector<std::string> shown;
        for (int row = 0; row < songs->rowCount(); ++row)
            shown.push_back(cell(songs, row, ColumnKind::FileName).toStdString());
        EXPECT_EQ(shown, c.shown);
        QTest::mouseClick(control<QPushButton>(dialog.get(), "ctl1"), Qt::LeftButton);
        ASSERT_EQ(added_.size(), 1u);
        EXPECT_EQ(names(added_[0]), c.added);
    }
}

TEST_F(AddFilesDialogTest, SubfoldersAreSearchedOnceAndFoldersOpenFromTheList) {
    song("a.mid");
    song("sub/b.mid");
    song("sub/deep/c.mid");
    auto dialog = open(AddFilesMode::FromFolder);
    auto* button = control<QPushButton>(dialog.get(), "ctl1014");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(list(dialog.get())->rowCount(), 3);
    // A second press in the same folder must leave this count as it is, which proves that nothing
    // was searched again, and not just that no duplicates were shown.
    const int probes = prober_.calls;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(prober_.calls, probes);
    EXPECT_EQ(control<QLabel>(dialog.get(), "ctl1083")->text(), QStringLiteral("3個のMIDIファイルがあります"));

    auto* folders = control<QListWidget>(dialog.get(), "ctl1121");
    const QList<QListWidgetItem*> sub = folders->findItems(QStringLiteral("sub"), Qt::MatchExactly);
    ASSERT_EQ(sub.size(), 1);
    // The rectangle is in the viewport's coordinates, so the clicks are sent to the viewport and
    // not to the list widget.
    const QPoint at = folders->visualItemRect(sub[0]).center();
    QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(folders->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(dialog->currentFolder(), root_ + "/sub");
    EXPECT_EQ(control<QLineEdit>(dialog.get(), "ctl1088")->text(), QString::fromStdString(root_ + "/sub"));
    // Opening the folder replaces the three songs: only sub/b.mid lies directly in it, and the
    // press below brings sub/deep/c.mid.
    EXPECT_EQ(list(dialog.get())->rowCount(), 1);
    QTest::mouseClick(button, Qt::LeftButton);  // a new folder: its sub-folders are searched
    EXPECT_EQ(list(dialog.get())->rowCount(), 2);
}

TEST_F(AddFilesDialogTest, CancelDuringASearchKeepsTheFoundSongsAndAddsNothingUntilOk) {
    for (int i = 0; i < 200; ++i) song(test::numberedName("s", 1000 + i, ".mid"));
    // Every look at the clock is half a second on: the window comes with the third file.
    clock_ = [now = std::chrono::steady_clock::time_point{}]() mutable {
        now += std::chrono::milliseconds(500);
        return now;
    };
    bool windowSeen = false;
    // Runs inside the search, when it handles its pending messages.
    std::function<void()> pressCancel;
    // Queues itself again until the progress window is visible, then presses its Cancel. It is a
    // named std::function because a lambda cannot refer to itself otherwise, and it must outlive
    // the search since it is captured by reference.
    pressCancel = [&] {
        // The active window may be another one or none, so the loop also looks for a visible
        // progress window among all top-level windows.
        auto* window = qobject_cast<SearchProgressWindow*>(QApplication::activeWindow());
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<SearchProgressWindow*>(top); progress && progress->isVisible())
                window = progress;
        if (!window) {
            QTimer::singleShot(0, pressCancel);
            return;
        }
        windowSeen = true;
        EXPECT_EQ(window->windowTitle(), QStringLiteral("ファイルの検索"));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("ctl2")), Qt::LeftButton);
    };
    // Must be queued before open(): the search runs inside that call, and nothing after it gets a
    // turn until the search has ended.
    QTimer::singleShot(0, pressCancel);
    auto dialog = open(AddFilesMode::FromFolder);
    EXPECT_TRUE(windowSeen);
    EXPECT_TRUE(dialog->search().aborted());
    EXPECT_EQ(dialog->progressWindow(), nullptr);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].text, kSearchAbortedMessage);
    // The test fixes only that the search stopped partway, with some songs but not all 200; OK
    // must then hand over exactly this number.
    const int kept = list(dialog.get())->rowCount();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 200);
    EXPECT_TRUE(added_.empty());
    QTest::mouseClick(control<QPushButton>(dialog.get(), "ctl1"), Qt::LeftButton);
    ASSERT_EQ(added_.size(), 1u);
    EXPECT_EQ(int(added_[0].size()), kept);
}

TEST_F(AddFilesDialogTest, EveryButtonShowsItsText) {
    song("a.mid");
    song("sub/b.mid");
    archive("c.lzh", "songs.lzh");
    auto dialog = open(AddFilesMode::Files);
    // Brings the dialog to its preferred size first, so the widths below are those the layout
    // gives and not those of an earlier size.
    dialog->adjustSize();
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->objectName().toStdString();
    // The picture is optional: without the variable getenv returns null and the test ends with the
    // width check.
    if (const char* dir = std::getenv("VORLA_SCREENSHOT_DIR")) {
        EXPECT_TRUE(dialog->grab().save(QString::fromUtf8(dir) + "/add_files_dialog.png"));
    }
}

}  // namespace
}  // namespace vorla
