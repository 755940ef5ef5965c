/*
 * Turns blocks of stereo float samples into 16-bit PCM and writes them as a WAV to a file or
 * standard output. open() writes a 44-byte header, write() converts into a buffer that is passed
 * on in large pieces, and finish() writes the rest, fills in the true sizes where the output
 * allows it, and commits. A failure in write() is remembered with its error number, so later
 * writes are refused and finish() reports the first cause.
 */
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

// The RIFF size counts what follows its own field: the 44 header bytes less the first 8, hence 36,
// plus the data.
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
    rate_ = sampleRate;
    frames_ = nonSilent_ = clipped_ = 0;
    peak_ = 0;
    failed_ = false;
    failedErrno_ = 0;
    if (!(path == "-" ? file_.beginStandardOutput(error) : file_.begin(path, 0666, error))) return false;
    open_ = true;
    uint8_t h[44];
    // A stream cannot go back to fill in the sizes: they say "as long as it goes".
    header(h, rate_, file_.direct() ? static_cast<uint32_t>(kMaxDataBytes) : 0);
    if (file_.direct()) put32(h + 4, 0xFFFFFFFFu);
    if (!writeAll(file_.fd(), h, sizeof h)) {
        error = path + ": " + std::strerror(errno);
        abandon();
        return false;
    }
    return true;
}

// The buffer is emptied even on failure, so the caller must take errno at once and not try again.
bool WavWriter::flush() {
    if (buffer_.empty()) return true;
    bool ok = writeAll(file_.fd(), buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
}

bool WavWriter::write(const float* samples, size_t frames) {
    if (!open_ || failed_) return false;
    // Checked before anything is converted, so a block that would overflow the 32-bit sizes is
    // refused whole.
    if ((frames_ + frames) * kChannels * kBytesPerSample > kMaxDataBytes) {
        failed_ = true;
        failedErrno_ = EFBIG;
        return false;
    }
    const size_t start = buffer_.size();
    buffer_.resize(start + frames * kChannels * kBytesPerSample);
    for (size_t i = 0; i < frames * kChannels; ++i) {
        float v = samples[i];
        const float magnitude = std::fabs(v);
        if (magnitude > peak_) peak_ = magnitude;
        if (magnitude > 1.0f) ++clipped_;
        // Written as a negated comparison because any comparison with NaN is false.
        if (!(v > -1.0f)) v = -1.0f;  // NaN too
        if (v > 1.0f) v = 1.0f;
        // Scaling by 32767 keeps both ends in range: 0.5 becomes 16384 and -1.0 becomes -32767.
        auto s = static_cast<int16_t>(std::lround(v * 32767.0f));
        if (s != 0) ++nonSilent_;
        put16(buffer_.data() + start + 2 * i, static_cast<uint16_t>(s));
    }
    frames_ += frames;
    // Written in pieces of about 64 KiB: a full disk is found while rendering, not at the end.
    if (buffer_.size() >= 65536 && !flush()) {
        failed_ = true;
        failedErrno_ = errno ? errno : EIO;
        return false;
    }
    return true;
}

bool WavWriter::finish(std::string& error) {
    if (!open_) {
        error = path_ + ": not open";
        return false;
    }
    bool ok = !failed_ && flush();
    if (ok && !file_.direct()) {
        uint8_t h[44];
        header(h, rate_, static_cast<uint32_t>(frames_ * kChannels * kBytesPerSample));
        // Writes over the header at offset 0, where open() had put zero sizes.
        ok = ::pwrite(file_.fd(), h, sizeof h, 0) == static_cast<ssize_t>(sizeof h);
    }
    if (!ok) {
        // An error number saved by write() wins, as errno may have changed since.
        if (!failedErrno_) failedErrno_ = errno ? errno : EIO;
        error = path_ + ": " + std::strerror(failedErrno_);
        abandon();
        return false;
    }
    open_ = false;
    return file_.commit(error);
}

void WavWriter::abandon() noexcept {
    file_.abandon();
    buffer_.clear();
    open_ = false;
}

}  // namespace vorla::cli
