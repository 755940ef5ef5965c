// The first start of a user, the list file loaded at start and what the text viewer reads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/library/list_file.h"
#include "app/settings/memory_settings_store.h"
#include "app/settings/program_settings.h"
#include "app/shell/first_start.h"
#include "app/shell/viewer_text.h"
#include "shared/cp932.h"
#include "tests/app/library/support/library_fakes.h"

namespace vorla::test {
namespace {

// Checks the first start, the list file reopened at start and the viewer's decoding, using files
// in a scratch folder and settings held in memory. A fixture hands the same settings store to its
// document and to the function under test, so a test reads back from it what a call stored. The
// settings and the document host are declared ahead of the document because members are built in
// declaration order and its initializer uses both. File permissions matter here, and root ignores
// them, so two tests choose their case or skip their checks by the effective user.
struct StartFixture : LibraryFixture {
    MemorySettingsStore settings;
    DocumentHost docHost;
    CVorlaDoc doc{library, settings, docHost};
    ScratchFolder folder;
};

TEST(FirstStartTest, SavesDefaultListAndStoresIt) {
    StartFixture f;
    EXPECT_TRUE(isFirstStart(f.settings));
    int quickSetups = 0;
    const std::string data = f.folder.at("share/Vorla95");
    ASSERT_TRUE(runFirstStart(f.doc, f.settings, data, [&] { ++quickSetups; }));
    EXPECT_EQ(quickSetups, 1);
    const std::string list = data + "/Default.mls";
    EXPECT_TRUE(isListFileStart(readWholeFile(list)));
    // The stored name is the full path of the list, the stored folder the same path without the
    // file name.
    EXPECT_EQ(readTextSetting(f.settings, kSettingFilename), list);
    EXPECT_EQ(readTextSetting(f.settings, kSettingListFileDir), data);
    EXPECT_FALSE(isFirstStart(f.settings));
}

TEST(FirstStartTest, DataFolderThatCannotBeWrittenLeavesFilenameUnset) {
    StartFixture f;
    // A read-only folder for a user; for root, who writes anywhere, a folder below a plain file.
    const std::string blocker = f.folder.write("blocker", "");
    const std::string readOnly = f.folder.at("Vorla95");
    std::filesystem::create_directories(readOnly);
    ASSERT_EQ(chmod(readOnly.c_str(), 0500), 0);
    const std::string data = geteuid() == 0 ? blocker + "/Vorla95" : readOnly;
    EXPECT_FALSE(runFirstStart(f.doc, f.settings, data, {}));
    chmod(readOnly.c_str(), 0700);
    // Asking whether the key exists tells a setting never written from one written as empty text.
    EXPECT_FALSE(f.settings.contains("Selected Files", "Filename"));
    EXPECT_FALSE(f.settings.contains("File List", "ListFileDir"));
}

TEST(StoredListTest, OpensOrRefusesOnceLeavingTheSettings) {
    // This fixture owns the files on disk and outlives the loop, where a new document is made per
    // case.
    StartFixture saved;
    saved.addPaths({"/m/a.mid", "/m/b.mid"});
    const std::string good = saved.folder.at("good.mls");
    ASSERT_TRUE(saved.doc.saveDocument(good));
    // The file begins like a list, so its permissions are what should make the opening fail.
    const std::string unreadable = saved.folder.write("locked.mls", "VORLA_FILE_LIST\n");
    chmod(unreadable.c_str(), 0);
    const std::string folderList = saved.folder.at("folder.mls");
    std::filesystem::create_directories(folderList);

    // The count in filesBefore is only passed to the call; the document starts empty, which is why
    // that case still expects 0 files.
    struct Case {
        const char* name;
        std::string stored;
        int64_t autoLoad;
        int filesBefore;
        StoredListResult expected;
        int files;
        size_t messages;
    };
    const Case cases[] = {
        {"a list file", good, 1, 0, StoredListResult::Opened, 2, 0},
        {"AutoLoad off", good, 0, 0, StoredListResult::NotTried, 0, 0},
        {"the command line filled the list", good, 1, 1, StoredListResult::NotTried, 0, 0},
        {"nothing stored", "", 1, 0, StoredListResult::NotTried, 0, 0},
        {"a folder", folderList, 1, 0, StoredListResult::Failed, 0, 1},
        {"missing", saved.folder.at("gone.mls"), 1, 0, StoredListResult::Failed, 0, 1},
        {"unreadable", unreadable, 1, 0, StoredListResult::Failed, 0, geteuid() == 0 ? 0u : 1u},
    };
    for (const Case& c : cases) {
        StartFixture f;
        writeNumberSetting(f.settings, kSettingAutoLoad, c.autoLoad);
        if (!c.stored.empty()) writeTextSetting(f.settings, kSettingFilename, c.stored);
        // An extra entry beside the file name would show up in the comparison if the call rewrote
        // or cleared it.
        f.settings.writeText("Selected Files", "FILE0000", "1,0");
        const auto before = f.settings.values();
        int told = 0;
        const StoredListResult result = openStoredList(f.doc, c.filesBefore, f.settings, [&] { ++told; });
        if (c.name == std::string("unreadable") && geteuid() == 0) continue;
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(f.files().count(), c.files) << c.name;
        // A failure may be told by a message box or by the callback; the sum of 1 means it was
        // told once, not by both.
        EXPECT_EQ(f.host.messages.size() + static_cast<size_t>(told), c.messages) << c.name;
        EXPECT_EQ(f.settings.values(), before) << c.name;
        if (result == StoredListResult::Opened) {
            EXPECT_EQ(f.playPaths(), (std::vector<std::string>{"/m/b.mid", "/m/a.mid"})) << c.name;
            EXPECT_EQ(f.doc.pathName(), good) << c.name;
        } else {
            EXPECT_EQ(f.doc.pathName(), "") << c.name;
        }
    }
    chmod(unreadable.c_str(), 0600);
}

TEST(ViewerTextTest, EncodingsAndTheLimit) {
    const std::string hello = "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd";  // こんにちは in CP932
    EXPECT_EQ(viewerTextOf(hello), "こんにちは");
    EXPECT_EQ(viewerTextOf("こんにちは"), "こんにちは");
    EXPECT_EQ(viewerTextOf("\xEF\xBB\xBFplain"), "plain");

    // Cut at 61439 bytes, never inside a character.
    const std::string asciiLong(kViewerTextLimit + 100, 'a');
    EXPECT_EQ(viewerTextOf(asciiLong).size(), kViewerTextLimit);
    // The lead byte is at offset 61438 and its trail byte at 61439, just past the cut, so the
    // whole character goes and 61438 bytes remain.
    const std::string sjisLong = std::string(kViewerTextLimit - 1, 'a') + "\x82\xa0" + "tail";
    EXPECT_EQ(viewerTextOf(sjisLong), std::string(kViewerTextLimit - 1, 'a'));
    // Three bytes start at offset 61437; two would fit and the third would not, so 61437 bytes
    // remain.
    const std::string utf8Long = std::string(kViewerTextLimit - 2, 'a') + "あ" + "tail";
    EXPECT_EQ(viewerTextOf(utf8Long), std::string(kViewerTextLimit - 2, 'a'));

    ScratchFolder folder;
    EXPECT_EQ(readViewerFile(folder.write("song.txt", hello)), "こんにちは");
    EXPECT_EQ(readViewerFile(folder.write("long.doc", sjisLong))->size(), kViewerTextLimit - 1);
    // An empty file is a successful read of empty text, unlike the missing file and the folder
    // below, which give no value.
    EXPECT_EQ(readViewerFile(folder.write("empty.txt", "")), "");
    EXPECT_FALSE(readViewerFile(folder.at("missing.txt")).has_value());
    EXPECT_FALSE(readViewerFile(folder.path()).has_value());
}

}  // namespace
}  // namespace vorla::test
