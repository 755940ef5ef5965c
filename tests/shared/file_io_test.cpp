// Replacing a file in one step, and opening a file to read without waiting on a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "shared/file_io.h"
#include "tests/support/scratch_folder.h"

namespace vorla::test {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty, so a missing file fails a comparison with expected
// text.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Looks at the path itself without following a link. The mask drops the file type and keeps the
// permission and special bits; if lstat fails, the zeroed struct gives 0.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Counts links and hidden files too, so a temporary left behind shows up whatever its name.
size_t entries(const std::string& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
    return n;
}

TEST(FileReplacement, ReplacesRegularFilesAndLinkTargetsInOneStep) {
    ScratchFolder dir;
    // The umask can be read only by setting it, so it is put back at once. It applies to the whole
    // process.
    const mode_t mask = umask(022);
    umask(mask);
    struct Case {
        const char* name;
        // Run inside the loop, so each case creates its files just before the write it tests.
        std::function<std::string()> setUp;  // the path to write
        std::string checkedFile;             // where the new contents must be
        mode_t mode;
    };
    const std::string target = dir.file("target.txt");
    const Case cases[] = {
        {"a new file gets the mode asked for, less the umask", [&] { return dir.file("new.txt"); }, dir.file("new.txt"),
         static_cast<mode_t>(0666 & ~mask)},
        {"an existing file keeps its mode",
         [&] {
             std::ofstream(dir.file("old.txt")) << "old";
             // With the usual umask of 022 a new file would get 0644, so 0640 shows that the old
             // mode was kept. The link case uses 0604 for the same reason.
             chmod(dir.file("old.txt").c_str(), 0640);
             return dir.file("old.txt");
         },
         dir.file("old.txt"), 0640},
        {"a link's target is replaced and the link stays",
         [&] {
             std::ofstream(target) << "old";
             chmod(target.c_str(), 0604);
             fs::create_symlink(target, dir.file("link.txt"));
             return dir.file("link.txt");
         },
         target, 0604},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.setUp();
        // The count expected afterwards: what is there now, plus one if the path is new.
        // symlink_status does not follow links, so a link counts as present.
        const size_t before = entries(dir.path()) + (fs::exists(fs::symlink_status(path)) ? 0 : 1);
        std::string error;
        ASSERT_TRUE(replaceFile(path, "new contents", 0666, error)) << error;
        EXPECT_EQ(contents(c.checkedFile), "new contents");
        EXPECT_EQ(modeOf(c.checkedFile), c.mode);
        EXPECT_EQ(entries(dir.path()), before);  // no temporary left
    }
    EXPECT_TRUE(fs::is_symlink(dir.file("link.txt")));
}

TEST(FileReplacement, NeverFollowsALinkPlantedBesideTheFile) {
    ScratchFolder dir;
    std::ofstream(dir.file("victim")) << "precious";
    // Every name a temporary could be given cannot be planted, but the old fixed ones can.
    for (const char* planted : {"out.mid.part", "out.mid.tmp", "out.mid~"})
        fs::create_symlink(dir.file("victim"), dir.file(planted));
    std::string error;
    // Writing through one of the planted links would put "song" into victim.
    ASSERT_TRUE(replaceFile(dir.file("out.mid"), "song", 0666, error)) << error;
    EXPECT_EQ(contents(dir.file("victim")), "precious");
    EXPECT_EQ(contents(dir.file("out.mid")), "song");
}

// A save killed half-way leaves its temporary; the next save of that file removes it, but
// neither a temporary a living writer holds nor a link planted under such a name.
TEST(FileReplacement, TheNextSaveRemovesTemporariesOfKilledSaves) {
    ScratchFolder dir;
    const std::string list = dir.file("LIST.mls");
    const std::string mark(kTemporaryMark);
    // Three leftovers with the same mark and six-character endings: one abandoned, one held by a
    // writer, and one that is really a link.
    std::ofstream(list + mark + "aB3dE9") << "half";
    std::ofstream(list + mark + "Held00") << "being written";
    std::ofstream(dir.file("victim")) << "precious";
    fs::create_symlink(dir.file("victim"), list + mark + "Link00");
    const int holder = ::open((list + mark + "Held00").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // A flock belongs to the opened file, not to the process, so this lock stands in the way of
    // another open in this same process just as a second program's would.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::string error;
    ASSERT_TRUE(replaceFile(list, "list", 0644, error)) << error;
    EXPECT_FALSE(fs::exists(list + mark + "aB3dE9"));
    EXPECT_TRUE(fs::exists(list + mark + "Held00"));
    EXPECT_TRUE(fs::is_symlink(list + mark + "Link00"));
    EXPECT_EQ(contents(dir.file("victim")), "precious");
    ::close(holder);
}

TEST(FileReplacement, DevicesAreWrittenInPlaceAndOtherKindsRefused) {
    ScratchFolder dir;
    // Nobody opens this pipe for reading. A plain blocking open for writing would wait here for a
    // reader.
    mkfifo(dir.file("fifo").c_str(), 0600);
    // Devices through links of our own: a fault that replaced the output would take the link,
    // never the system's device (tests may run as root).
    fs::create_symlink("/dev/null", dir.file("null"));
    // Writes to /dev/full fail with "No space left on device", which tests a failing write without
    // filling a disk.
    fs::create_symlink("/dev/full", dir.file("full"));
    struct Case {
        std::string path;
        bool ok;
        // Part of the message expected; the rest of the text may differ.
        std::string error;
    } cases[] = {
        {dir.file("null"), true, ""},
        {dir.file("full"), false, "/full: No space left on device"},
        {dir.path(), false, "Is a directory"},
        {dir.file("fifo"), false, "a pipe with no reader"},
        {dir.file("missing/out.mid"), false, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_EQ(replaceFile(c.path, "data", 0666, error), c.ok);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // is_symlink looks at the link and is_character_file at what it leads to, so together they
    // show that neither was replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(dir.file("null")) && fs::is_character_file(dir.file("null")));
    EXPECT_TRUE(fs::is_symlink(dir.file("full")) && fs::is_character_file(dir.file("full")));
    EXPECT_TRUE(fs::is_fifo(dir.file("fifo")));
}

TEST(FileReplacement, AnAbandonedReplacementLeavesTheOldFile) {
    ScratchFolder dir;
    std::ofstream(dir.file("list.mls")) << "old";
    {
        // The block ends the object's life without a commit, and its destructor has to remove the
        // temporary. The "half" written through fd() must not reach the old file.
        FileReplacement file;
        std::string error;
        ASSERT_TRUE(file.begin(dir.file("list.mls"), 0644, error)) << error;
        ASSERT_TRUE(writeAll(file.fd(), "half", 4));
    }  // never committed
    EXPECT_EQ(contents(dir.file("list.mls")), "old");
    // Just the old file is left, with no temporary beside it.
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(OpenRegularForReading, RefusesWhatIsNoRegularFileOfSongSize) {
    ScratchFolder dir;
    mkfifo(dir.file("fifo").c_str(), 0600);
    std::ofstream(dir.file("song.mid")) << "MThd";
    // One byte over the limit of 99 passed below.
    std::ofstream(dir.file("big.mid")) << std::string(100, 'x');
    struct Case {
        std::string path;
        OpenProblem problem;
    } cases[] = {
        {dir.file("song.mid"), OpenProblem::None},
        {dir.file("fifo"), OpenProblem::NotRegular},  // would block without a writer
        {"/dev/zero", OpenProblem::NotRegular},
        {dir.path(), OpenProblem::NotRegular},
        {dir.file("big.mid"), OpenProblem::TooLarge},
        {dir.file("missing"), OpenProblem::CannotOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts at a value no file can have, so the 4 checked below must come from the call.
        off_t length = -1;
        OpenProblem problem = OpenProblem::None;
        int fd = openRegularForReading(c.path, 99, length, problem);
        EXPECT_EQ(problem, c.problem);
        // A descriptor comes back exactly when no problem is reported; the caller then has to
        // close it.
        EXPECT_EQ(fd >= 0, c.problem == OpenProblem::None);
        if (fd >= 0) {
            EXPECT_EQ(length, 4);
            // Blocking again, as every reader expects.
            EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
            close(fd);
        }
    }
}

}  // namespace
}  // namespace vorla::test
