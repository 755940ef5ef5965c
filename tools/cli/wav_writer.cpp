#include "tools/cli/wav_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace vorla::cli {

namespace {

constexpr int kChannels = 2;
constexpr int kBytesPerSample = 2;
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;  // RIFF sizes are 32-bit

void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void header(uint8_t* h, int32_t rate, uint32_t dataBytes) {
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);  // PCM
    put16(h + 22, kChannels);
    put32(h + 24, static_cast<uint32_t>(rate));
    put32(h + 28, static_cast<uint32_t>(rate) * kChannels * kBytesPerSample);
    put16(h + 32, kChannels * kBytesPerSample);
    put16(h + 34, 8 * kBytesPerSample);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
}

}  // namespace

WavWriter::~WavWriter() { abandon(); }

bool WavWriter::open(const std::string& path, int32_t sampleRate, std::string& error) {
    abandon();
    path_ = path;
    temporary_ = path + ".part";
    rate_ = sampleRate;
    frames_ = nonSilent_ = 0;
    failed_ = false;
    file_ = std::fopen(temporary_.c_str(), "wb");
    if (!file_) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    uint8_t h[44];
    header(h, rate_, 0);
    if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) {
        error = path + ": " + std::strerror(errno);
        abandon();
        return false;
    }
    return true;
}

bool WavWriter::write(const float* samples, size_t frames) {
    if (!file_ || failed_) return false;
    if ((frames_ + frames) * kChannels * kBytesPerSample > kMaxDataBytes) {
        failed_ = true;
        errno = EFBIG;
        return false;
    }
    std::vector<uint8_t> bytes(frames * kChannels * kBytesPerSample);
    for (size_t i = 0; i < frames * kChannels; ++i) {
        float v = samples[i];
        if (!(v > -1.0f)) v = -1.0f;  // NaN too
        if (v > 1.0f) v = 1.0f;
        auto s = static_cast<int16_t>(std::lround(v * 32767.0f));
        if (s != 0) ++nonSilent_;
        put16(bytes.data() + 2 * i, static_cast<uint16_t>(s));
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        failed_ = true;
        return false;
    }
    frames_ += frames;
    return true;
}

bool WavWriter::finish(std::string& error) {
    if (!file_) {
        error = path_ + ": not open";
        return false;
    }
    uint8_t h[44];
    header(h, rate_, static_cast<uint32_t>(frames_ * kChannels * kBytesPerSample));
    bool ok = !failed_ && std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, file_) == sizeof h &&
              std::fflush(file_) == 0;
    int savedErrno = errno;
    if (std::fclose(file_) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    file_ = nullptr;
    if (ok && std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlink(temporary_.c_str());
        error = path_ + ": " + std::strerror(savedErrno);
    }
    return ok;
}

void WavWriter::abandon() noexcept {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
        ::unlink(temporary_.c_str());
    }
}

}  // namespace vorla::cli
