// Archive listing and extraction over arbitrary bytes: every operation on one input file, then
// the invariants: nothing written beside the temp folder, no part file left, every released
// copy gone, every extracted file a plain file under its member's base name.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/archive/archive_access.h"
#include "app/archive/archive_names.h"
#include "app/archive/archive_reader.h"

namespace {

using namespace vorla::archive;

// The scratch tree, made once per run by LLVMFuzzerInitialize: g_root holds only g_temp and the
// input file g_input, and g_temp holds the EXT companion folder.
std::string g_root;
std::string g_temp;
std::string g_input;

// Leaves out "." and "..". A folder that cannot be opened gives an empty list, the same answer as
// an empty folder.
std::vector<std::string> entries(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "invariant broken: %s (%s)\n", what, detail.c_str());
    std::abort();
}

// Part files fail in either mode; mayHoldFiles only decides whether finished files may be there.
// EXT is skipped only directly under g_temp, so a member extracted as "EXT" into the companion
// folder is still checked.
void checkFolder(const std::string& path, bool mayHoldFiles) {
    for (const std::string& name : entries(path)) {
        if (name == "EXT" && path == g_temp) continue;
        if (name.rfind(".vorla-part-", 0) == 0) fail("part file left", path + "/" + name);
        if (!mayHoldFiles) fail("file left in the temp folder", path + "/" + name);
        // lstat looks at the entry itself, so a symbolic link fails even when it points to a plain
        // file.
        struct stat st {};
        if (lstat((path + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) fail("not a plain file", name);
    }
}

// A refused extraction is fine as long as it carries no path. A successful one must lie directly
// in folder: member "a/b.mid" has to come out as folder + "/b.mid".
void checkExtracted(const Extracted& got, const std::string& folder, std::string_view member) {
    if (!got.ok()) {
        if (!got.path.empty()) fail("failure with a path", got.path);
        return;
    }
    std::string base(baseName(member));
    // The stored name may differ from the asked one in case only.
    if (got.path.compare(0, folder.size() + 1, folder + "/") != 0 ||
        !equalNoCase(got.path.substr(folder.size() + 1), base)) {
        fail("written elsewhere", got.path);
    }
    struct stat st {};
    if (lstat(got.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) fail("no plain file", got.path);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorla-archive-fuzz-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) std::abort();
    g_root = buffer.data();
    g_temp = g_root + "/~VORTMP~";
    g_input = g_root + "/input.lzh";
    if (mkdir(g_temp.c_str(), 0700) != 0 || mkdir((g_temp + "/EXT").c_str(), 0700) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first input, after LLVMFuzzerInitialize has set g_temp, and kept for all later
    // ones; each run must therefore leave the folders empty for the next.
    static FixedTempFolder folder(g_temp);
    static ArchiveAccess access(folder);
    static const bool loaded = access.load();
    if (!loaded) std::abort();

    // The reader alone, from memory, every member's bytes.
    {
        Reader reader;
        if (reader.openMemory(data, size) == Status::ok) {
            MemberInfo info;
            for (int i = 0; i < 64 && reader.next(info) == Reader::Next::member; ++i) {
                size_t total = 0;
                Status status = reader.read([&](const char*, size_t n) {
                    total += n;
                    return true;
                });
                // Only a complete read is compared, and a negative size is left out because the
                // cast would turn it into a huge count.
                if (status == Status::ok && info.size >= 0 && total != static_cast<size_t>(info.size)) {
                    fail("size differs from the header", info.name);
                }
            }
        }
    }

    // "wb" cuts the previous input off, so a shorter one keeps no old tail; the close below
    // flushes the bytes before the archive is opened by name.
    FILE* out = std::fopen(g_input.c_str(), "wb");
    if (!out) std::abort();
    if (size && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);

    std::vector<std::string> members;
    access.listMembers(g_input, members);
    std::vector<std::string> songs;
    access.listSongs(g_input, songs);
    if (songs.size() > members.size()) fail("more songs than members", std::to_string(songs.size()));
    const std::string ext = g_temp + "/EXT";
    for (size_t i = 0; i < members.size() && i < 8; ++i) {
        const std::string& member = members[i];
        access.findCompanions(g_input, stem(member));
        Extracted song = access.extractSong(g_input, member);
        checkExtracted(song, g_temp, member);
        // Has to come before the folder check, which accepts no file in g_temp. The companion copy
        // goes to EXT and stays there until emptyCompanionFolder.
        access.releaseSong(song.path);
        checkFolder(g_temp, false);
        checkExtracted(access.extractCompanion(g_input, member), ext, member);
    }
    Extracted all = access.extractAll(g_input);
    if (all.ok() && all.path != ext + "/") fail("extract all elsewhere", all.path);
    checkFolder(ext, true);
    if (!songs.empty()) {
        Extracted played = access.prepareForPlay(g_input + "/" + songs.front());
        checkExtracted(played, ext, songs.front());
    }
    checkFolder(ext, true);
    access.emptyCompanionFolder();
    if (!entries(ext).empty()) fail("companion folder not emptied", ext);
    std::vector<std::string> beside = entries(g_root);
    // The two are g_temp and the input file. A member "../x" escaping from g_temp would show up
    // here as a third entry; one escaping from EXT would land in g_temp, which the last check
    // covers.
    if (beside.size() != 2) fail("written beside the temp folder", g_root);
    checkFolder(g_temp, false);
    return 0;
}
