// Names with a number in them ("s12.mid", "/m/S3.MID") for tests that make many songs, modes or
// folders. Built by appending: GCC 12 at -O3 reports a false -Wrestrict overlap inside the
// insertion at the front that `"s" + std::to_string(n)` compiles to.
#pragma once

#include <string>
#include <string_view>

namespace vorla::test {

inline std::string numberedName(std::string_view prefix, long long number, std::string_view suffix = {}) {
    std::string name(prefix);
    name += std::to_string(number);
    name += suffix;
    return name;
}

}  // namespace vorla::test
