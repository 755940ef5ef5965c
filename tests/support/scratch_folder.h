// A fresh private folder for one test (mkdtemp below the system's temp folder), removed with
// everything in it when the object goes. Every test that needs files of its own uses this one.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace vorla::test {

// Removes path when the process exits: for folders that must outlive every test of the process
// (an engine kept loaded writes into them to the end), which would otherwise be left behind.
inline void removeAtExit(const std::string& path) {
    static std::vector<std::string>* folders = [] {
        static std::vector<std::string> list;
        std::atexit([] {
            for (const std::string& folder : list) {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
        });
        return &list;
    }();
    folders->push_back(path);
}

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& stem = "vorla-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
        path_ = buffer.data();
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // A test may have taken permissions away; the folder goes all the same.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // The same as file(); the shell's tests still call it by this name.
    std::string at(const std::string& name) const { return file(name); }
    // Writes bytes to relative (its folders made as needed); the file's full path.
    std::string write(const std::string& relative, const std::string& bytes) const {
        const std::string full = file(relative);
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out) throw std::runtime_error("cannot write " + full);
        return full;
    }

private:
    std::string path_;
};

}  // namespace vorla::test
