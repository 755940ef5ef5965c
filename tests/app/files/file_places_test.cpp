/*
 * Checks the functions behind picking a folder for adding files: which places are offered, where
 * browsing starts, how typed text becomes a path and what a folder holds. Mount tables are passed
 * in as plain strings, so the places do not depend on what the machine running the test has
 * mounted. Folders and entries that must really exist are made in a scratch folder, because the
 * start folder and the folder reading are judged against the disk.
 */
#include "app/files/file_places.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;

TEST(FilePlaces, MountPointsDecodeTheirEscapes) {
    const std::string mounts =
        "/dev/sda1 / ext4 rw 0 0\n"
        "/dev/sdb1 /media/ann/MY\\040SONGS vfat rw 0 0\n"
        "proc /proc proc rw 0 0\n"
        "broken-line-without-fields\n"
        "/dev/sdc1 /run/media/ann/USB\\134X vfat rw 0 0";  // the last line has no line feed
    // Mount tables write a space as octal 040 (32) and a backslash as octal 134 (92), so both must
    // come back as single characters. The line without fields adds nothing, and /proc stays in
    // because no file system type is filtered out here.
    EXPECT_EQ(mountPoints(mounts),
              (std::vector<std::string>{"/", "/media/ann/MY SONGS", "/proc", "/run/media/ann/USB\\X"}));
    EXPECT_TRUE(mountPoints("").empty());
}

TEST(FilePlaces, HomeMusicRemovableMediaThenTheRoot) {
    test::ScratchFolder scratch;
    const std::string home = scratch.path() + "/home";
    fs::create_directories(home + "/Music");
    const std::string mounts =
        "/dev/sda1 / ext4 rw 0 0\n"
        "/dev/sdb1 /media/ann/CARD vfat rw 0 0\n"
        "/dev/sdc1 /run/media/ann/STICK vfat rw 0 0\n"
        "tmpfs /media tmpfs rw 0 0\n"               // /media itself is no medium
        "/dev/sdd1 /mnt/backup ext4 rw 0 0\n"       // not where the desktop mounts media
        "/dev/sdb1 /media/ann/CARD vfat rw 0 0\n";  // mounted twice: listed once
    // Six mount lines give only two media, in table order. The root comes last although its line
    // is first. The media folders are not created by the test, so the list has to follow the table
    // text.
    const std::vector<FilePlace> places = filePlaces(home, home + "/Music", mounts);
    std::vector<std::string> paths;
    for (const FilePlace& place : places) paths.push_back(place.path);
    EXPECT_EQ(paths, (std::vector<std::string>{home, home + "/Music", "/media/ann/CARD", "/run/media/ann/STICK", "/"}));
    EXPECT_EQ(places[2].label, "CARD (/media/ann/CARD)");
    // Without a Music folder it is left out.
    EXPECT_EQ(filePlaces(home, home + "/Nothing", "").size(), 2u);
}

TEST(FilePlaces, StartFolderAndTypedPaths) {
    test::ScratchFolder scratch;
    const std::string home = scratch.path();
    fs::create_directories(home + "/Music");
    fs::create_directories(home + "/songs");
    // The remembered folder wins only while it exists. After that comes the music folder, and home
    // is used when that is missing too.
    EXPECT_EQ(addFilesStartFolder(home + "/songs", home, home + "/Music"), home + "/songs");
    EXPECT_EQ(addFilesStartFolder(home + "/gone", home, home + "/Music"), home + "/Music");
    EXPECT_EQ(addFilesStartFolder("", home, home + "/Music"), home + "/Music");
    EXPECT_EQ(addFilesStartFolder("", home, home + "/NoMusic"), home);

    struct Case {
        const char* typed;
        const char* path;
    };
    const Case cases[] = {
        {"/music/a", "/music/a"},
        {"/music/a/", "/music/a"},
        {"  sub  ", "/cur/sub"},
        {"../x", "/x"},
        {"~", "/home/ann"},
        {"~/Music", "/home/ann/Music"},
        {"", "/cur"},
        {"/", "/"},
        {"~ann", "/cur/~ann"},  // only "~" and "~/" name the home folder
    };
    // Relative text is joined to /cur and then normalised, so "../x" becomes "/cur/../x" and then
    // "/x". A trailing slash is dropped except for the root itself.
    for (const Case& c : cases) EXPECT_EQ(typedPath(c.typed, "/cur", "/home/ann"), c.path) << c.typed;
}

TEST(FilePlaces, AFolderReadsWithWhatEachEntryIs) {
    test::ScratchFolder scratch;
    const std::string root = scratch.path() + "/list";
    fs::create_directories(root + "/folder");
    std::ofstream(root + "/song.mid") << "x";
    std::ofstream(root + "/.hidden.mid") << "x";
    fs::create_directory_symlink(root + "/folder", root + "/to-folder");
    fs::create_symlink(root + "/song.mid", root + "/to-song");
    fs::create_symlink(root + "/gone", root + "/dangling");
    // A pipe is neither file nor folder. Opening one for reading can block until a writer comes,
    // so its kind has to be found without opening it.
    ASSERT_EQ(mkfifo((root + "/pipe").c_str(), 0600), 0);
    using Kind = FolderEntry::Kind;
    struct Expected {
        std::string name;
        Kind kind;
        bool linked;
        bool operator<(const Expected& other) const { return name < other.name; }
        bool operator==(const Expected&) const = default;
    };
    std::vector<Expected> read;
    for (const FolderEntry& entry : readFolder(root)) read.push_back({entry.name, entry.kind, entry.linked});
    // Sorted here, so the test does not rely on the order in which the folder is read.
    std::sort(read.begin(), read.end());
    // The kind is that of a link's target, while the link itself shows only in the flag. A
    // dangling link has no target and therefore reads as Other.
    const std::vector<Expected> expected = {
        {".hidden.mid", Kind::File, false}, {"dangling", Kind::Other, true}, {"folder", Kind::Folder, false},
        {"pipe", Kind::Other, false},       {"song.mid", Kind::File, false}, {"to-folder", Kind::Folder, true},
        {"to-song", Kind::File, true},
    };
    EXPECT_EQ(read, expected);
    EXPECT_TRUE(readFolder(root + "/missing").empty());
    EXPECT_TRUE(readFolder(root + "/song.mid").empty());  // a file is no folder
}

}  // namespace
}  // namespace vorla
