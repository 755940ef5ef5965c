// The Recomposer converter: RCP (.rcp/.r36) and G36 (.g36/.g18) files into a format-1 image.
#pragma once

#include <cstdint>
#include <string>

#include "engine/formats/image_writer.h"
#include "engine/formats/song_memory.h"

namespace vorla {

enum class RecomposerKind { Rcp, G36 };

class RecomposerConverter {
public:
    // Converts the file bytes held in song (song.size() bytes) into a format-1 image that is
    // committed into song. false when the file cannot be converted (the load answers 13).
    bool convert(RecomposerKind kind, SongMemory& song, ImageWriter& writer) noexcept;
    // Setup file names the header gave (empty when none); valid after convert().
    const std::string& cm6Name() const noexcept { return cm6Name_; }
    const std::string& gsdName() const noexcept { return gsdName_; }

private:
    std::string cm6Name_;
    std::string gsdName_;
};

}  // namespace vorla
