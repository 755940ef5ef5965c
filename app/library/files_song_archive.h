// The library's archive access over the program's LZH operations (app/files).
#pragma once

#include "app/archive/archive_access.h"
#include "app/library/library_services.h"

namespace vorla {

class FilesSongArchive final : public SongArchive {
public:
    // access stays the caller's (the program shares one ArchiveAccess).
    explicit FilesSongArchive(archive::ArchiveAccess& access) : access_(access) {}

    bool available() const override { return access_.available(); }
    // The song members (".mid", ".rcp", ".r36", ".g18", ".g36"): only they can enter the library.
    std::optional<std::vector<std::string>> listMembers(const std::string& archive) override;
    // Into a file of its own, never written under the member's base name, so that the length
    // worker and the user-interface thread never share a temporary file (they may extract the
    // same member at once, and two archives may hold members of the same name).
    std::optional<std::string> extract(const std::string& archive, const std::string& member) override;
    // In one pass over the archive, each member into a file of its own too.
    bool extractEach(const std::string& archive, const TakeExtracted& take) override;

private:
    archive::ArchiveAccess& access_;
};

}  // namespace vorla
