// The Recomposer converter: RCP (.rcp/.r36) and G36 (.g36/.g18) files into a format-1 image
// with one track chunk per Recomposer track.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/formats/image_writer.h"
#include "engine/formats/recomposer_track.h"
#include "engine/formats/song_memory.h"

namespace vorla {

class RecomposerConverter {
public:
    // A converted image holds at most 4 MiB. Recomposer files are small; an image past this is
    // a loop repeating for ever, and the bound keeps such a song from taking the whole room
    // the writer has for the largest standard MIDI files.
    static constexpr size_t kMaxImageBytes = size_t{4} << 20;
    static_assert(kMaxImageBytes <= ImageWriter::kCapacity);
    // Room kept free at the end of the image so every track can still be ended once the image
    // is nearly full: a runaway track stops writing events when less than this is left.
    static constexpr size_t kImageReserve = 65536;
    // A track stops before its time would pass this many ticks (deltas stay below 2^28).
    static constexpr uint32_t kMaxTrackTicks = 0x0FFF0000;

    // Converts the file bytes held in song (song.size() bytes) into a format-1 image that is
    // committed into song. A damaged track is converted as far as it goes. false only when
    // the image cannot be built (no memory); the song block is then released.
    bool convert(RecomposerKind kind, SongMemory& song, ImageWriter& writer) noexcept;
    // Setup file names the header gave (empty when none); valid after convert().
    const std::string& cm6Name() const noexcept { return cm6Name_; }
    const std::string& gsdName() const noexcept { return gsdName_; }

    // The Yamaha registers r1..r6 of G36 commands 0xD0..0xD3: 0 when the engine starts, kept
    // from one conversion to the next.
    const std::array<uint8_t, 6>& yamahaRegisters() const noexcept { return yamaha_; }
    // Tracks of the last conversion that a limit stopped (damaged or endless data).
    uint32_t limitedTracks() const noexcept { return limitedTracks_; }

private:
    std::string cm6Name_;
    std::string gsdName_;
    std::array<uint8_t, 6> yamaha_{};
    uint32_t limitedTracks_ = 0;
};

}  // namespace vorla
