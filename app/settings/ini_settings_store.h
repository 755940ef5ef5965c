// The program's settings file: QSettings INI format, read once when opened and written whole,
// atomically (a temporary file beside it renamed over it), by flush() and on destruction.
//
// Stored forms: a number is written as its decimal text. A text whose bytes are valid UTF-8 is
// written as that text; any other byte string (CP932 texts, broken bytes) as a QSettings byte
// array, so every byte sequence comes back unchanged. Section and key names are kept byte for
// byte (QSettings escapes each byte that is not a letter, digit, "_", "-" or "." as %XX).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/memory_settings_store.h"
#include "app/settings/settings_store.h"

namespace vorla {

inline constexpr std::string_view kSettingsCompany = "PeltoSounds";
inline constexpr std::string_view kApplicationTitle = "Vorla / Vorla95 MIDI Player";

class IniSettingsStore : public SettingsStore {
public:
    // path: the file (OS bytes); it need not exist. Lines that cannot be read are skipped, and a
    // value that cannot be read is missing, so its reader gets the default. A file that exists but
    // cannot be read at all (no permission) gives an empty store that never replaces the file.
    explicit IniSettingsStore(std::string path);
    ~IniSettingsStore() override;  // writes pending changes (the result is lost; call flush())
    IniSettingsStore(const IniSettingsStore&) = delete;
    IniSettingsStore& operator=(const IniSettingsStore&) = delete;

    // $XDG_CONFIG_HOME/PeltoSounds/<title with "/" as "-">.ini; ~/.config when XDG_CONFIG_HOME is
    // unset, empty or not absolute.
    static std::string programSettingsPath();
    // The title's "/" cannot stand in a file name: "Vorla - Vorla95 MIDI Player.ini".
    static std::string programSettingsFileName();

    const std::string& path() const noexcept { return path_; }

    int64_t readNumber(std::string_view section, std::string_view key, int64_t fallback) const override;
    std::string readText(std::string_view section, std::string_view key, std::string_view fallback) const override;
    void writeNumber(std::string_view section, std::string_view key, int64_t value) override;
    void writeText(std::string_view section, std::string_view key, std::string_view value) override;
    bool contains(std::string_view section, std::string_view key) const override;
    void deleteSection(std::string_view section) override;
    void deleteValue(std::string_view section, std::string_view key) override;
    std::vector<std::string> childSections(std::string_view section) const override;
    // Writes the file when anything changed since it was read or last written (creating its
    // folder); false when it could not be written (or was unreadable when opened), and the old
    // file is then left as it was.
    bool flush() override;

private:
    bool writeFile();

    std::string path_;
    MemorySettingsStore values_;
    bool readable_ = true;  // false: the file exists but could not be read
    std::mutex flushMutex_;
    uint64_t savedChanges_ = 0;
};

}  // namespace vorla
