// Every reader of a song path (the two probes and the loader) on sources that are no song
// file: a FIFO nobody writes, an endless device, a sparse file far larger than any song, a
// folder. Each answers at once with its "cannot read" result and holds little memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "shared/engine_api.h"
#include "shared/file_info.h"
#include "shared/file_io.h"
#include "support/engine_library.h"

namespace vorla::test {
namespace {

struct Answers {
    int32_t length = 0;
    int32_t kind = 0;
    int32_t load = 0;
    uint32_t error = 0;
    long maxRssKiB = 0;
};

// The three readers on path in a child process, so a reader that hangs fails the test (it is
// killed after a generous time) instead of hanging it. false when the child did not finish.
bool askInChild(const std::string& tempRoot, const std::string& path, Answers& out) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(fds[0]);
        setenv("XDG_RUNTIME_DIR", tempRoot.c_str(), 1);
        EngineApi api;
        Answers a;
        if (api.load(VORLA_ENGINE_SO)) {
            a.length = api.vorGetFileLength(path.c_str());
            char title[256];
            char memo[361];
            VorFileInformation info;
            a.kind = api.vorGetFileTitle(path.c_str(), title, memo, &info);
            a.load = api.vorSetMidiData(path.c_str(), "", nullptr);
            a.error = api.vorGetLastError();
        }
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        a.maxRssKiB = usage.ru_maxrss;
        bool sent = write(fds[1], &a, sizeof a) == static_cast<ssize_t>(sizeof a);
        _exit(sent && api.loaded() ? 0 : 1);
    }
    close(fds[1]);
    // Generous: a reader that works answers in milliseconds, one that hangs never does.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (done != child) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(fds[0]);
        return false;
    }
    bool got = readAll(fds[0], &out, sizeof out);
    close(fds[0]);
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(HostileSources, ReadersRefuseWhatIsNoSongFileAtOnce) {
    ScratchFolder tmp;
    ScratchFolder runtime;
    const std::string fifo = tmp.path() + "/song.mid";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Sparse: no disk space used, but a size the limit refuses (and, one byte less, one it takes).
    const std::string huge = tmp.path() + "/huge.mid";
    const std::string justOver = tmp.path() + "/over.mid";
    for (auto [path, size] : {std::pair{huge, off_t{3} << 30}, std::pair{justOver, off_t(kMaxSongFileBytes + 1)}}) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "MThd", 4, 0), 4);
        ASSERT_EQ(ftruncate(fd, size), 0);
        close(fd);
    }
    constexpr uint32_t kNotFound = 5;
    constexpr uint32_t kNoMemory = 1;
    const struct {
        const char* name;
        std::string path;
        int32_t load;
        uint32_t error;
    } cases[] = {
        {"FIFO with no writer", fifo, 1, kNotFound},
        {"endless device", "/dev/zero", 1, kNotFound},
        {"terminal-like device", "/dev/null", 1, kNotFound},
        {"folder", tmp.path(), 1, kNotFound},
        {"3 GB sparse file", huge, 2, kNoMemory},
        {"one byte over the limit", justOver, 2, kNoMemory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answers a;
        ASSERT_TRUE(askInChild(runtime.path(), c.path, a)) << "a reader hung or the engine did not load";
        EXPECT_EQ(a.length, -1);
        EXPECT_EQ(a.kind, 0);
        EXPECT_EQ(a.load, c.load);
        EXPECT_EQ(a.error, c.error);
        // Far below the gigabytes a whole read would take (the engine and its libraries included).
        EXPECT_LT(a.maxRssKiB, 512 * 1024);
    }
}

}  // namespace
}  // namespace vorla::test
