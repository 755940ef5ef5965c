// The add-files dialog driven as a person drives it, opened by the program's own command: typing
// a path, Enter on a folder, Backspace, Ctrl+A, Enter in the song list, hidden folders, and the
// folder it starts in.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>

#include <functional>
#include <optional>

#include "app/commands/command_ids.h"
#include "app/files/windows/add_files_dialog.h"
#include "app/library/song_item.h"
#include "app/library/song_library.h"
#include "app/library/windows/list_window.h"
#include "app/settings/settings_groups.h"
#include "app/widgets/command_menus.h"
#include "tests/app/shell/program/program_rig.h"
#include "tests/support/numbered_name.h"

namespace vorla {
namespace {

using namespace program_test;

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // The old value is copied into a string before setenv(), since the pointer from getenv() may
    // no longer be valid once the environment changes. An optional keeps unset apart from set but
    // empty, and the destructor uses that to unset or restore.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Kept as a pointer, not copied, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// These find the dialog's controls by object name, or by type for the song list. findChild() gives
// null when there is no match, so a control renamed in the dialog has to be renamed here as well.
QLineEdit* pathField(QDialog* dialog) { return dialog->findChild<QLineEdit*>(QStringLiteral("ctl1088")); }
QListWidget* folders(QDialog* dialog) { return dialog->findChild<QListWidget*>(QStringLiteral("ctl1121")); }
ListWindow* songs(QDialog* dialog) { return dialog->findChild<ListWindow*>(); }

QStringList folderEntries(QDialog* dialog) {
    QStringList texts;
    for (int row = 0; row < folders(dialog)->count(); ++row) texts << folders(dialog)->item(row)->text();
    return texts;
}

// Puts the folder list's caret on an entry by its text, with the arrow keys.
void arrowTo(QDialog* dialog, const QString& entry) {
    // Home and then Down, one row at a time, up to the row count, so an entry that is missing ends
    // the loop on the last row and fails the check. A failed check leaves this helper alone; the
    // caller goes on.
    QListWidget* list = folders(dialog);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    for (int row = 0; row < list->count() && list->currentItem()->text() != entry; ++row)
        QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->currentItem()->text(), entry);
}

void typePath(QDialog* dialog, const std::string& path) {
    QLineEdit* field = pathField(dialog);
    field->setFocus();
    // Selecting the old path first makes the typed one replace it; Return then acts on the text as
    // a user's Enter would.
    field->selectAll();
    QTest::keyClicks(field, QString::fromStdString(path));
    QTest::keyClick(field, Qt::Key_Return);
}

class AddFilesJourneysTest : public testing::Test {
protected:
    void SetUp() override {
        // music/a.mid, music/b.mid, music/sub/c.mid, music/.hidden/d.mid, music/.e.mid
        for (const char* name :
             {"music/a.mid", "music/b.mid", "music/sub/c.mid", "music/.hidden/d.mid", "music/.e.mid"})
            rig_.song(name);
        // deep/f00..f39, and deep/f39/g00..g39: folder lists longer than the view.
        for (int i = 0; i < 40; ++i) {
            // Two digits, 07 for 7, keep name order the same as number order, so f39 is the last
            // folder and the list has to scroll to reach it.
            const std::string two = test::numberedName(i < 10 ? "0" : "", i);
            fs::create_directories(rig_.at("deep/f" + two));
            fs::create_directories(rig_.at("deep/f39/g" + two));
        }
        music_ = rig_.at("music");
        // The start folder is written to the settings before start(), so the program finds it
        // there when it comes up.
        rig_.settings("[File List]\nMidiFileDir=" + music_ + "\n");
        ASSERT_TRUE(rig_.start({}));
    }
    SongLibrary& library() const { return *rig_.app->library(); }
    std::vector<std::string> added() const {
        std::vector<std::string> paths;
        for (int i = 0; i < library().files().count(); ++i)
            paths.push_back(library().files().getItem(i)->path().substr(rig_.at("").size()));
        return paths;
    }
    // Opens the dialog with the command, acts on it, and closes it when the act left it open.
    // Returns whether the dialog was still open after the act.
    bool journey(int command, const std::function<void(AddFilesDialog*)>& act) {
        // The handler is set up before the command is triggered, since the dialog runs within
        // trigger() until it closes. The flag is filled in by then, and stays false when no dialog
        // came.
        bool open = false;
        whenModalOpens<AddFilesDialog>([&](AddFilesDialog* dialog) {
            dialog->activateWindow();
            // Widgets get keyboard focus only in the active window, so the dialog is made active
            // before the act sends keys or asks hasFocus().
            QApplication::setActiveWindow(dialog);
            act(dialog);
            // Lets queued events, a pending close among them, take effect before the dialog's
            // visibility is read.
            QApplication::processEvents();
            open = dialog->isVisible();
            // A dialog still open would keep trigger() from returning.
            if (open) dialog->reject();
        });
        QAction* item = commandAction(&rig_.frame(), command);
        EXPECT_NE(item, nullptr);
        if (item) item->trigger();
        return open;
    }

    ProgramRig rig_;
    std::string music_;
};

TEST_F(AddFilesJourneysTest, KeyAndMouseJourneys) {
    struct Journey {
        const char* name;
        std::function<void(AddFilesDialog*, const std::string& music)> act;
        // An empty string stands for the scratch root itself.
        const char* folder;  // where the dialog is at the end of the act, below the scratch root
        bool staysOpen;
        std::vector<std::string> added;
    };
    const Journey journeys[] = {
        {"a typed folder and Enter opens it, not OK",
         [](AddFilesDialog* d, const std::string& music) { typePath(d, music + "/sub"); },
         "music/sub",
         true,
         {}},
        {"a typed relative path goes from the current folder",
         [](AddFilesDialog* d, const std::string&) { typePath(d, "sub/../sub"); },
         "music/sub",
         true,
         {}},
        {"a typed song path selects it, and Enter in the list adds it",
         [](AddFilesDialog* d, const std::string& music) {
             // A song's path opens no other folder: it selects the song and moves the focus to the
             // list, where the next Enter means OK.
             typePath(d, music + "/b.mid");
             ASSERT_EQ(d->currentFolder(), music);
             ASSERT_TRUE(songs(d)->hasFocus());
             QTest::keyClick(songs(d), Qt::Key_Return);
         },
         "music",
         false,
         {"music/b.mid"}},
        {"Enter on a folder opens it, not OK",
         [](AddFilesDialog* d, const std::string&) {
             arrowTo(d, QStringLiteral("sub"));
             QTest::keyClick(folders(d), Qt::Key_Return);
         },
         "music/sub",
         true,
         {}},
        {"a folder opened from the bottom of a long list shows from its top",
         [](AddFilesDialog* d, const std::string& music) {
             typePath(d, fs::path(music).parent_path().string() + "/deep");
             arrowTo(d, QStringLiteral("f39"));
             // Without a list scrolled down beforehand, the check for a scroll position of 0 after
             // Enter would prove nothing.
             ASSERT_GT(folders(d)->verticalScrollBar()->value(), 0);
             QTest::keyClick(folders(d), Qt::Key_Return);
             EXPECT_EQ(folders(d)->verticalScrollBar()->value(), 0);
             EXPECT_EQ(folders(d)->currentItem()->text(), QStringLiteral(".."));
         },
         "deep/f39",
         true,
         {}},
        {"Enter on .. goes up",
         [](AddFilesDialog* d, const std::string&) {
             arrowTo(d, QStringLiteral(".."));
             QTest::keyClick(folders(d), Qt::Key_Return);
         },
         "",
         true,
         {}},
        {"a double click on a folder opens it",
         [](AddFilesDialog* d, const std::string&) {
             QListWidget* list = folders(d);
             const auto found = list->findItems(QStringLiteral("sub"), Qt::MatchExactly);
             ASSERT_EQ(found.size(), 1);
             // visualItemRect() is in viewport coordinates, so the clicks go to the viewport and
             // not to the list widget.
             const QPoint at = list->visualItemRect(found[0]).center();
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
         },
         "music/sub",
         true,
         {}},
        {"Backspace in the folder list goes up",
         [](AddFilesDialog* d, const std::string&) {
             folders(d)->setFocus();
             QTest::keyClick(folders(d), Qt::Key_Backspace);
         },
         "",
         true,
         {}},
        {"Backspace in the song list goes up",
         [](AddFilesDialog* d, const std::string&) {
             songs(d)->setFocus();
             QTest::keyClick(songs(d), Qt::Key_Backspace);
         },
         "",
         true,
         {}},
        {"Backspace in the path field edits the text",
         [](AddFilesDialog* d, const std::string& music) {
             pathField(d)->setFocus();
             // Puts the cursor at the end with nothing selected, so Backspace takes just the last
             // letter and not a whole selected path.
             pathField(d)->end(false);
             QTest::keyClick(pathField(d), Qt::Key_Backspace);
             EXPECT_EQ(pathField(d)->text().toStdString(), music.substr(0, music.size() - 1));
         },
         "music",
         true,
         {}},
        {"Ctrl+A and Enter in the song list add every song",
         [](AddFilesDialog* d, const std::string&) {
             songs(d)->setFocus();
             QTest::keyClick(songs(d), Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(songs(d), Qt::Key_Return);
         },
         "music",
         false,
         {"music/a.mid", "music/b.mid"}},
        {"Ctrl+A from the folder list selects every song too",
         [](AddFilesDialog* d, const std::string&) {
             folders(d)->setFocus();
             QTest::keyClick(folders(d), Qt::Key_A, Qt::ControlModifier);
             // Rows 0 and 1 are a.mid and b.mid, the visible songs; the key was pressed in the
             // folder list but selects in the song list.
             EXPECT_EQ(songs(d)->selection().selectedRows(), (std::vector<int>{0, 1}));
         },
         "music",
         true,
         {}},
        {"Enter in the song list is OK with the row clicked",
         [](AddFilesDialog* d, const std::string&) {
             ListWindow* list = songs(d);
             // Half a row height down is the middle of the first row, a.mid.
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, list->rowHeight() / 2));
             QTest::keyClick(list, Qt::Key_Return);
         },
         "music",
         false,
         {"music/a.mid"}},
        {"hidden entries are left out",
         [](AddFilesDialog* d, const std::string&) {
             EXPECT_EQ(folderEntries(d), (QStringList{"..", "sub"}));
             EXPECT_EQ(songs(d)->rowCount(), 2);
         },
         "music",
         true,
         {}},
        {"Ctrl+H shows hidden folders and songs",
         [](AddFilesDialog* d, const std::string&) {
             folders(d)->setFocus();
             QTest::keyClick(folders(d), Qt::Key_H, Qt::ControlModifier);
             EXPECT_TRUE(d->findChild<QCheckBox*>(QStringLiteral("showHidden"))->isChecked());
             EXPECT_EQ(folderEntries(d), (QStringList{"..", ".hidden", "sub"}));
             // a.mid, b.mid and now .e.mid; d.mid is inside .hidden and not in this folder.
             EXPECT_EQ(songs(d)->rowCount(), 3);
             arrowTo(d, QStringLiteral(".hidden"));
             QTest::keyClick(folders(d), Qt::Key_Return);
         },
         "music/.hidden",
         true,
         {}},
        {"the check box shows them by a click, and a second click hides them again",
         [](AddFilesDialog* d, const std::string&) {
             auto* box = d->findChild<QCheckBox*>(QStringLiteral("showHidden"));
             // Clicks near the left edge, on the box itself, as the middle of a wide widget can
             // lie beyond the label, where a click does nothing.
             QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
             EXPECT_EQ(folderEntries(d), (QStringList{"..", ".hidden", "sub"}));
             QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
             EXPECT_EQ(folderEntries(d), (QStringList{"..", "sub"}));
         },
         "music",
         true,
         {}},
        {"the sub-folder search leaves hidden folders out",
         [](AddFilesDialog* d, const std::string&) {
             press(d, "ctl1014");
             EXPECT_EQ(songs(d)->rowCount(), 3);  // a, b and sub/c
         },
         "music",
         true,
         {}},
        {"OK with nothing chosen adds nothing",
         [](AddFilesDialog* d, const std::string&) { press(d, "ctl1"); },
         "music",
         false,
         {}},
    };
    for (const Journey& j : journeys) {
        SCOPED_TRACE(j.name);
        // The rows share one program, so the songs an earlier row added are cleared. The modified
        // mark is reset after the deletion, so that at the end it tells of this row alone.
        library().files().deleteAllItems();
        library().setModified(false);
        // An earlier row may have left another folder remembered; the check at the start of the
        // act confirms that the dialog opens in music.
        rig_.app->settingsGroups().folders.edit([&](FolderSettings& f) { f.midiFileDir = music_; });
        std::string folder;
        const bool open = journey(kCmdAddFiles, [&](AddFilesDialog* d) {
            ASSERT_EQ(d->currentFolder(), music_);
            j.act(d, music_);
            folder = d->currentFolder();
        });
        const std::string root = fs::path(music_).parent_path().string();
        // An empty folder means the root without a trailing slash; otherwise the two are joined,
        // as in root/music/sub.
        EXPECT_EQ(folder, *j.folder ? root + "/" + j.folder : root);
        EXPECT_EQ(open, j.staysOpen);
        EXPECT_EQ(added(), j.added);
        EXPECT_EQ(library().modified(), !j.added.empty());  // OK without a new song changes nothing
    }
}

// A song whose track name is its title.
std::string titledSong(const std::string& title) {
    test::TrackBuilder track;
    // A track name meta event: FF 03, a length, the text. The length is a variable-length number
    // of which this writes one byte, so the title has to stay under 128 bytes.
    test::Bytes name = {0xFF, 0x03, uint8_t(title.size())};
    for (char c : title) name.push_back(uint8_t(c));
    // The raw event needs its delta time of 0 written out first; the one note after it makes the
    // track more than a title.
    track.raw({0x00}).raw(name).event(0, {0x90, 60, 100}).event(480, {0x80, 60, 0}).end();
    const test::Bytes bytes = test::smfFile(0, 480, {track});
    // The file holds zero bytes, so the string is built from a range and not from a C string.
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(AddFilesJourneysTest, AFolderOfManySongsIsAddedWholeInNameOrderWithItsTitles) {
    // Enough songs to be probed ahead on several threads; among them ".mid" files that are no
    // songs (never listed) and a text file.
    const std::string many = rig_.at("many");
    std::vector<std::pair<std::string, std::string>> expected;  // path below the root, title
    // Three-digit numbers throughout, s100 to s399, so the order of creation is also the order by
    // name.
    for (int i = 100; i < 400; ++i) {
        const std::string name = test::numberedName("s", i, ".mid");
        // One file in ten, s103, s113 and so on, is no song: 30 of the 300, which leaves 270
        // expected.
        if (i % 10 == 3) {
            writeFile(many + "/" + name, "not a song");
            continue;
        }
        writeFile(many + "/" + name, titledSong(test::numberedName("Song ", i)));
        expected.emplace_back("many/" + name, test::numberedName("Song ", i));
    }
    writeFile(many + "/readme.txt", "text");
    const bool open = journey(kCmdAddFolder, [&](AddFilesDialog* d) {
        // No song is selected here: opened by the add-folder command, the dialog adds all the
        // songs of the folder when OK is pressed.
        typePath(d, many);
        press(d, "ctl1086");  // "LZHファイルの中も表示", kept for the next run
        press(d, "ctl1");
    });
    EXPECT_FALSE(open);
    // The folder and the check box are in the settings file at once.
    const std::string stored = readAll(rig_.env.settingsPath);
    EXPECT_NE(stored.find("MidiFileDir=" + many), std::string::npos) << stored;
    EXPECT_NE(stored.find("AddFile_ExtractLzhFile=1"), std::string::npos) << stored;
    std::vector<std::pair<std::string, std::string>> listed;
    for (int i = 0; i < library().files().count(); ++i) {
        const SongItem* item = library().files().getItem(i);
        listed.emplace_back(item->path().substr(rig_.at("").size()), item->title());
    }
    // One comparison covers order, titles and count: a listed non-song, the text file or a song
    // out of place would make it fail.
    EXPECT_EQ(listed, expected);
}

TEST_F(AddFilesJourneysTest, AMissingTypedPathIsReportedAndTheFolderStays) {
    const std::string gone = music_ + "/nothing-here";
    journey(kCmdAddFiles, [&](AddFilesDialog* d) {
        typePath(d, gone);
        EXPECT_EQ(d->currentFolder(), music_);
        EXPECT_EQ(pathField(d)->text().toStdString(), gone);  // kept to be corrected
    });
    // One box, a warning that names the path typed. The ASSERT keeps shown[0] from being read from
    // an empty list.
    ASSERT_EQ(rig_.boxes.shown.size(), 1u);
    EXPECT_NE(rig_.boxes.shown[0].text.find(gone), std::string::npos);
    EXPECT_EQ(rig_.boxes.shown[0].icon, MessageIcon::Warning);
}

TEST_F(AddFilesJourneysTest, StartsInTheRememberedFolderElseMusicElseHome) {
    const std::string home = rig_.at("home");
    fs::create_directories(home);
    // The program has been running since SetUp(), so this works because the dialog looks up HOME
    // each time it opens. Both variables are restored at the end of the test.
    ScopedEnv homeVariable("HOME", home);
    ScopedEnv config("XDG_CONFIG_HOME", home + "/.config");  // no user-dirs file: Music is ~/Music
    struct Case {
        const char* name;
        std::string remembered;
        bool musicExists;
        std::string start;
    };
    // The first folder that exists wins: the remembered one even with a Music folder there, then
    // Music, then home, which exists throughout.
    const Case cases[] = {
        {"the remembered folder", music_ + "/sub", true, music_ + "/sub"},
        {"a remembered folder that is gone", music_ + "/gone", true, home + "/Music"},
        {"nothing remembered", "", true, home + "/Music"},
        {"no Music folder", "", false, home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove_all(home + "/Music", ignored);
        if (c.musicExists) fs::create_directories(home + "/Music");
        rig_.app->settingsGroups().folders.edit([&](FolderSettings& f) { f.midiFileDir = c.remembered; });
        std::string start;
        QStringList places;
        journey(kCmdAddFolder, [&](AddFilesDialog* d) {
            start = d->currentFolder();
            auto* combo = d->findChild<QComboBox*>(QStringLiteral("ctl1137"));
            for (int i = 0; i < combo->count(); ++i) places << combo->itemData(i).toString();
        });
        EXPECT_EQ(start, c.start);
        // The drive combo: home, Music when there is one, ..., "/" last.
        ASSERT_GE(places.size(), 2);
        EXPECT_EQ(places.front().toStdString(), home);
        // Checked both ways: Music has to be in the list when it exists and out of it when it does
        // not.
        EXPECT_EQ(places.contains(QString::fromStdString(home + "/Music")), c.musicExists);
        EXPECT_EQ(places.back(), QStringLiteral("/"));
    }
}

TEST_F(AddFilesJourneysTest, TheDriveComboReadsItsPlacesAgainWhenItOpens) {
    const std::string home = rig_.at("home2");
    fs::create_directories(home);
    ScopedEnv homeVariable("HOME", home);
    ScopedEnv config("XDG_CONFIG_HOME", home + "/.config");
    QStringList before;
    QStringList after;
    journey(kCmdAddFiles, [&](AddFilesDialog* d) {
        auto* combo = d->findChild<QComboBox*>(QStringLiteral("ctl1137"));
        for (int i = 0; i < combo->count(); ++i) before << combo->itemData(i).toString();
        fs::create_directories(home + "/Music");  // a place that came while the dialog is open
        // Opening the popup is what makes the combo read its places again; the first list was
        // taken before that, so the folder made in between can show only in the second.
        combo->showPopup();
        for (int i = 0; i < combo->count(); ++i) after << combo->itemData(i).toString();
        combo->hidePopup();
    });
    const QString music = QString::fromStdString(home + "/Music");
    EXPECT_FALSE(before.contains(music));
    EXPECT_TRUE(after.contains(music)) << after.join(u'|').toStdString();
}

}  // namespace
}  // namespace vorla
