// The export table, error texts, versions and the temp folder, through the real .so.
#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "shared/cp932.h"
#include "shared/mode_table.h"
#include "shared/notifications.h"
#include "shared/status_block.h"
#include "support/engine_library.h"

namespace vorla::test {
namespace {

namespace fs = std::filesystem;

TEST(EngineExports, EveryExportIsBoundByName) {
    ScratchFolder tmp;
    EngineLibrary lib(tmp.path());
    const char* names[] = {
        "vorSetTimerMode32",
        "vorSetPointers",
        "vorSetHwnd",
        "vorInit",
        "vorFinish",
        "vorSetMode",
        "vorSetMidiData",
        "vorUnsetMidiData",
        "vorPlay",
        "vorPause",
        "vorStop",
        "vorStop2",
        "vorSeek",
        "vorRapid",
        "vorSetVolume",
        "vorShiftKey",
        "vorUpdateMSTime",
        "vorSetToneTable",
        "vorMidiOutLongMsg",
        "vorShowErrorMessage",
        "vorGetDllVersionEx",
        "vorGetDll16VersionEx",
        "vorGetSmfk32Version",
        "vorGetTmpDir",
        "vorGetFileLength",
        "vorGetFileTitle",
        "vorWriteToMidiFile",
        "vorSetOption",
        "vorGetLastError",
        "vorSetTraceHook",
    };
    for (const char* name : names) EXPECT_NE(lib.symbol(name), nullptr) << name;
}

TEST(EngineExports, OnlyVorExportsAreVisible) {
    std::string command = std::string("nm -D --defined-only ") + VORLA_ENGINE_SO;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512];
    int vorCount = 0;
    std::vector<std::string> others;
    while (std::fgets(line, sizeof line, pipe)) {
        std::string s(line);
        auto space = s.rfind(' ');
        std::string type = s.size() > 17 ? s.substr(17, 1) : "";
        std::string name = s.substr(space + 1);
        name.erase(name.find_last_not_of("\n") + 1);
        if (type != "T" && type != "D" && type != "B" && type != "W" && type != "V") continue;
        if (name.rfind("vor", 0) == 0) {
            ++vorCount;
        } else if (name != "_init" && name != "_fini" && name != "__bss_start" && name != "_edata" &&
                   name != "_end") {  // the linker's own markers
            others.push_back(name);
        }
    }
    pclose(pipe);
    EXPECT_GE(vorCount, 30);
    EXPECT_TRUE(others.empty()) << others.front();
}

struct CapturedBox {
    int calls = 0;
    std::string text, caption;
    uint32_t flags = 0;
};

int32_t captureBox(void* context, const char* text, const char* caption, uint32_t flags) {
    auto* box = static_cast<CapturedBox*>(context);
    ++box->calls;
    box->text = text;
    box->caption = caption;
    box->flags = flags;
    return kIdOk;
}

TEST(EngineExports, ErrorMessagesGoToTheTargetInCp932) {
    ScratchFolder tmp;
    EngineLibrary lib(tmp.path());
    auto setHwnd = lib.api().vorSetHwnd;
    auto show = lib.api().vorShowErrorMessage;
    auto load = lib.api().vorSetMidiData;
    auto lastError = lib.api().vorGetLastError;

    CapturedBox box;
    VorNotificationTarget target{&box, nullptr, nullptr, &captureBox};
    setHwnd(&target);

    // Nothing failed yet: an empty box.
    EXPECT_EQ(show(), kIdOk);
    EXPECT_EQ(box.text, "");
    EXPECT_EQ(box.caption, "libvorla95.so");
    EXPECT_EQ(box.flags, kMbIconExclamation | kMbTaskModal);

    // A missing file stores error 5.
    EXPECT_NE(load("/nonexistent/song.mid", "Default", nullptr), 0);
    EXPECT_EQ(lastError(), 5u);
    show();
    EXPECT_EQ(cp932::toUtf8(box.text), "指定されたMIDIﾌｧｲﾙが見つかりません");
    EXPECT_EQ(box.calls, 2);
}

TEST(EngineExports, VersionAnswers) {
    ScratchFolder tmp;
    setenv("VORLA_SMFK_PLUGIN", "", 1);  // no converter plug-in
    EngineLibrary lib(tmp.path());
    auto version = lib.api().vorGetDllVersionEx;
    auto version16 = lib.api().vorGetDll16VersionEx;
    auto smfk = lib.api().vorGetSmfk32Version;
    auto timerMode = lib.api().vorSetTimerMode32;

    EXPECT_EQ(version(nullptr), 0x30B);
    char suffix[32];
    std::memset(suffix, 'x', sizeof suffix);
    EXPECT_EQ(version(suffix), 0x30B);
    EXPECT_STREQ(suffix, "-F");

    std::memset(suffix, 'x', sizeof suffix);
    EXPECT_EQ(version16(suffix), 0xFFFF);
    EXPECT_EQ(suffix[0], 'x');  // left alone

    EXPECT_EQ(smfk(), 0xFFFF);
    EXPECT_EQ(timerMode(1), 1);
    EXPECT_EQ(timerMode(0), 0);  // no 16-bit companion: a failed binding
    EXPECT_EQ(timerMode(5), 5);
}

TEST(EngineExports, SetPointersGivesTheSharedBlocks) {
    ScratchFolder tmp;
    EngineLibrary lib(tmp.path());
    auto setPointers = lib.api().vorSetPointers;
    auto rapid = lib.api().vorRapid;
    auto volume = lib.api().vorSetVolume;
    ModeTable* modes = nullptr;
    StatusBlock* status = nullptr;
    ASSERT_EQ(setPointers(&modes, &status), 0);
    ASSERT_NE(modes, nullptr);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->Speed, 100);
    EXPECT_EQ(status->Volume, 100);
    EXPECT_EQ(status->Port2Flag, 0);
    EXPECT_EQ(status->State, kStateNoSong);
    // The program writes the whole table; the engine must have given all 34276 bytes.
    std::memset(modes, 0x5A, sizeof(ModeTable));
    EXPECT_EQ(rapid(250), 250);
    EXPECT_EQ(status->Speed, 250);
    volume(140);
    EXPECT_EQ(status->Volume, 100);
    volume(-3);
    EXPECT_EQ(status->Volume, 0);
}

// The engine's folder: "~VORTMP~" inside a per-process folder directly below the base.
std::string tmpDirOf(const EngineLibrary& lib) {
    auto getTmp = lib.api().vorGetTmpDir;
    char buffer[4096];
    getTmp(buffer);
    return buffer;
}

bool isPrivateFolderOfOurs(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 0777) == 0700;
}

// Runs body in a child process with the engine loaded (and detached at the end when detach);
// the child's exit status counts the failures body found.
template <class Body>
int inChild(const std::string& tempRoot, bool detach, Body body) {
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        EngineLibrary lib(tempRoot);
        const int failures = body(lib);
        if (detach) lib.unload();
        _exit(failures);  // without detach: it ends as a process that is killed does
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(EngineExports, TempFolderLifeCycle) {
    // Unloading runs in a child process: detach is what is tested, and the libraries the
    // engine pulls in do not expect to be unloaded before the process ends.
    ScratchFolder tmp;
    int failures = inChild(tmp.path(), true, [&](EngineLibrary& lib) {
        auto getTmp = lib.api().vorGetTmpDir;
        char buffer[4096];
        int32_t n = getTmp(buffer);
        std::string path = buffer;
        fs::path process = fs::path(path).parent_path();
        int f = 0;
        f += fs::path(path).filename() != "~VORTMP~";
        f += process.parent_path() != fs::path(tmp.path());
        f += process.filename().string().rfind("vorla95.", 0) != 0;
        f += n != static_cast<int32_t>(path.size() + 1);
        f += !isPrivateFolderOfOurs(path) || !isPrivateFolderOfOurs(process.string());
        f += !fs::is_directory(path + "/EXT");
        std::ofstream(path + "/left.mid") << "x";
        std::ofstream(path + "/EXT/SONG.CM6") << "y";
        return f;
    });
    EXPECT_EQ(failures, 0);
    // Everything the process made is gone, its own folder included.
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST(EngineExports, TempFolderOutlivesAForkedChildThatExits) {
    ScratchFolder tmp;
    EngineLibrary lib(tmp.path());
    std::string folder = tmpDirOf(lib);
    std::ofstream(folder + "/EXT/PARENT.MID") << "p";
    // The child inherits the engine; its exit runs the library's destructors, which must leave
    // the parent's folder alone.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) std::exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_TRUE(fs::exists(folder + "/EXT/PARENT.MID"));
}

TEST(EngineExports, TempFolderIsPerProcessAndADeadOnesIsRemovedAtTheNextStart) {
    ScratchFolder tmp;
    // A process that dies without detaching (SIGKILL) leaves its folder and files.
    std::string left;
    int readEnd[2];
    ASSERT_EQ(pipe(readEnd), 0);
    pid_t victim = fork();
    ASSERT_GE(victim, 0);
    if (victim == 0) {
        close(readEnd[0]);
        EngineLibrary lib(tmp.path());
        std::string path = tmpDirOf(lib);
        std::ofstream(path + "/EXT/SONG.MID") << "x";
        path += "\n";
        if (write(readEnd[1], path.data(), path.size()) < 0) _exit(1);
        pause();
        _exit(0);
    }
    close(readEnd[1]);
    char buffer[4096];
    ssize_t n = 0;
    while (n == 0 || buffer[n - 1] != '\n') {
        ssize_t got = read(readEnd[0], buffer + n, sizeof buffer - static_cast<size_t>(n));
        if (got <= 0) break;
        n += got;
    }
    close(readEnd[0]);
    ASSERT_GT(n, 0);
    left.assign(buffer, static_cast<size_t>(n - 1));
    std::string leftProcess = fs::path(left).parent_path().string();

    // While it lives, a new engine process gets a folder of its own and, detaching, leaves the
    // other's alone.
    EXPECT_EQ(inChild(tmp.path(), true, [&](EngineLibrary& lib) { return tmpDirOf(lib) == left; }), 0);
    EXPECT_TRUE(fs::exists(left + "/EXT/SONG.MID"));

    kill(victim, SIGKILL);
    waitpid(victim, nullptr, 0);
    ASSERT_TRUE(fs::exists(leftProcess));
    // A folder that is not a process folder, or not private, is never touched.
    fs::create_directory(tmp.path() + "/vorla95.keep");
    fs::permissions(tmp.path() + "/vorla95.keep", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    fs::create_directory(tmp.path() + "/mine");
    EXPECT_EQ(inChild(tmp.path(), false, [&](EngineLibrary& lib) { return tmpDirOf(lib).empty(); }), 0);
    EXPECT_FALSE(fs::exists(leftProcess));
    EXPECT_TRUE(fs::exists(tmp.path() + "/vorla95.keep"));
    EXPECT_TRUE(fs::exists(tmp.path() + "/mine"));
}

// Sets an environment variable (or unsets it, for null) until the object goes, then puts back
// what was there: the tests after this one run in the same environment as before.
class EnvironmentChange {
public:
    EnvironmentChange(const char* name, const char* value) : name_(name) {
        if (const char* before = std::getenv(name)) before_ = before;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvironmentChange() {
        if (before_) {
            setenv(name_.c_str(), before_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    EnvironmentChange(const EnvironmentChange&) = delete;
    EnvironmentChange& operator=(const EnvironmentChange&) = delete;

private:
    std::string name_;
    std::optional<std::string> before_;
};

TEST(EngineExports, TempFolderRefusesALinkPlantedInItsPlace) {
    // Without a runtime folder the base is ${TMPDIR}/vorla95-<uid>; a link planted there by
    // someone else is not used, a fresh private name beside it is.
    ScratchFolder tmp;
    ScratchFolder elsewhere;
    std::string base = tmp.path() + "/vorla95-" + std::to_string(geteuid());
    fs::create_directory_symlink(elsewhere.path(), base);
    const EnvironmentChange noRuntimeFolder("XDG_RUNTIME_DIR", nullptr);
    const EnvironmentChange tmpdir("TMPDIR", tmp.path().c_str());
    EngineLibrary lib;
    std::string folder = tmpDirOf(lib);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.rfind(tmp.path() + "/vorla95-", 0), 0u) << folder;  // a fresh name beside the link
    EXPECT_NE(folder.rfind(base + "/", 0), 0u) << folder;
    EXPECT_FALSE(fs::is_symlink(folder));
    EXPECT_TRUE(isPrivateFolderOfOurs(fs::path(folder).parent_path().parent_path().string()));
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST(EngineExports, UnloadedItLeavesNoHandlerOfItsOwnInTheLibraries) {
    // The engine routes FluidSynth's log and libasound's errors to handlers of its own while it
    // is loaded; once it is unloaded, a message from them must not call into its code.
    fluid_log_function_t engineFluid = nullptr;
    snd_lib_error_handler_t engineAlsa = nullptr;
    {
        ScratchFolder tmp;
        EngineLibrary lib(tmp.path());
        lib.api().vorGetDeviceCount();  // lists the devices: the libraries are quietened
        engineFluid = fluid_set_log_function(FLUID_ERR, nullptr, nullptr);
        fluid_set_log_function(FLUID_ERR, engineFluid, nullptr);
        engineAlsa = snd_lib_error;
    }
    ASSERT_NE(engineFluid, fluid_default_log_function) << "the engine did not quieten FluidSynth";
    EXPECT_EQ(fluid_set_log_function(FLUID_ERR, fluid_default_log_function, nullptr), fluid_default_log_function);
    EXPECT_NE(snd_lib_error, engineAlsa);
}

TEST(EngineExports, TraceHookSeesDiagnostics) {
    ScratchFolder tmp;
    EngineLibrary lib(tmp.path());
    auto hook = lib.api().vorSetTraceHook;
    auto timerMode = lib.api().vorSetTimerMode32;
    std::vector<std::string> seen;
    hook([](void* ctx, const char* text) { static_cast<std::vector<std::string>*>(ctx)->push_back(text); }, &seen);
    timerMode(0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "failed to load Vorla16T.dll\n");
    hook(nullptr, nullptr);
}

}  // namespace
}  // namespace vorla::test
