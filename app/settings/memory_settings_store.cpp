/*
 * Keeps settings in one sorted map from a full path to a number or a text. Access by section and
 * key first reduces both to a path of names joined by single slashes, then locks the mutex and
 * works on the map. Because the map is sorted, a section is the unbroken run of paths that begin
 * with its name and a slash. Changes raise a counter under the same lock, so a caller can compare
 * counts to learn whether there is something new to save. The mutex is not recursive, so a method
 * must not call another locking method while it holds the lock.
 */
#include "app/settings/memory_settings_store.h"

#include <charconv>
#include <optional>
#include <set>

namespace vorla {
namespace {

// Whether a held value reads as text: a number and its decimal text are written to the file
// alike, so writing one over the other changes nothing.
bool sameValue(const MemorySettingsStore::Value& held, std::string_view text) {
    // The comparison uses the plain decimal form: a held 5 equals "5" but not "05" or "+5".
    if (auto* number = std::get_if<int64_t>(&held)) return std::to_string(*number) == text;
    return std::get<std::string>(held) == text;
}

void appendNames(std::string& path, std::string_view names) {
    size_t start = 0;
    while (start <= names.size()) {
        size_t end = names.find('/', start);
        if (end == std::string_view::npos) end = names.size();
        // Empty names are skipped: "/a//b/" appends a and b, giving "a/b". A path that already has
        // names gets a slash first, which is how a key is joined to its section.
        if (end > start) {
            if (!path.empty()) path += '/';
            path.append(names.substr(start, end - start));
        }
        start = end + 1;
    }
}

// The path of a value; none when the key names nothing (empty or only "/").
std::optional<std::string> valuePath(std::string_view section, std::string_view key) {
    // The key is checked alone, because joining it first would let an empty key address the
    // section's own path. A key may contain slashes: section "a" with key "b/c" is the same value
    // as section "a/b" with key "c".
    std::string keyPath = normaliseSettingsPath(key);
    if (keyPath.empty()) return std::nullopt;
    std::string path = normaliseSettingsPath(section);
    if (!path.empty()) path += '/';
    path += keyPath;
    return path;
}

// Every path below section (section itself excluded): the prefix "section/", or all for the root.
std::string childPrefix(std::string_view section) {
    // The closing slash keeps section "GS" from matching a path such as "GS2/Port".
    std::string prefix = normaliseSettingsPath(section);
    if (!prefix.empty()) prefix += '/';
    return prefix;
}

}  // namespace

std::string normaliseSettingsPath(std::string_view section, std::string_view key) {
    std::string path;
    appendNames(path, section);
    appendNames(path, key);
    return path;
}

bool parseSettingsNumber(std::string_view text, int64_t& value) noexcept {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // A digit must follow the plus; from_chars would otherwise accept the minus in "+-5".
        if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    }
    int64_t parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed, 10);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    // Assigned only on success, so the caller's variable is untouched when the result is false.
    value = parsed;
    return true;
}

// Only the other store needs locking, as nobody else can see this one yet. The copy gets its own
// mutex and its change count starts at 0.
MemorySettingsStore::MemorySettingsStore(const MemorySettingsStore& other) : SettingsStore() {
    std::lock_guard lock(other.mutex_);
    values_ = other.values_;
}

MemorySettingsStore& MemorySettingsStore::operator=(const MemorySettingsStore& other) {
    if (this != &other) {
        // scoped_lock takes both mutexes without deadlock, even if another thread assigns in the
        // opposite direction. The self-assignment test comes first because the same mutex must not
        // be locked twice.
        std::scoped_lock lock(mutex_, other.mutex_);
        values_ = other.values_;
        // This store's own count goes on rising; taking over the other's could make a change look
        // like none.
        ++changes_;
    }
    return *this;
}

int64_t MemorySettingsStore::readNumber(std::string_view section, std::string_view key, int64_t fallback) const {
    auto path = valuePath(section, key);
    if (!path) return fallback;
    std::lock_guard lock(mutex_);
    auto it = values_.find(*path);
    if (it == values_.end()) return fallback;
    if (auto* number = std::get_if<int64_t>(&it->second)) return *number;
    int64_t parsed = 0;
    return parseSettingsNumber(std::get<std::string>(it->second), parsed) ? parsed : fallback;
}

std::string MemorySettingsStore::readText(std::string_view section, std::string_view key,
                                          std::string_view fallback) const {
    auto path = valuePath(section, key);
    if (!path) return std::string(fallback);
    std::lock_guard lock(mutex_);
    auto it = values_.find(*path);
    if (it == values_.end()) return std::string(fallback);
    if (auto* number = std::get_if<int64_t>(&it->second)) return std::to_string(*number);
    return std::get<std::string>(it->second);
}

void MemorySettingsStore::writeNumber(std::string_view section, std::string_view key, int64_t value) {
    auto path = valuePath(section, key);
    if (!path) return;
    std::lock_guard lock(mutex_);
    // try_emplace leaves an existing entry as it is, so the old value is still there to compare
    // with.
    auto [it, added] = values_.try_emplace(*path, value);
    if (!added) {
        // Writing 5 over a held text "5" keeps the text, which readNumber turns into the same
        // number.
        if (sameValue(it->second, std::to_string(value))) return;  // nothing to save again
        it->second = value;
    }
    ++changes_;
}

void MemorySettingsStore::writeText(std::string_view section, std::string_view key, std::string_view value) {
    auto path = valuePath(section, key);
    if (!path) return;
    std::lock_guard lock(mutex_);
    auto [it, added] = values_.try_emplace(*path, std::string(value));
    if (!added) {
        // A held number 5 stays a number when "5" is written, while "05" replaces it with a text
        // and counts as a change.
        if (sameValue(it->second, value)) return;
        it->second = std::string(value);
    }
    ++changes_;
}

bool MemorySettingsStore::contains(std::string_view section, std::string_view key) const {
    auto path = valuePath(section, key);
    if (!path) return false;
    std::lock_guard lock(mutex_);
    return values_.count(*path) != 0;
}

void MemorySettingsStore::deleteSection(std::string_view section) {
    std::string prefix = childPrefix(section);
    std::lock_guard lock(mutex_);
    // An empty section, or one made only of slashes, is the root and clears the whole store.
    if (prefix.empty()) {
        values_.clear();
    } else {
        // A value named like the section goes too, as a registry key and its default value do.
        values_.erase(prefix.substr(0, prefix.size() - 1));
        // For the prefix "a/" the run holds "a/b" and "a/c/d" but not "ab".
        auto first = values_.lower_bound(prefix);
        auto last = first;
        while (last != values_.end() && last->first.starts_with(prefix)) ++last;
        values_.erase(first, last);
    }
    ++changes_;
}

void MemorySettingsStore::deleteValue(std::string_view section, std::string_view key) {
    auto path = valuePath(section, key);
    if (!path) return;
    std::lock_guard lock(mutex_);
    // Deleting a value that is not there leaves the count alone.
    if (values_.erase(*path) != 0) ++changes_;
}

std::vector<std::string> MemorySettingsStore::childSections(std::string_view section) const {
    std::string prefix = childPrefix(section);
    std::set<std::string> names;
    std::lock_guard lock(mutex_);
    // With "a/x/1", "a/x/2" and "a/y" stored, section "a" yields just x: the set merges
    // duplicates, and y has no further slash, so it is a value and not a section.
    for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.starts_with(prefix); ++it) {
        std::string_view rest = std::string_view(it->first).substr(prefix.size());
        size_t slash = rest.find('/');
        if (slash != std::string_view::npos) names.emplace(rest.substr(0, slash));
    }
    return {names.begin(), names.end()};
}

// Returns a copy, so the caller can walk it without the lock while other threads write.
std::map<std::string, MemorySettingsStore::Value> MemorySettingsStore::values() const {
    std::lock_guard lock(mutex_);
    return values_;
}

// The paths are taken as given, so they must already be in the form normaliseSettingsPath produces
// or lookups will miss them. The call counts as a change even when the contents are equal, so a
// caller comparing counts should take its mark afterwards.
void MemorySettingsStore::assign(std::map<std::string, Value> values) {
    std::lock_guard lock(mutex_);
    values_ = std::move(values);
    ++changes_;
}

uint64_t MemorySettingsStore::changeCount() const {
    // Writers change the counter under this mutex, so reading it without the lock would be a data
    // race.
    std::lock_guard lock(mutex_);
    return changes_;
}

}  // namespace vorla
