// Scratch folders and the committed LZH fixtures of the archive tests (fixtures/make_fixtures.py
// says what each archive holds).
#pragma once

#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace vorla::test {

// A private folder root/ with the temp folder root/~VORTMP~ and its EXT inside; removed with
// everything in it by the destructor.
class ScratchTemp {
public:
    ScratchTemp();
    const std::string& root() const { return root_.path(); }
    const std::string& temp() const { return temp_; }
    std::string ext() const { return temp_ + "/EXT"; }

private:
    ScratchFolder root_{"vorla-lzh"};
    std::string temp_;
};

std::string fixture(const std::string& name);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool exists(const std::string& path);
// Entry names of a folder, sorted; "/" appended to sub-folders.
std::vector<std::string> folderEntries(const std::string& path);
// The bytes of every ".mid" member of the fixtures.
std::string songBytes();
// (label + "\n") * count: the bytes of the fixtures' other members.
std::string text(const std::string& label, int count);
// CP932 bytes of the fixtures' Japanese names.
inline const std::string kKyoku = "\x8b\xc8";  // 曲
inline const std::string kHyo = "\x95\x5c";    // 表, its second byte 0x5C like "\"

}  // namespace vorla::test
