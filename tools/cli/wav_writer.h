// A 16-bit PCM stereo RIFF/WAVE file, written to a fresh temporary and renamed into place when
// finished, so a failed or interrupted render never leaves a half file under the name. A device
// or pipe (/dev/stdout) is written to as it stands, with the sizes a stream cannot know set to
// their largest value, as streaming readers expect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/file_io.h"

namespace vorla::cli {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();  // an unfinished file is removed
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // path "-" is the standard output.
    bool open(const std::string& path, int32_t sampleRate, std::string& error);
    // Interleaved stereo floats, -1..1 (clipped beyond).
    bool write(const float* samples, size_t frames);
    // Fills in the sizes and renames the file into place.
    bool finish(std::string& error);

    uint64_t frames() const noexcept { return frames_; }
    uint64_t nonSilentSamples() const noexcept { return nonSilent_; }
    // The largest magnitude of the synth's samples (1.0 is full scale) and how many were beyond
    // it and clipped.
    float peak() const noexcept { return peak_; }
    uint64_t clippedSamples() const noexcept { return clipped_; }

private:
    void abandon() noexcept;

    bool flush();

    std::string path_;
    FileReplacement file_;
    bool open_ = false;
    std::vector<uint8_t> buffer_;
    int32_t rate_ = 0;
    uint64_t frames_ = 0;
    uint64_t nonSilent_ = 0;
    float peak_ = 0;
    uint64_t clipped_ = 0;
    bool failed_ = false;
    int failedErrno_ = 0;  // why a write failed
};

}  // namespace vorla::cli
