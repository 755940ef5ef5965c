// The settings file: its place, atomic replacement, two processes, damaged files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/settings/ini_settings_store.h"
#include "tests/app/settings/support/settings_fixture.h"
#include "tests/app/settings/support/settings_temp_folder.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;

// Exercises IniSettingsStore on real files, checking the values it reads back as well as the
// bytes, links, modes and folder entries left on disk. A typical test takes a path in a
// SettingsTempFolder, prepares the file with writeFile or a first store, lets a store write, and
// then looks again through readFile, a new store or the child program. A store saves at flush() or
// on destruction, so checks on the file must come after one of these; that is why several stores
// sit in a block of their own.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

void writeFile(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

// The single quotes keep a path with blanks, such as the program's own settings file name, one
// argument for the shell; the path must not contain a single quote itself. The result is the
// child's exit code (0 when all went well), or -1 when the shell did not exit normally.
int runChild(const std::string& verb, const std::string& path) {
    std::string command = std::string("'") + VORLA_SETTINGS_CHILD + "' " + verb + " '" + path + "'";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(IniSettingsStoreTest, FileLivesInTheConfigFolderUnderTheCompany) {
    struct Case {
        const char* xdg;  // nullptr = unset
        const char* expected;
    };
    // An absolute folder is used with or without its trailing slash. Unset, empty and relative
    // values all fall back to .config below HOME.
    const Case cases[] = {
        {"/tmp/cfg", "/tmp/cfg/PeltoSounds/Vorla - Vorla95 MIDI Player.ini"},
        {"/tmp/cfg/", "/tmp/cfg/PeltoSounds/Vorla - Vorla95 MIDI Player.ini"},
        {nullptr, "/home/tester/.config/PeltoSounds/Vorla - Vorla95 MIDI Player.ini"},
        {"", "/home/tester/.config/PeltoSounds/Vorla - Vorla95 MIDI Player.ini"},
        {"relative/cfg", "/home/tester/.config/PeltoSounds/Vorla - Vorla95 MIDI Player.ini"},
    };
    setenv("HOME", "/home/tester", 1);
    for (const Case& c : cases) {
        // setenv cannot take a null value, and an empty variable is not the same as an unset one,
        // so the two are separate cases.
        if (c.xdg)
            setenv("XDG_CONFIG_HOME", c.xdg, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(IniSettingsStore::programSettingsPath(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST(IniSettingsStoreTest, ValuesWrittenByOneProcessAreReadByAnother) {
    test::SettingsTempFolder folder;
    // A folder that does not exist yet is created on the first write.
    const std::string path = folder.file("PeltoSounds/Vorla - Vorla95 MIDI Player.ini");
    // The child has exited before a store is opened here, so the values can arrive through the
    // file alone.
    ASSERT_EQ(runChild("write", path), 0);
    {
        IniSettingsStore store(path);
        // The fallbacks 12345 and "<missing>" occur nowhere in the fixture, so a lost value cannot
        // pass for a stored one. This matters most for the empty text, which an empty fallback
        // would hide.
        for (const auto& v : test::trickyValues()) {
            SCOPED_TRACE("[" + v.section + "] " + v.key);
            if (v.isNumber)
                EXPECT_EQ(store.readNumber(v.section, v.key, 12345), v.number);
            else
                EXPECT_EQ(store.readText(v.section, v.key, "<missing>"), v.text);
        }
    }
    // And the other way round, after this process rewrote the file from scratch.
    fs::remove(path);
    {
        // Opened after the removal, so the child's values are gone and the check below judges what
        // this process wrote.
        IniSettingsStore store(path);
        for (const auto& v : test::trickyValues()) {
            if (v.isNumber)
                store.writeNumber(v.section, v.key, v.number);
            else
                store.writeText(v.section, v.key, v.text);
        }
        // The child reads the file next, so the save must have succeeded by then.
        ASSERT_TRUE(store.flush());
    }
    EXPECT_EQ(runChild("check", path), 0);
}

TEST(IniSettingsStoreTest, KeepsAsciiReadableAndNumbersAsNumbers) {
    test::SettingsTempFolder folder;
    const std::string path = folder.file("settings.ini");
    {
        IniSettingsStore store(path);
        store.writeNumber("MidiMode", "TimerPeriod", 5);
        store.writeText("MidiMode", "Modes", "Default,GS");
        store.writeNumber("MidiMode/GS/Port1", "DeviceID", 65535);
    }  // written on destruction
    const std::string text = readFile(path);
    // The first name of a section path becomes the INI group and the rest moves into the key,
    // joined by backslashes: "MidiMode/GS/Port1" with "DeviceID" is stored under [MidiMode] as
    // GS\Port1\DeviceID.
    EXPECT_NE(text.find("[MidiMode]"), std::string::npos) << text;
    // The line end belongs to the search: it rules out quotes or further digits after the number,
    // so 55 would not pass for 5.
    EXPECT_NE(text.find("TimerPeriod=5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("GS\\Port1\\DeviceID=65535\n"), std::string::npos) << text;
    // Searched without its key and line end, which leaves open whether the writer puts quotes
    // around a text with a comma.
    EXPECT_NE(text.find("Default,GS"), std::string::npos) << text;
}

TEST(IniSettingsStoreTest, WritingReplacesTheFileInOneStep) {
    test::SettingsTempFolder folder;
    const std::string path = folder.file("settings.ini");
    IniSettingsStore store(path);
    store.writeNumber("Settings", "Timer", 55);
    ASSERT_TRUE(store.flush());
    // A second name for the old file: writing in place would change what it shows.
    const std::string oldName = folder.file("old.ini");
    fs::create_hard_link(path, oldName);
    const std::string before = readFile(oldName);

    store.writeNumber("Settings", "Timer", 30);
    ASSERT_TRUE(store.flush());
    // Both names shared one file until the second flush. A replacement gives the path a new file,
    // while old.ini still names the one with Timer=55.
    EXPECT_EQ(readFile(oldName), before);
    EXPECT_NE(readFile(path), before);
    EXPECT_EQ(IniSettingsStore(path).readNumber("Settings", "Timer", 0), 30);
    // The two expected files are settings.ini and old.ini; each regular file adds one to the sum.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 2) << "a temporary file was left behind";
}

TEST(IniSettingsStoreTest, ALinkStaysALinkAndPermissionsAreKept) {
    test::SettingsTempFolder folder;
    fs::create_directory(folder.file("dotfiles"));
    const std::string real = folder.file("dotfiles/settings.ini");
    const std::string link = folder.file("settings.ini");
    writeFile(real, "[Settings]\nTimer=40\n");
    // Set explicitly so that the umask has no say. 0640 also differs from the 0600 of a new file,
    // so kept permissions can be told from fresh ones.
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    // The target is relative and resolves against the folder of the link, not the working folder
    // of the test.
    fs::create_symlink("dotfiles/settings.ini", link);
    {
        IniSettingsStore store(link);
        EXPECT_EQ(store.readNumber("Settings", "Timer", 55), 40);
        store.writeNumber("Settings", "Timer", 30);
        ASSERT_TRUE(store.flush());
    }
    // Renaming a new file over the link itself would turn it into a plain file and leave the real
    // one at 40, so the store has to write to the link's target.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(IniSettingsStore(real).readNumber("Settings", "Timer", 55), 30);
    struct stat st {};
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Neither the folder nor the file exists yet; the store creates both when it is destroyed.
    const std::string fresh = folder.file("new/settings.ini");
    {
        IniSettingsStore store(fresh);
        store.writeNumber("Settings", "Timer", 30);
    }
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "a new settings file is the user's alone";
}

TEST(IniSettingsStoreTest, AFailedWriteLeavesTheOldFileAndReportsIt) {
    test::SettingsTempFolder folder;
    struct Case {
        const char* name;
        std::string path;
    };
    // A file where the folder should be; a folder where the file should be; a file that exists
    // but cannot be read (a socket: no permission check, which root would pass, keeps it closed).
    writeFile(folder.file("plainfile"), "x");
    fs::create_directory(folder.file("folder.ini"));
    const std::string socketPath = folder.file("socket.ini");
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The strict comparison leaves room for the terminating zero, which the copy below includes.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Binding creates the socket's entry in the folder; without it the third case would be a plain
    // missing file.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const Case cases[] = {
        {"folder is a file", folder.file("plainfile/settings.ini")},
        {"file is a folder", folder.file("folder.ini")},
        {"file cannot be read", socketPath},
    };
    for (const Case& c : cases) {
        IniSettingsStore store(c.path);
        store.writeNumber("Settings", "Timer", 30);
        EXPECT_FALSE(store.flush()) << c.name;
        // A failed save must not drop the change. Each store is destroyed at the end of its round,
        // so the checks after the loop also cover a write tried on destruction.
        EXPECT_EQ(store.readNumber("Settings", "Timer", 0), 30) << "the values stay in memory";
    }
    // Closing the socket does not remove its entry, so the test below can still find it.
    close(sock);
    EXPECT_EQ(readFile(folder.file("plainfile")), "x");
    EXPECT_TRUE(fs::is_directory(folder.file("folder.ini")));
    EXPECT_TRUE(fs::is_socket(socketPath)) << "an unreadable file is never replaced";
    int entries = 0;
    // Entries of every type count here, since the three expected ones are a file, a folder and a
    // socket.
    for (auto it = fs::directory_iterator(folder.path()); it != fs::directory_iterator(); ++it) ++entries;
    EXPECT_EQ(entries, 3) << "a temporary file was left behind";
}

TEST(IniSettingsStoreTest, DamagedFilesGiveDefaultsForWhatCannotBeRead) {
    test::SettingsTempFolder folder;
    const std::string path = folder.file("settings.ini");
    const std::string good =
        "[MidiMode]\n"
        "TimerPeriod=7\n"
        "Modes=\"Default,GS\"\n"
        "GS\\NumberOfPorts=2\n"
        "GS\\SearchString2=\"#GS,GS,88\"\n";
    struct Case {
        const char* name;
        std::string contents;
        int64_t timer;       // expected TimerPeriod (3 = the default)
        int64_t ports;       // expected GS NumberOfPorts (1 = the default)
        // nullptr means that the text is not checked: for a value cut inside its quotes, the test
        // leaves open what is read.
        const char* search;  // expected GS SearchString2
    };
    std::string binary;
    // 37 is odd, so the products run through all 256 byte values before repeating. The 512 bytes
    // hold each value twice, in a fixed order (11, 48, 85, ...), line ends, brackets and equals
    // signs included.
    for (int i = 0; i < 512; ++i) binary += static_cast<char>((i * 37 + 11) & 0xFF);
    // Damage must cost no more than the entry it hits. Cutting 8 bytes off the good text leaves
    // the last value as "#GS with its quote open, yet 7 and 2 are still read. Cutting in the key
    // leaves GS\Number without an equals sign, so ports falls back to 1 and the search text to an
    // empty one.
    const Case cases[] = {
        {"whole", good, 7, 2, "#GS,GS,88"},
        {"cut in the last value", good.substr(0, good.size() - 8), 7, 2, nullptr},
        {"cut in a key", good.substr(0, good.find("NumberOf") + 6), 7, 1, ""},
        {"cut after the section", "[MidiMode]\nTimerP", 3, 1, ""},
        {"empty", "", 3, 1, ""},
        {"garbage lines", "garbage\n[MidiMode\n=5\n\x01\x02\x03\n" + good + "]]]\n=\n\\\\\\=x\n", 7, 2, "#GS,GS,88"},
        {"binary", binary, 3, 1, ""},
        {"binary then good", binary + "\n" + good, 7, 2, "#GS,GS,88"},
        {"bad numbers", "[MidiMode]\nTimerPeriod=fast\nGS\\NumberOfPorts=@Variant(\\0\\0\\x1)\n", 3, 1, ""},
        {"unterminated quote", "[MidiMode]\nTimerPeriod=7\nGS\\SearchString2=\"#GS,GS", 7, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, c.contents);
        IniSettingsStore store(path);
        EXPECT_EQ(store.readNumber("MidiMode", "TimerPeriod", 3), c.timer);
        EXPECT_EQ(store.readNumber("MidiMode/GS", "NumberOfPorts", 1), c.ports);
        if (c.search) {
            EXPECT_EQ(store.readText("MidiMode/GS", "SearchString2", ""), c.search);
        }
        // The damaged file can be replaced by a good one.
        store.writeNumber("MidiMode", "TimerPeriod", 9);
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(IniSettingsStore(path).readNumber("MidiMode", "TimerPeriod", 3), 9);
    }
}

TEST(IniSettingsStoreTest, AFileReplacedWithTheSameSizeAndTimeIsReadAfresh) {
    test::SettingsTempFolder folder;
    const std::string path = folder.file("settings.ini");
    writeFile(path, "[Settings]\nTimer=40\n");
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    EXPECT_EQ(IniSettingsStore(path).readNumber("Settings", "Timer", 55), 40);
    // Both texts are 20 bytes long, so the size gives no hint of the change.
    writeFile(path, "[Settings]\nTimer=30\n");
    // utimensat expects the access time first and the modification time second. Putting the old
    // times back means that a copy cached by size and time would still answer 40.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(IniSettingsStore(path).readNumber("Settings", "Timer", 55), 30);
}

TEST(IniSettingsStoreTest, AnUnchangedStoreDoesNotRewriteTheFile) {
    test::SettingsTempFolder folder;
    const std::string path = folder.file("settings.ini");
    writeFile(path, "[Settings]\nTimer=40\n; a comment the user wrote\n");
    {
        IniSettingsStore store(path);
        EXPECT_EQ(store.readNumber("Settings", "Timer", 55), 40);
        EXPECT_TRUE(store.flush());
        // Values written again as they are, as a number or as text, leave nothing to save.
        store.writeNumber("Settings", "Timer", 40);
        store.writeText("Settings", "Timer", "40");
        EXPECT_TRUE(store.flush());
    }
    // Read after the block, so that a rewrite on destruction would show as well.
    EXPECT_EQ(readFile(path), "[Settings]\nTimer=40\n; a comment the user wrote\n");
}

}  // namespace
}  // namespace vorla
