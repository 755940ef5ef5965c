// The least the library core needs around it when nobody watches: a host that answers every
// question yes and shows nothing, and a prober that finds no song. For benchmarks and fuzzing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/library/library_services.h"

namespace vorla::test {

class QuietHost : public LibraryHost {
public:
    bool askYesNo(std::string_view) override { return true; }
    void showMessage(std::string_view) override {}
};

class NoProber : public SongProber {
public:
    std::optional<TitleProbe> probeTitle(const std::string&) override { return std::nullopt; }
    int32_t probeLength(const std::string&) override { return -1; }
};

}  // namespace vorla::test
