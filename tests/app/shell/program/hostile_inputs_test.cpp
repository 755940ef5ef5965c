// The program as a process of its own against inputs a user, a script or another program can
// hand it: frames on the instance socket, later starts naming files that cannot be read, lock
// files that are not the program's, signals, FIFOs, a first start beside an existing list,
// archives and list files of extreme sizes. Each case checks what the program must still do
// afterwards: run, answer a later start, keep the user's list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings/ini_settings_store.h"
#include "tests/e2e/x_session.h"
#include "tests/engine/support/smf_builder.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

using e2e::readAll;
using e2e::writeFile;

std::string shortSong() {
    test::TrackBuilder track;
    track.event(0, {0x90, 60, 100}).event(1920, {0x80, 60, 0}).end();
    const test::Bytes bytes = test::smfFile(0, 480, {track});
    return std::string(bytes.begin(), bytes.end());
}

constexpr const char* kListHeader = "VORLA_FILE_LIST 3.1\r\nWIN32\r\nFTMIV\r\n";

std::string listItem(const std::string& path, const std::string& title = "") {
    return path + "\r\n" + title + "\r\nDefault\r\n-1:00\r\n100\r\n";
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The program's open sockets (its threads come and go with descriptors of their own).
int sockets(pid_t pid) {
    std::error_code error;
    int n = 0;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end; !error && it != end;
         it.increment(error))
        n += fs::read_symlink(it->path(), error).string().starts_with("socket:") ? 1 : 0;
    return n;
}

// A raw connection to the instance socket, as any process of the user can make one.
class RawConnection {
public:
    explicit RawConnection(const std::string& socketPath) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
        if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~RawConnection() {
        if (fd_ >= 0) close(fd_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    bool connected() const noexcept { return fd_ >= 0; }
    void send(const std::string& bytes) {
        if (fd_ >= 0) [[maybe_unused]]
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // The other end closed the connection (end of data or a reset); never for one not connected.
    bool closedByPeer() {
        if (fd_ < 0) return true;
        char byte = 0;
        const ssize_t got = recv(fd_, &byte, 1, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            close(fd_);
            fd_ = -1;
            return true;
        }
        return false;
    }

private:
    int fd_ = -1;
};

std::string bigEndian(uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// A frame as a later start sends it, with its fields given as raw bytes.
std::string frame(const std::string& body) { return bigEndian(static_cast<uint32_t>(body.size())) + body; }
std::string frameHead() { return bigEndian(0x564F5239) + std::string("\0\1", 2); }

// One user's home for the program: settings, data folder, runtime folder, songs; the program
// started from it as app_program_child (boxes noted and closed) and later starts as the real
// executable.
class Home {
public:
    Home() {
        std::string pattern = (fs::temp_directory_path() / "vorla-hostile-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        fs::create_directories(at("run"));
        fs::permissions(at("run"), fs::perms::owner_all);
        fs::create_directories(at("capture"));
        fs::create_directories(at("data/Vorla95"));
    }
    ~Home() {
        program.reset();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    std::string at(const std::string& relative) const { return root_ + "/" + relative; }
    std::string settingsFile() const { return at("config/PeltoSounds/" + IniSettingsStore::programSettingsFileName()); }
    std::string defaultList() const { return at("data/Vorla95/Default.mls"); }
    std::string socketPath() const { return at("run/vorla95.socket"); }
    std::string lockPath() const { return at("run/vorla95.lock"); }
    std::string song(const std::string& name) const {
        writeFile(at(name), shortSong());
        return at(name);
    }
    // Settings stored already (no first start), with Default.mls as the list to load (written
    // with the songs given unless it exists).
    void storedSettings(const std::string& more = "", const std::vector<std::string>& songs = {}) const {
        if (!fs::exists(defaultList())) {
            std::string list = kListHeader;
            for (const std::string& s : songs) list += listItem(s);
            writeFile(defaultList(), list);
        }
        writeFile(settingsFile(),
                  "[Settings]\nStartMargin=10\n[Selected%20Files]\nFilename=" + defaultList() + "\n" + more);
    }
    std::vector<std::string> env() const {
        return {"QT_QPA_PLATFORM=offscreen",    "XDG_CONFIG_HOME=" + at("config"),     "XDG_DATA_HOME=" + at("data"),
                "XDG_RUNTIME_DIR=" + at("run"), "VORLA_MIDI_CAPTURE=" + at("capture"), "HOME=" + root_};
    }
    std::string log() const { return readAll(at("program.log")); }

    // The program, started and its event loop running (in a process group of its own for one
    // the test stops).
    ::testing::AssertionResult start(const std::vector<std::string>& args = {},
                                     e2e::Process::Group group = e2e::Process::Group::Shared) {
        std::vector<std::string> line{VORLA_PROGRAM_CHILD};
        line.insert(line.end(), args.begin(), args.end());
        program = std::make_unique<e2e::Process>(line, env(), at("program.log"), std::vector<std::string>{}, -1, group);
        if (!program->started()) return ::testing::AssertionFailure() << "the program did not start";
        if (!e2e::waitUntil([&] { return log().find("running\n") != std::string::npos || !program->running(); },
                            seconds(60)))
            return ::testing::AssertionFailure() << "the program did not come up:\n" << log();
        if (!program->running()) return ::testing::AssertionFailure() << "the program ended:\n" << log();
        return ::testing::AssertionSuccess();
    }
    // A later start of the real program; its exit status (nullopt: still running after limit).
    std::optional<int> later(const std::vector<std::string>& args, milliseconds limit = seconds(60)) {
        std::vector<std::string> line{VORLA_PROGRAM};
        line.insert(line.end(), args.begin(), args.end());
        e2e::Process process(line, env(), at("later.log"));
        return process.wait(limit);
    }
    // The program ends (the exit sequence) within a generous limit; its status.
    std::optional<int> ended() { return program->wait(seconds(60)); }

    std::unique_ptr<e2e::Process> program;

private:
    std::string root_;
};

// Frames and connections that any process of the user can send: the program closes what never
// becomes a whole frame, refuses what lies about its counts, and keeps answering later starts.
TEST(HostileInputs, TheInstanceSocketSurvivesWhatItIsSent) {
    struct Case {
        const char* name;
        std::function<std::vector<std::unique_ptr<RawConnection>>(const std::string& socket)> send;
    };
    auto connections = [](const std::string& socket, int n, const std::string& bytes) {
        std::vector<std::unique_ptr<RawConnection>> open;
        for (int i = 0; i < n; ++i) {
            open.push_back(std::make_unique<RawConnection>(socket));
            open.back()->send(bytes);
        }
        return open;
    };
    const std::vector<Case> cases{
        {"a frame cut short, the connection kept open",
         [&](const std::string& s) { return connections(s, 1, bigEndian(100) + frameHead()); }},
        {"an argument count far beyond the frame",
         [&](const std::string& s) {
             return connections(s, 1, frame(frameHead() + bigEndian(0) + bigEndian(0xFFFFFFF0u)));
         }},
        {"idle connections", [&](const std::string& s) { return connections(s, 20, ""); }},
        {"a flood of connections", [&](const std::string& s) { return connections(s, 400, ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        home.storedSettings();
        ASSERT_TRUE(home.start());
        const pid_t pid = home.program->pid();
        ASSERT_EQ(home.later({}), 0) << readAll(home.at("later.log"));
        const int before = sockets(pid);
        auto open = c.send(home.socketPath());
        size_t connected = 0;
        for (const auto& connection : open) connected += connection->connected() ? 1 : 0;
        EXPECT_GT(connected, 0u);
        // The program lets go of every one by itself while this end keeps it open.
        EXPECT_TRUE(e2e::waitUntil(
            [&] {
                bool all = true;
                for (const auto& connection : open) all = connection->closedByPeer() && all;
                return all;
            },
            seconds(30)));
        EXPECT_TRUE(e2e::waitUntil([&] { return sockets(pid) <= before; }, seconds(10)))
            << sockets(pid) << " sockets, " << before << " before";
        EXPECT_TRUE(home.program->running()) << home.log();
        EXPECT_EQ(home.later({}), 0) << readAll(home.at("later.log"));
        EXPECT_TRUE(home.program->running()) << home.log();
    }
}

// A later start naming a list that cannot be read: the running program says so in a box; the
// box's own event loop runs after the later start's connection is gone, and the program goes on.
TEST(HostileInputs, ALaterStartNamingAnUnreadableListLeavesTheProgramRunning) {
    struct Case {
        const char* name;
        std::string list;
    };
    const std::vector<Case> cases{
        {"a list of a later version", "VORLA_FILE_LIST 9.1\r\nWIN32\r\nFTMIV\r\n"},
        {"a list cut inside an item", std::string(kListHeader) + listItem("/songs/a.mid") + "/songs/b.mid\r\ntit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        home.storedSettings();
        ASSERT_TRUE(home.start());
        const std::string list = home.at("named.mls");
        writeFile(list, c.list);
        for (int round = 1; round <= 3; ++round) {
            EXPECT_EQ(home.later({list}), 0) << readAll(home.at("later.log"));
            // The box comes and is closed again.
            EXPECT_TRUE(e2e::waitUntil(
                [&] { return count(home.log(), "closed\n") >= static_cast<size_t>(round) || !home.program->running(); },
                seconds(30)))
                << home.log();
            EXPECT_EQ(home.later({}), 0) << readAll(home.at("later.log"));
            ASSERT_TRUE(home.program->running()) << home.log();
        }
    }
}

// Logout and shutdown (SIGTERM), a closed terminal (SIGHUP) and Ctrl+C (SIGINT) end the program
// by its exit sequence: the songs added in the session are saved to the list file.
TEST(HostileInputs, ExitSignalsSaveTheListFirst) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        Home home;
        const std::string kept = home.song("kept.mid");
        home.storedSettings("", {kept});
        ASSERT_TRUE(home.start());
        // Two files handed over join the file list: the list is changed and not saved yet.
        const std::string added1 = home.song("added1.mid");
        const std::string added2 = home.song("added2.mid");
        ASSERT_EQ(home.later({added1, added2}), 0) << readAll(home.at("later.log"));
        ASSERT_TRUE(e2e::waitUntil([&] { return home.log().find("running\n") != std::string::npos; }, seconds(5)));
        // The hand-over is handled from the event loop; a later start without files is answered
        // only after it.
        ASSERT_EQ(home.later({}), 0);
        ASSERT_EQ(kill(home.program->pid(), signal), 0);
        EXPECT_EQ(home.ended(), std::optional<int>(0)) << home.log();
        const std::string list = readAll(home.defaultList());
        EXPECT_NE(list.find(kept), std::string::npos) << list;
        EXPECT_NE(list.find(added1), std::string::npos) << list;
        EXPECT_NE(list.find(added2), std::string::npos) << list;
    }
}

// What lies under the lock file's name may be no lock at all (a crash while it was written, a
// user's mistake): it is replaced, the program runs, and later starts reach it.
TEST(HostileInputs, ALockFileThatIsNotALockIsReplaced) {
    struct Case {
        const char* name;
        std::function<void(const std::string& lock)> make;
    };
    const std::vector<Case> cases{
        {"an empty file", [](const std::string& lock) { writeFile(lock, ""); }},
        {"garbage", [](const std::string& lock) { writeFile(lock, std::string("\x01\xFFgarbage\n", 10)); }},
        {"a folder",
         [](const std::string& lock) {
             fs::create_directories(lock);
             writeFile(lock + "/inside", "x");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        home.storedSettings();
        c.make(home.lockPath());
        // Left there a while ago.
        fs::last_write_time(home.lockPath(), fs::file_time_type::clock::now() - std::chrono::minutes(5));
        ASSERT_TRUE(home.start());
        EXPECT_EQ(home.later({}), 0) << readAll(home.at("later.log"));
        EXPECT_TRUE(home.program->running());
        EXPECT_EQ(home.log().find("Invalid name"), std::string::npos) << home.log();
    }
}

// A running program that is frozen (stopped, or hung) holds the lock: a later start does not
// become a second program beside it; it says so in a box and ends. What it sent is not taken
// when the first thaws: its user was told it was not.
TEST(HostileInputs, AFrozenProgramIsNotJoinedByASecondOne) {
    Home home;
    home.storedSettings();
    const std::string late = home.song("late.mid");
    const std::string kept = home.song("kept.mid");
    // Stopped in a group of its own, it stays stopped whatever happens to the test's group.
    ASSERT_TRUE(home.start({}, e2e::Process::Group::Own));
    ASSERT_EQ(kill(home.program->pid(), SIGSTOP), 0);
    e2e::Process second({VORLA_PROGRAM_CHILD, late}, home.env(), home.at("second.log"));
    const std::optional<int> status = second.wait(seconds(60));
    const bool frozenStayed = home.program->running();
    kill(home.program->pid(), SIGCONT);
    ASSERT_TRUE(frozenStayed) << "the frozen program ended meanwhile:\n" << home.log();
    ASSERT_TRUE(status.has_value()) << "the later start runs as a second program:\n" << readAll(home.at("second.log"));
    EXPECT_EQ(*status, 1);
    const std::string said = readAll(home.at("second.log"));
    EXPECT_NE(said.find("box: "), std::string::npos) << said;
    EXPECT_NE(said.find(std::to_string(home.program->pid())), std::string::npos) << said;
    // The first goes on, and later starts reach it again; the list it saves at its exit has the
    // song handed over now and not the one of the start that gave up.
    EXPECT_EQ(home.later({kept}), 0) << readAll(home.at("later.log"));
    ASSERT_TRUE(home.program->running());
    ASSERT_EQ(kill(home.program->pid(), SIGTERM), 0);
    EXPECT_EQ(home.ended(), std::optional<int>(0)) << home.log();
    const std::string list = readAll(home.defaultList());
    EXPECT_NE(list.find(kept), std::string::npos) << list;
    EXPECT_EQ(list.find(late), std::string::npos) << list;
}

// Without usable settings every start is a first start (the quick setup is offered, and
// cancelled here): the list file that is there already is the user's library and is kept.
TEST(HostileInputs, AFirstStartKeepsTheListThatIsThere) {
    struct Case {
        const char* name;
        std::function<void(const Home& home)> settings;
    };
    const std::vector<Case> cases{
        {"no settings file", [](const Home&) {}},
        {"an empty settings file", [](const Home& home) { writeFile(home.settingsFile(), ""); }},
        {"a settings folder that cannot be used",
         [](const Home& home) { writeFile(fs::path(home.settingsFile()).parent_path().string(), "not a folder"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        const std::string a = home.song("a.mid");
        const std::string b = home.song("b.mid");
        writeFile(home.defaultList(), std::string(kListHeader) + listItem(a) + listItem(b));
        c.settings(home);
        ASSERT_TRUE(home.start());
        ASSERT_EQ(home.later({}), 0);
        ASSERT_EQ(kill(home.program->pid(), SIGTERM), 0);
        EXPECT_EQ(home.ended(), std::optional<int>(0)) << home.log();
        const std::string list = readAll(home.defaultList());
        EXPECT_NE(list.find(a), std::string::npos) << list;
        EXPECT_NE(list.find(b), std::string::npos) << list;
    }
}

// A FIFO has no end until something writes to it: named as a list, a song or the player's
// texture it is not a file the program can open, and the program goes on.
TEST(HostileInputs, AFifoIsNotOpened) {
    struct Case {
        const char* name;
        const char* fifo;
        bool atStart;  // named on the command line, else handed over by a later start
        bool texture;  // named as the player's texture in the settings
    };
    const std::vector<Case> cases{
        {"a list at start", "pipe.mls", true, false},      {"a song at start", "pipe.mid", true, false},
        {"a list handed over", "pipe.mls", false, false},  {"a song handed over", "pipe.mid", false, false},
        {"the player's texture", "pipe.bmp", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        home.storedSettings();
        const std::string fifo = home.at(c.fifo);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        if (c.texture) {
            IniSettingsStore store(home.settingsFile());
            store.writeText("MIDI Player/(Surface)", "Texture1", fifo);
            store.writeText("MIDI Player/(Surface)", "Texture2", fifo);
            store.flush();
        }
        ASSERT_TRUE(home.start(c.atStart ? std::vector<std::string>{fifo} : std::vector<std::string>{}));
        if (!c.atStart && !c.texture) {
            EXPECT_EQ(home.later({fifo}), 0);
        }
        // Answered only once everything before it was handled.
        EXPECT_EQ(home.later({}), 0) << home.log();
        EXPECT_TRUE(home.program->running());
    }
}

// A title line of 64 MiB (the file was damaged, or made so): the list opens with its songs, the
// title keeps what a title can hold, and the list saved at the end is of an ordinary size.
TEST(HostileInputs, AListWithAHugeTitleOpensWithItsSongs) {
    Home home;
    const std::string a = home.song("a.mid");
    const std::string b = home.song("b.mid");
    writeFile(home.defaultList(), std::string(kListHeader) + listItem(a, std::string(64 << 20, 'T')) + listItem(b));
    home.storedSettings();
    ASSERT_TRUE(home.start());
    ASSERT_EQ(home.later({}), 0);
    ASSERT_EQ(kill(home.program->pid(), SIGTERM), 0);
    EXPECT_EQ(home.ended(), std::optional<int>(0)) << home.log();
    const std::string list = readAll(home.defaultList());
    EXPECT_NE(list.find(a), std::string::npos);
    EXPECT_NE(list.find(b), std::string::npos);
    EXPECT_LT(list.size(), 4096u);
}

// A list file that cannot be saved at the end is reported once. (A list whose name leaves no
// room for the temporary file a save writes beside it fails for every user, root included;
// read-only permissions would not stop root.)
TEST(HostileInputs, AListThatCannotBeSavedIsReportedOnceAtExit) {
    Home home;
    const std::string list = home.at(std::string(250, 'L') + ".mls");
    writeFile(list, std::string(kListHeader) + listItem(home.song("a.mid")));
    writeFile(home.settingsFile(), "[Settings]\nStartMargin=10\n[Selected%20Files]\nFilename=" + list + "\n");
    ASSERT_TRUE(home.start());
    ASSERT_EQ(home.later({home.song("b.mid"), home.song("c.mid")}), 0);
    ASSERT_EQ(home.later({}), 0);
    ASSERT_EQ(kill(home.program->pid(), SIGTERM), 0);
    EXPECT_EQ(home.ended(), std::optional<int>(0)) << home.log();
    EXPECT_EQ(count(home.log(), "box: "), 1u) << home.log();
}

// An archive of 10,000 songs handed over joins the list as a whole, and the program keeps
// answering later starts while it reads it (its progress window lets events through).
TEST(HostileInputs, AnArchiveOfTenThousandSongsJoinsTheList) {
    const std::string lha = e2e::findTool("lha");
    if (lha.empty()) GTEST_SKIP() << "lha is not installed (scripts/bootstrap installs jlha-utils)";
    Home home;
    const std::string kept = home.song("kept.mid");
    home.storedSettings("", {kept});
    fs::create_directories(home.at("members"));
    const std::string song = shortSong();
    constexpr int kMembers = 10000;
    for (int i = 0; i < kMembers; ++i) writeFile(home.at("members/s" + std::to_string(10000 + i) + ".mid"), song);
    e2e::Process pack({"/bin/sh", "-c", "cd '" + home.at("members") + "' && '" + lha + "' aq ../big.lzh *.mid"}, {},
                      home.at("lha.log"));
    ASSERT_EQ(pack.wait(seconds(300)), std::optional<int>(0)) << readAll(home.at("lha.log"));

    ASSERT_TRUE(home.start());
    const std::string other = home.song("other.mid");
    ASSERT_EQ(home.later({home.at("big.lzh"), other}), 0);
    EXPECT_EQ(home.later({}), 0) << "the program did not answer while reading the archive";
    ASSERT_EQ(kill(home.program->pid(), SIGTERM), 0);
    EXPECT_EQ(home.program->wait(seconds(600)), std::optional<int>(0)) << home.log();
    const std::string list = readAll(home.defaultList());
    EXPECT_EQ(count(list, "big.lzh/s"), static_cast<size_t>(kMembers));
    EXPECT_NE(list.find(kept), std::string::npos);
    EXPECT_NE(list.find(other), std::string::npos);
}

// Saves killed half-way (logout, a crash) leave their temporaries beside the list and the
// settings. The next start removes those the program's own saves make, no longer held by a
// writer; files that only look alike, and a temporary a living writer holds, stay.
TEST(HostileInputs, TemporariesOfKilledSavesAreRemoved) {
    Home home;
    home.storedSettings("", {home.song("a.mid")});
    const std::string list = home.defaultList();
    const std::string ini = home.settingsFile();
    const std::string mark = ".vorla-part-";
    const std::vector<std::string> stale{list + mark + "Ab12Cd", list + mark + "Ab12Cd.lock", ini + mark + "q9XmZ2",
                                         ini + mark + "q9XmZ2.lock", ini + mark + "Pp00Qq.lock"};
    // Only the program's own names: a user's backup, other lists, names that merely look alike.
    const std::vector<std::string> kept{list + ".backup",
                                        list + ".Ab12Cd",
                                        list + mark + "Ab12Cd.txt",
                                        list + mark + "Ab-2Cd",
                                        home.at("data/Vorla95/Other.mls") + mark + "Ab12Cd",
                                        list + "X" + mark + "Ab12Cd"};
    for (const std::string& file : stale) writeFile(file, "half");
    for (const std::string& file : kept) writeFile(file, "mine");
    // A writer that is alive holds its temporary.
    const std::string held = list + mark + "Zz99Yy";
    writeFile(held, "being written");
    const int holder = open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);

    ASSERT_TRUE(home.start());
    ASSERT_EQ(home.later({}), 0);
    for (const std::string& file : stale) EXPECT_FALSE(fs::exists(file)) << file;
    for (const std::string& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(held));
    close(holder);
}

}  // namespace
}  // namespace vorla
