/*
 * Builds the scratch folders of the archive tests and reads, writes and lists the files in them.
 * Steps a test cannot go on without, such as making a folder or reading a file, throw
 * std::runtime_error, while the queries answer a missing path with false or an empty list.
 * Expected song bytes come from the same fixture folder as the archives.
 */
#include "tests/app/archive/support/archive_fixture.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vorla::test {

ScratchTemp::ScratchTemp() : temp_(root_.file("~VORTMP~")) {
    if (mkdir(temp_.c_str(), 0700) != 0 || mkdir(ext().c_str(), 0700) != 0) {
        throw std::runtime_error("cannot make the temp folder");
    }
}

std::string fixture(const std::string& name) {
    return std::string(VORLA_SOURCE_DIR) + "/tests/app/archive/fixtures/" + name;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool exists(const std::string& path) {
    struct stat st {};
    // lstat looks at the link itself, so a symbolic link counts as existing even when its target
    // is gone.
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> folderEntries(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    // A folder that cannot be opened gives the same empty list as an empty folder.
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (lstat((path + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) name += "/";
        names.push_back(name);
    }
    closedir(dir);
    // readdir promises no order, so tests can compare whole lists only after this sort.
    std::sort(names.begin(), names.end());
    return names;
}

std::string songBytes() { return readFile(fixture("song.mid")); }

std::string text(const std::string& label, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += label + "\n";
    return out;
}

}  // namespace vorla::test
