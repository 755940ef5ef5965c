// The setup files a Recomposer song may name: a .cm6 file (LA/PCM sound module, Roland model id
// 0x16) and a .gsd file (GS sound module, model id 0x42). Each is sent as a fixed series of
// Roland data-set messages F0 41 10 <model> 12 a1 a2 a3 <data> sum F7, gathered into batches.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorla {

inline constexpr size_t kCm6FileSize = 22595;  // bytes of a .cm6 file the sender reads
inline constexpr size_t kGsdFileSize = 2673;   // bytes of a .gsd file the sender reads

// Where the messages go: in the engine, the port table's batch (one long message of under 500
// bytes through the first entry); in tests, a recorder.
class SetupSink {
public:
    virtual ~SetupSink() = default;
    virtual void append(const uint8_t* bytes, size_t count) noexcept = 0;
    virtual void flush() noexcept = 0;
};

using SetupMessage = std::vector<uint8_t>;
using SetupWait = std::function<void(std::chrono::milliseconds)>;

// F0 41 10 model 12 a1 a2 a3 data sum F7 with sum = (0 - (a1 + a2 + a3 + data)) mod 128.
SetupMessage rolandDataSet(uint8_t model, uint8_t a1, uint8_t a2, uint8_t a3, const uint8_t* data, size_t count);

// The messages of a file's first bytes, in sending order. A file shorter than the sender
// expects gives the messages whose bytes it holds: a message that would need a byte past its
// end is left out, so nothing past the file is ever sent.
std::vector<SetupMessage> cm6Messages(const uint8_t* file, size_t size);
std::vector<SetupMessage> gsdMessages(const uint8_t* file, size_t size);

// Reads the file, waits 50 ms (through wait), appends every message to sink and flushes it.
// false (nothing sent, no wait) when the file cannot be opened.
bool sendCm6File(const std::string& path, SetupSink& sink, const SetupWait& wait);
bool sendGsdFile(const std::string& path, SetupSink& sink, const SetupWait& wait);

}  // namespace vorla
