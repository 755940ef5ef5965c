// The program's settings: sections (nested with "/", e.g. "MidiMode/GS/Port1") holding number
// and text values. Reads give the caller's default for anything missing or unreadable.
// Texts are CP932 bytes, as the program keeps them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorla {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    virtual int64_t readNumber(std::string_view section, std::string_view key, int64_t fallback) const = 0;
    virtual std::string readText(std::string_view section, std::string_view key, std::string_view fallback) const = 0;
    virtual void writeNumber(std::string_view section, std::string_view key, int64_t value) = 0;
    virtual void writeText(std::string_view section, std::string_view key, std::string_view value) = 0;
    virtual bool contains(std::string_view section, std::string_view key) const = 0;
    // Removes the section with every value and section below it.
    virtual void deleteSection(std::string_view section) = 0;
    virtual void deleteValue(std::string_view section, std::string_view key) = 0;
    // Names of the sections directly below section.
    virtual std::vector<std::string> childSections(std::string_view section) const = 0;
    // Writes pending changes to their medium (atomically for a file); false on failure.
    virtual bool flush() = 0;
};

}  // namespace vorla
