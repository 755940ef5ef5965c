// The test SMF converter. It copies a format-0 input and puts a text event in front of the
// first track's events that tells what it was called with:
//   "smfk size=24 jv=0 b=-1 p=-1 m=-1 z=0 args=0,0,0 cfg=<configuration name>"
// so a test that writes the loaded song back out can see the converter was used. A
// configuration name containing "fail" makes it answer failure (0); one containing
// "no-output" makes it answer success without writing anything, one containing "garbage"
// answer success after writing four bytes that are no song.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shared/smfk32.h"

namespace {

using Bytes = std::vector<unsigned char>;

uint32_t be32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

void putBe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t SmfkConvert(int32_t zero1, const char* input, const char* output,
                                                           const char* config, int32_t zero2,
                                                           const SmfkConvertOptions* options, int32_t zero3) {
    std::string cfg = config ? config : "";
    if (cfg.find("fail") != std::string::npos) return 0;
    if (cfg.find("no-output") != std::string::npos) return -1;
    if (cfg.find("garbage") != std::string::npos) {
        std::ofstream(output, std::ios::binary) << "RIFF";
        return -1;
    }
    std::ifstream in(input, std::ios::binary);
    Bytes song((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "MThd" 6 ..., then "MTrk" and its length at 14.
    if (song.size() < 22 || std::memcmp(song.data(), "MThd", 4) != 0 || std::memcmp(song.data() + 14, "MTrk", 4) != 0) {
        return 0;
    }
    char text[400];
    std::snprintf(text, sizeof text, "smfk size=%d jv=%d b=%d p=%d m=%d z=%d args=%d,%d,%d cfg=%s", options->size,
                  options->jv, options->b, options->p, options->minusOne, options->zero, zero1, zero2, zero3,
                  cfg.c_str());
    size_t n = std::strlen(text);
    Bytes event = {0x00, 0xFF, 0x01};
    event.reserve(5 + n);  // sized first: GCC 12 -O3 warns falsely about the growing insert
    if (n >= 128) event.push_back(static_cast<unsigned char>(0x80 | (n >> 7)));
    event.push_back(static_cast<unsigned char>(n & 0x7F));
    event.insert(event.end(), text, text + n);
    song.insert(song.begin() + 22, event.begin(), event.end());
    putBe32(song, 18, be32(song, 18) + static_cast<uint32_t>(event.size()));
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));
    return out ? -1 : 0;
}

__attribute__((visibility("default"))) int32_t GetSmfkVersion(void) { return 251; }

}  // extern "C"
