// Reading what the capture devices logged (VORLA_MIDI_CAPTURE=DIR): DIR/device-N.log, one
// line per message, "<monotonic microseconds> <hex byte> <hex byte> ...". Header-only, so the
// engine tests and the export tests (which drive the real .so) can both use it.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorla::test {

struct CapturedMessage {
    uint64_t micros = 0;         // CLOCK_MONOTONIC when the device was sent the message
    std::vector<uint8_t> bytes;  // the message as sent
};

inline std::string captureLogPath(const std::string& dir, int device) {
    return dir + "/device-" + std::to_string(device) + ".log";
}

// Every message device N logged, in order. A missing file is an empty log; a line that is not
// in the format throws std::runtime_error, so a test fails loudly on a broken log.
inline std::vector<CapturedMessage> readCapture(const std::string& dir, int device) {
    std::vector<CapturedMessage> out;
    std::ifstream in(captureLogPath(dir, device));
    std::string line;
    while (std::getline(in, line)) {
        CapturedMessage m;
        size_t i = 0;
        if (line.empty() || line[0] < '0' || line[0] > '9') throw std::runtime_error("bad capture line: " + line);
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') m.micros = m.micros * 10 + (line[i++] - '0');
        while (i < line.size()) {
            auto hex = [&](char c) -> int {
                if (c >= '0' && c <= '9') return c - '0';
                if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                return -1;
            };
            if (i + 2 >= line.size() || line[i] != ' ' || hex(line[i + 1]) < 0 || hex(line[i + 2]) < 0) {
                throw std::runtime_error("bad capture line: " + line);
            }
            m.bytes.push_back(static_cast<uint8_t>(hex(line[i + 1]) * 16 + hex(line[i + 2])));
            i += 3;
        }
        if (m.bytes.empty()) throw std::runtime_error("capture line without bytes: " + line);
        out.push_back(std::move(m));
    }
    return out;
}

// The byte lists alone, for comparing with a table of expected messages.
inline std::vector<std::vector<uint8_t>> capturedBytes(const std::string& dir, int device) {
    std::vector<std::vector<uint8_t>> out;
    for (auto& m : readCapture(dir, device)) out.push_back(std::move(m.bytes));
    return out;
}

// A fresh folder named in VORLA_MIDI_CAPTURE for the life of the object; set it before the
// device list (or the engine library) is created. The folder is removed afterwards.
class CaptureFolder {
public:
    CaptureFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorla-capture-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
        path_ = name.data();
        setenv("VORLA_MIDI_CAPTURE", path_.c_str(), 1);
    }
    ~CaptureFolder() {
        unsetenv("VORLA_MIDI_CAPTURE");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    CaptureFolder(const CaptureFolder&) = delete;
    CaptureFolder& operator=(const CaptureFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace vorla::test
