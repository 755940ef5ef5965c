// Capture devices for tests: instead of playing, device N appends every message it is sent to
// DIR/device-N.log, one line per message: the monotonic clock in microseconds, a space, and
// the message bytes as two-digit upper-case hex separated by spaces, e.g.
//   "123456789 90 3C 64". Other tools read these files: the format stays exactly this.
#pragma once

#include <memory>
#include <string>

#include "engine/platform/midi_device.h"

namespace vorla {

inline constexpr int kCaptureDeviceCount = 4;

class CaptureDevice final : public MidiOutDevice {
public:
    // Opens (creates or appends to) DIR/device-N.log; nullptr when it cannot be opened.
    static std::unique_ptr<CaptureDevice> open(const std::string& folder, int number) noexcept;
    ~CaptureDevice() override;
    CaptureDevice(const CaptureDevice&) = delete;
    CaptureDevice& operator=(const CaptureDevice&) = delete;

    bool sendShort(const uint8_t* bytes, size_t count) noexcept override;
    bool sendLong(const uint8_t* bytes, size_t count) noexcept override;

    static std::string logPath(const std::string& folder, int number);
    static std::string deviceName(int number);

private:
    explicit CaptureDevice(int fd) noexcept : fd_(fd) {}
    bool writeLine(const uint8_t* bytes, size_t count) noexcept;

    int fd_;
};

}  // namespace vorla
