// The lists' songs on the system clipboard and in drags: the "VorlaMidiFileInfo" block as
// application/x-vorla-midi-file-info, and the songs' files as text/uri-list so that a file
// manager takes them (archive members have no file of their own and are left out there).
#pragma once

#include <QMimeData>
#include <string>
#include <vector>

#include "app/library/library_services.h"

namespace vorla {

inline constexpr char kSongsMimeType[] = "application/x-vorla-midi-file-info";

// New mime data holding the block and the uri list of its records' paths.
QMimeData* songsMimeData(const std::string& block);
// The local files of a uri list (a file manager's copy or drag), as path bytes.
std::vector<std::string> localPaths(const QMimeData* mime);

class QtListClipboard final : public Clipboard {
public:
    bool open() override;
    void close() override {}
    bool empty() override;
    std::optional<std::string> data() override;
    bool setData(const std::string& block) override;
    // The local files on the clipboard when it holds no block of ours.
    std::vector<std::string> filesOnly();
};

}  // namespace vorla
