// Settings held in memory only: the store of tests, and the working copy of the file store.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/settings/settings_store.h"

namespace vorla {

// Joins section and key into one path of "/"-separated names: empty names (a leading, trailing or
// doubled "/") are dropped, so "MidiMode//GS/" and "MidiMode/GS" name the same section.
std::string normaliseSettingsPath(std::string_view section, std::string_view key = {});

// A decimal whole number with an optional sign and nothing else (blanks around it allowed);
// false for anything else, also for a number outside the 64-bit range.
bool parseSettingsNumber(std::string_view text, int64_t& value) noexcept;

class MemorySettingsStore : public SettingsStore {
public:
    using Value = std::variant<int64_t, std::string>;

    MemorySettingsStore() = default;
    MemorySettingsStore(const MemorySettingsStore& other);
    MemorySettingsStore& operator=(const MemorySettingsStore& other);

    // A number is read from a number, or from a text that is a decimal number; a text is read
    // from a text, or from a number as its decimal form. Anything else gives the fallback.
    int64_t readNumber(std::string_view section, std::string_view key, int64_t fallback) const override;
    std::string readText(std::string_view section, std::string_view key, std::string_view fallback) const override;
    void writeNumber(std::string_view section, std::string_view key, int64_t value) override;
    void writeText(std::string_view section, std::string_view key, std::string_view value) override;
    bool contains(std::string_view section, std::string_view key) const override;
    void deleteSection(std::string_view section) override;
    void deleteValue(std::string_view section, std::string_view key) override;
    std::vector<std::string> childSections(std::string_view section) const override;
    bool flush() override { return true; }

    // Every value by its full path ("MidiMode/GS/Port1/DeviceID"), in byte order.
    std::map<std::string, Value> values() const;
    // Replaces every value (the file store loads through this).
    void assign(std::map<std::string, Value> values);
    // Count of changes since construction (lets the file store skip writing an unchanged file).
    uint64_t changeCount() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, Value> values_;
    uint64_t changes_ = 0;
};

}  // namespace vorla
