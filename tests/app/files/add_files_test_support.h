// The add-files tests' real parts: the engine's title probe and the LZH library behind the
// library's service interfaces, as the program wires them.
#pragma once

#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/archive/archive_access.h"
#include "app/library/library_services.h"
#include "shared/engine_api.h"

namespace vorla::test {

// The engine's title probe, counting its calls.
class EngineTitles final : public SongProber {
public:
    explicit EngineTitles(const EngineApi& api) : api_(api) {}
    std::optional<TitleProbe> probeTitle(const std::string& file) override {
        ++calls;
        char title[257] = {};
        char memo[361] = {};
        TitleProbe probe;
        if (api_.vorGetFileTitle(file.c_str(), title, memo, &probe.info) == 0) return std::nullopt;
        probe.title.assign(title, strnlen(title, sizeof title));
        probe.memo.assign(memo, strnlen(memo, sizeof memo));
        return probe;
    }
    int32_t probeLength(const std::string&) override { return -1; }
    std::atomic<int> calls{0};  // the search probes from several threads

private:
    const EngineApi& api_;
};

// Hands requests to the archive access, which it refers to but does not own, so the access must
// outlive it. Every failure status becomes nullopt, so a caller cannot tell a missing archive from
// a damaged one.
class LzhSongs final : public SongArchive {
public:
    explicit LzhSongs(archive::ArchiveAccess& access) : access_(access) {}
    bool available() const override { return access_.available(); }
    std::optional<std::vector<std::string>> listMembers(const std::string& path) override {
        std::vector<std::string> names;
        if (access_.listSongs(path, names) != archive::Status::ok) return std::nullopt;
        return names;
    }
    std::optional<std::string> extract(const std::string& path, const std::string& member) override {
        archive::Extracted extracted = access_.extractSong(path, member);
        if (!extracted.ok()) return std::nullopt;
        return extracted.path;
    }

private:
    archive::ArchiveAccess& access_;
};

}  // namespace vorla::test
