// An output between the sequencer and the real one: everything is passed on, and what was sent
// is recorded with the clock's time, so a test can compare (microseconds, message) pairs with
// a table.
#pragma once

#include <cstdint>
#include <mutex>
#include <ostream>
#include <vector>

#include "engine/platform/timer.h"
#include "engine/playback/sequencer_output.h"
#include "tests/engine/support/smf_builder.h"

namespace vorla::test {

struct TimedMessage {
    uint64_t us;  // since the recording's start
    Bytes bytes;
    bool operator==(const TimedMessage&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const TimedMessage& m) {
    os << m.us << " us:";
    for (uint8_t b : m.bytes) os << ' ' << std::hex << int{b} << std::dec;
    return os;
}

class RecordingOutput final : public SequencerOutput {
public:
    RecordingOutput(SequencerOutput& next, const Timer& clock) noexcept : next_(next), clock_(clock) {}

    // From now on: what sent() returns starts here, its times counted from this moment.
    void start() {
        std::lock_guard lock(mutex_);
        from_ = records_.size();
        originUs_ = clock_.nowUs();
    }
    // What was sent to port (or to every port: -1) since start(). All Sound Off is left out
    // unless asked for.
    std::vector<TimedMessage> sent(int port = 0, bool withSoundOff = false) const {
        std::lock_guard lock(mutex_);
        std::vector<TimedMessage> out;
        for (size_t i = from_; i < records_.size(); ++i) {
            const Record& r = records_[i];
            if (port >= 0 && r.port >= 0 && r.port != port) continue;
            if (r.soundOff && !withSoundOff) continue;
            out.push_back({r.message.us - originUs_, r.message.bytes});
        }
        return out;
    }

    bool portsOpen() const noexcept override { return next_.portsOpen(); }
    bool hasDevice(int port) const noexcept override { return next_.hasDevice(port); }
    int statusPort(int port) const noexcept override { return next_.statusPort(port); }
    void sendShort(int port, const uint8_t* bytes, size_t count) noexcept override {
        record(port, Bytes(bytes, bytes + count));
        next_.sendShort(port, bytes, count);
    }
    bool startLong(int port, const uint8_t* head, size_t headCount, const uint8_t* data,
                   size_t dataCount) noexcept override {
        const bool started = next_.startLong(port, head, headCount, data, dataCount);
        if (started) {
            Bytes whole(head, head + headCount);
            whole.insert(whole.end(), data, data + dataCount);
            record(port, std::move(whole));
        }
        return started;
    }
    bool longPending() const noexcept override { return next_.longPending(); }
    void waitPending() noexcept override { next_.waitPending(); }
    void longMsg(int port, const uint8_t* bytes, uint16_t length) noexcept override {
        record(port, Bytes(bytes, bytes + length));
        next_.longMsg(port, bytes, length);
    }
    void allSoundOff() noexcept override {
        for (uint8_t c = 0; c < 16; ++c) record(-1, {static_cast<uint8_t>(0xB0 | c), 120, 0}, true);
        next_.allSoundOff();
    }

private:
    struct Record {
        int port;  // -1: every port
        bool soundOff;
        TimedMessage message;
    };
    void record(int port, Bytes bytes, bool soundOff = false) noexcept {
        try {
            std::lock_guard lock(mutex_);
            records_.push_back({port, soundOff, {clock_.nowUs(), std::move(bytes)}});
        } catch (...) {
            // Out of memory in a test: the comparison with the table fails and says so.
        }
    }

    SequencerOutput& next_;
    const Timer& clock_;
    mutable std::mutex mutex_;
    std::vector<Record> records_;
    size_t from_ = 0;
    uint64_t originUs_ = 0;
};

}  // namespace vorla::test
