// A 16-bit PCM stereo RIFF/WAVE file, written to a temporary name and renamed into place
// when finished, so a failed or interrupted render never leaves a half file under the name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vorla::cli {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();  // an unfinished file is removed
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool open(const std::string& path, int32_t sampleRate, std::string& error);
    // Interleaved stereo floats, -1..1 (clipped beyond).
    bool write(const float* samples, size_t frames);
    // Fills in the sizes and renames the file into place.
    bool finish(std::string& error);

    uint64_t frames() const noexcept { return frames_; }
    uint64_t nonSilentSamples() const noexcept { return nonSilent_; }

private:
    void abandon() noexcept;

    std::string path_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    int32_t rate_ = 0;
    uint64_t frames_ = 0;
    uint64_t nonSilent_ = 0;
    bool failed_ = false;
};

}  // namespace vorla::cli
