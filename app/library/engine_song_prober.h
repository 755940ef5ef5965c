// The song probes over the engine's exports: vorGetFileTitle and vorGetFileLength.
#pragma once

#include "app/library/library_services.h"
#include "shared/engine_api.h"

namespace vorla {

struct ProbeFunctions {
    int32_t (*title)(const void* source, char* title, char* memo, FileInformation* info) = nullptr;
    int32_t (*length)(const void* source) = nullptr;
};

class EngineSongProber final : public SongProber {
public:
    // The exports of a loaded engine; the api must outlive the prober.
    explicit EngineSongProber(const EngineApi& api);
    // Any pair of functions with the exports' contract (the engine linked in, in benchmarks).
    explicit EngineSongProber(ProbeFunctions functions) : functions_(functions) {}

    // nullopt when the engine answers 0 (not recognised, cannot be opened) or is not bound.
    std::optional<TitleProbe> probeTitle(const std::string& file) override;
    int32_t probeLength(const std::string& file) override;

private:
    ProbeFunctions functions_;  // the engine's probes keep no state: any thread may call them
};

}  // namespace vorla
