#include "app/shell/viewer_text.h"

#include <filesystem>
#include <fstream>

#include "shared/cp932.h"

namespace vorla {
namespace {

// Drops a UTF-8 sequence that the cut left incomplete.
std::string_view trimUtf8Tail(std::string_view text) {
    size_t start = text.size();
    for (int back = 0; back < 4 && start > 0; ++back) {
        const unsigned char c = static_cast<unsigned char>(text[start - 1]);
        if ((c & 0xC0) != 0x80) {
            --start;
            break;
        }
        --start;
    }
    if (start == text.size()) return text;
    const unsigned char lead = static_cast<unsigned char>(text[start]);
    const size_t length = lead < 0x80           ? 1
                          : (lead >> 5) == 0x6  ? 2
                          : (lead >> 4) == 0xE  ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 0;
    if (length != 0 && start + length > text.size()) return text.substr(0, start);
    return text;
}

// Drops a CP932 lead byte whose second byte the cut took away.
std::string_view trimCp932Tail(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        if (cp932::isLeadByte(static_cast<unsigned char>(text[i]))) {
            if (i + 1 >= text.size()) return text.substr(0, i);
            i += 2;
        } else {
            ++i;
        }
    }
    return text;
}

}  // namespace

std::string viewerTextOf(std::string_view bytes) {
    const bool cut = bytes.size() > kViewerTextLimit;
    if (cut) bytes = bytes.substr(0, kViewerTextLimit);
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (cp932::isValidUtf8(cut ? trimUtf8Tail(bytes) : bytes)) return std::string(cut ? trimUtf8Tail(bytes) : bytes);
    return cp932::toUtf8(cut ? trimCp932Tail(bytes) : bytes);
}

std::optional<std::string> readViewerFile(const std::string& path) {
    // Only a regular file: a FIFO would hold the program until something writes to it.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string data(kViewerTextLimit, '\0');
    file.read(data.data(), static_cast<std::streamsize>(data.size()));
    if (file.bad()) return std::nullopt;
    data.resize(static_cast<size_t>(file.gcount()));
    // A folder opens but gives no bytes and a read error.
    if (data.empty() && !file.eof()) return std::nullopt;
    char extra = 0;
    const bool more = static_cast<bool>(file.get(extra));
    if (more) data.push_back(extra);  // marks the cut, so a character is not split
    return viewerTextOf(data);
}

}  // namespace vorla
