// The edge between the program's byte texts and Qt: CP932 texts (names, search strings, titles)
// and paths (the OS's bytes, UTF-8 on Linux; shown as CP932 when they are not valid UTF-8).
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "shared/cp932.h"

namespace vorla {

inline QString fromCp932(std::string_view text) { return QString::fromStdString(cp932::toUtf8(text)); }

// nullopt when a character has no CP932 form.
inline std::optional<std::string> toCp932(const QString& text) { return cp932::fromUtf8(text.toStdString()); }

inline QString fromPathBytes(std::string_view path) {
    return cp932::isValidUtf8(path) ? QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()))
                                    : fromCp932(path);
}

inline std::string toPathBytes(const QString& path) { return path.toStdString(); }

}  // namespace vorla
