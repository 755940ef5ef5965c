// Loading a song into the engine (vorSetMidiData) and releasing it (vorUnsetMidiData): read the
// file or the caller's bytes, recognise the format, convert a Recomposer file, check the header,
// select the mode, merge a format-1 file, open the ports, pass the song through the optional SMF
// converter, prepare the sequencer, then serve the companion files (.wrd beside the song, the
// .cm6 and .gsd files a Recomposer header names). Progress texts go to the notification target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/formats/image_writer.h"
#include "engine/formats/load_result.h"
#include "engine/formats/recomposer.h"
#include "engine/formats/setup_senders.h"
#include "engine/formats/song_memory.h"
#include "engine/formats/song_source.h"
#include "shared/mode_table.h"
#include "shared/smfk32.h"
#include "shared/status_block.h"

namespace vorla {

// What a load works with besides the song itself; the engine provides it, tests fake it.
class LoadEnvironment {
public:
    virtual ~LoadEnvironment() = default;
    // A sent (synchronous) notification.
    virtual void send(uint32_t message, uintptr_t wParam, intptr_t lParam) noexcept = 0;
    virtual void setError(uint32_t number) noexcept = 0;
    // nullptr before vorSetPointers.
    virtual StatusBlock* statusBlock() noexcept = 0;
    // vorSetMode.
    virtual void setMode(const char* modeName, const ModeRecord* customMode) noexcept = 0;
    virtual const ModeRecord& currentMode() noexcept = 0;
    // vorInit: 0 done, 1 failed (the error number is set by it); throws when out of memory.
    virtual int32_t initPorts() = 0;
    // Position counters, song end, the mode's reset message to every port; the song is in place.
    virtual void preparePlayback(const SongDescription& song) noexcept = 0;
    // vorStop2 (the clock stops, the ports stay open); the song block is released next.
    virtual void stopClock() noexcept = 0;
    // The SMF converter's entry; nullptr without the plug-in.
    virtual SmfkConvertFn converter() noexcept = 0;
    // The engine's private temp folder ("" when it could not be made).
    virtual std::string tempFolder() = 0;
    // Where the setup senders' messages go (the batch of the port table's first entry).
    virtual SetupSink& setupSink() noexcept = 0;
    // The pause before a setup file is sent.
    virtual void wait(std::chrono::milliseconds duration) noexcept = 0;
};

class SongLoader {
public:
    SongLoader(SongMemory& song, SongDescription& desc, ImageWriter& writer, LoadEnvironment& env) noexcept
        : song_(song), desc_(desc), writer_(writer), env_(env) {}

    // vorSetMidiData: 0 loaded, else a load result above. source is a path or a VorMemorySource.
    int32_t load(const void* source, const char* modeName, const ModeRecord* customMode) noexcept;
    // vorUnsetMidiData.
    void unload() noexcept;

    // The WRD text handed out with VN_WRD_TEXT (the file's bytes, 0x1A, then a 0); nullptr when none.
    const uint8_t* wrdText() const noexcept { return wrd_.get(); }
    bool hasWrd() const noexcept { return wrd_ != nullptr; }
    const std::string& cm6Name() const noexcept { return cm6Name_; }
    const std::string& gsdName() const noexcept { return gsdName_; }

private:
    int32_t loadSteps(const SongSource& source, const char* modeName, const ModeRecord* customMode);
    bool readSource(const SongSource& source, int32_t& result);
    int32_t identify();
    int32_t runConverter();
    void loadWrd(const SongSource& source);
    void sendSetupFiles(const SongSource& source);
    // A failure after reading started: release the song, set the error, end the progress display.
    int32_t failLoaded(int32_t result, uint32_t error) noexcept;
    // A failure that leaves the loaded flag at 1 (the next load or unload clears up).
    int32_t failKeep(int32_t result, uint32_t error, bool progressShown) noexcept;
    void progress(const char* textUtf8) noexcept;
    void setState(uint16_t state) noexcept;

    SongMemory& song_;
    SongDescription& desc_;
    ImageWriter& writer_;
    LoadEnvironment& env_;
    RecomposerConverter recomposer_;
    std::unique_ptr<uint8_t[]> wrd_;
    std::string cm6Name_;
    std::string gsdName_;
};

// The .wrd path of a song: the extension of the last path component replaced by ".wrd";
// empty when that component has no dot.
std::string wrdPathFor(const std::string& songPath);

}  // namespace vorla
