#include "engine/platform/capture_device.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <vector>

#include "shared/file_io.h"

namespace vorla {

std::string CaptureDevice::logPath(const std::string& folder, int number) {
    return folder + "/device-" + std::to_string(number) + ".log";
}

std::string CaptureDevice::deviceName(int number) { return "Capture " + std::to_string(number); }

std::unique_ptr<CaptureDevice> CaptureDevice::open(const std::string& folder, int number) noexcept {
    try {
        std::string path = logPath(folder, number);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return nullptr;
        std::unique_ptr<CaptureDevice> device(new (std::nothrow) CaptureDevice(fd));
        if (!device) ::close(fd);
        return device;
    } catch (...) {  // no memory for the path: the device cannot be opened
        return nullptr;
    }
}

CaptureDevice::~CaptureDevice() { ::close(fd_); }

bool CaptureDevice::sendShort(const uint8_t* bytes, size_t count) noexcept {
    return count > 0 && count <= 3 && writeLine(bytes, count);
}

bool CaptureDevice::sendLong(const uint8_t* bytes, size_t count) noexcept {
    return count > 0 && writeLine(bytes, count);
}

// The whole line goes out in one write on an O_APPEND descriptor, so lines of two devices
// opened on the same file (the mapper and Capture 0) never interleave.
bool CaptureDevice::writeLine(const uint8_t* bytes, size_t count) noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long long micros =
        static_cast<unsigned long long>(now.tv_sec) * 1000000ull + static_cast<unsigned long long>(now.tv_nsec) / 1000;
    static constexpr char kHex[] = "0123456789ABCDEF";
    try {
        std::vector<char> line(24 + count * 3);
        int head = std::snprintf(line.data(), line.size(), "%llu", micros);
        if (head < 0) return false;
        size_t at = static_cast<size_t>(head);
        for (size_t i = 0; i < count; ++i) {
            line[at++] = ' ';
            line[at++] = kHex[bytes[i] >> 4];
            line[at++] = kHex[bytes[i] & 0x0F];
        }
        line[at++] = '\n';
        return writeAll(fd_, line.data(), at);
    } catch (...) {  // called on the timer thread: a line that cannot be built is a failed send
        return false;
    }
}

}  // namespace vorla
