// What the text viewer shows: at most 61439 bytes of a file or of a text in memory, as UTF-8
// when the bytes are valid UTF-8, else read as CP932.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorla {

inline constexpr size_t kViewerTextLimit = 61439;

// Cuts at the limit without splitting a character, then converts to UTF-8.
std::string viewerTextOf(std::string_view bytes);
// nullopt when the file cannot be opened or read.
std::optional<std::string> readViewerFile(const std::string& path);

}  // namespace vorla
