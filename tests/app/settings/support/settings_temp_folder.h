// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace vorla::test {

// Gives a test a uniquely named folder and deletes it on destruction; copying is disabled because
// two owners would remove the same folder.
class SettingsTempFolder {
public:
    SettingsTempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorla-settings-XXXXXX").string();
        // mkdtemp fills in the X's in place, hence the writable string. If it fails, path_ stays
        // empty and the destructor removes nothing.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~SettingsTempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    SettingsTempFolder(const SettingsTempFolder&) = delete;
    SettingsTempFolder& operator=(const SettingsTempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace vorla::test
