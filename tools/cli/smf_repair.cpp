#include "tools/cli/smf_repair.h"

#include <cstring>

namespace vorla::cli {

namespace {

uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

void putBe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

void appendVarLen(std::vector<uint8_t>& out, uint32_t value) {
    value &= 0x0FFFFFFF;
    uint8_t buffer[4];
    int n = 0;
    do {
        buffer[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && n < 4);
    while (n > 1) out.push_back(static_cast<uint8_t>(buffer[--n] | 0x80));
    out.push_back(buffer[0]);
}

// A variable-length number as playback reads it: at most four bytes, the fourth ending it
// whatever its top bit. canonical: whether the bytes may be copied as they stand.
struct VarLen {
    uint32_t value = 0;
    size_t bytes = 0;
    bool canonical = true;
};

std::optional<VarLen> readVarLen(const uint8_t* p, size_t left) {
    VarLen v;
    for (size_t i = 0; i < 4; ++i) {
        if (i >= left) return std::nullopt;
        v.value = v.value << 7 | (p[i] & 0x7Fu);
        v.bytes = i + 1;
        if ((p[i] & 0x80) == 0) return v;
    }
    v.canonical = false;  // a fourth byte with its top bit set ends the number only here
    return v;
}

// Data bytes after a system common or real-time status, as the player skips them.
size_t systemDataBytes(uint8_t status) { return status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0; }

std::string number(uint64_t n) { return std::to_string(n); }

}  // namespace

std::optional<RepairedSong> repairFormat0(const uint8_t* image, size_t size) {
    if (!image || size < 22 || std::memcmp(image, "MThd", 4) != 0 || std::memcmp(image + 14, "MTrk", 4) != 0) {
        return std::nullopt;
    }
    RepairedSong song;
    auto& repairs = song.repairs;
    const uint32_t headerLength = be32(image + 4);
    const unsigned format = unsigned{image[8]} << 8 | image[9];
    const unsigned tracks = unsigned{image[10]} << 8 | image[11];
    if (headerLength != 6) repairs.push_back("header length " + number(headerLength) + " set to 6");
    if (format != 0) repairs.push_back("format " + number(format) + " set to 0");
    if (tracks != 1) repairs.push_back("header named " + number(tracks) + " tracks; the song is its first");

    std::vector<uint8_t>& out = song.bytes;
    out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, image[12], image[13], 'M', 'T', 'r', 'k', 0, 0, 0, 0};
    // Playback walks the track from byte 22 to its end-of-track or the end of the data,
    // whatever the chunk length says; so does this.
    const uint64_t declared = be32(image + 18);
    const size_t end = size;
    size_t lastWhole = 22;  // where the last whole event ends

    size_t pos = 22;
    uint8_t running = 0x80;      // as the player starts a track
    uint8_t writtenRunning = 0;  // the status a reader of the output has in force; 0 none
    uint64_t pendingDelta = 0;   // time of left-out events, carried to the next one written
    size_t dropped = 0;
    size_t statusesWritten = 0;
    bool ended = false;
    bool cut = false;
    while (pos < end) {
        const size_t eventStart = pos;
        auto delta = readVarLen(image + pos, end - pos);
        if (!delta) {
            cut = true;
            break;
        }
        pos += delta->bytes;
        if (pos >= end) {
            cut = true;
            break;
        }
        uint8_t status = running;
        bool statusInFile = false;
        if (image[pos] & 0x80) {
            status = image[pos++];
            statusInFile = true;
            if (status < 0xF0) running = status;
        }
        // The event after the delta: its bytes in the file [bodyStart, pos) once known.
        const size_t bodyStart = statusInFile ? pos - 1 : pos;
        bool keep = true;
        bool endOfTrack = false;
        if (status < 0xF0) {
            const size_t n = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
            if (end - pos < n) {
                cut = true;
                break;
            }
            for (size_t i = 0; i < n; ++i) keep = keep && image[pos + i] < 0x80;
            pos += n;
        } else if (status == 0xF0 || status == 0xF7) {
            auto count = readVarLen(image + pos, end - pos);
            if (!count || end - pos - count->bytes < count->value) {
                cut = true;
                break;
            }
            // An exclusive message carries 7-bit data between its F0 and its closing F7; one with
            // any other byte cannot be sent as it stands, and no reader takes it.
            const uint8_t* data = image + pos + count->bytes;
            size_t first = count->value > 0 && data[0] == 0xF0 ? 1 : 0;
            size_t last = count->value > first && data[count->value - 1] == 0xF7 ? count->value - 1 : count->value;
            keep = count->canonical;
            for (size_t i = first; i < last && keep; ++i) keep = data[i] < 0x80;
            pos += count->bytes + count->value;
        } else if (status == 0xFF) {
            if (end - pos < 1) {
                cut = true;
                break;
            }
            auto count = readVarLen(image + pos + 1, end - pos - 1);
            if (!count || end - pos - 1 - count->bytes < count->value) {
                cut = true;
                break;
            }
            endOfTrack = image[pos] == 0x2F;
            keep = count->canonical && image[pos] < 0x80;
            pos += 1 + count->bytes + count->value;
        } else {
            const size_t n = systemDataBytes(status);
            if (end - pos < n) {
                cut = true;
                break;
            }
            pos += n;
            keep = false;
        }
        auto writeDelta = [&] {
            if (pendingDelta == 0 && delta->canonical) {
                out.insert(out.end(), image + eventStart, image + eventStart + delta->bytes);
            } else {
                appendVarLen(out, static_cast<uint32_t>(std::min<uint64_t>(pendingDelta + delta->value, 0x0FFFFFFF)));
            }
            pendingDelta = 0;
        };
        lastWhole = pos;
        if (endOfTrack) {
            writeDelta();
            out.insert(out.end(), {0xFF, 0x2F, 0x00});
            if (pos - bodyStart != 3) repairs.push_back("end-of-track length set to 0");
            ended = true;
            break;
        }
        if (!keep) {
            ++dropped;
            pendingDelta += delta->value;
            continue;
        }
        writeDelta();
        if (status < 0xF0) {
            if (!statusInFile && writtenRunning != status) {
                out.push_back(status);
                ++statusesWritten;
            }
            writtenRunning = status;
        } else {
            writtenRunning = 0;  // exclusive and meta events end a running status in a file
        }
        out.insert(out.end(), image + bodyStart, image + pos);
    }
    if (cut) repairs.push_back("track cut inside an event; it ends after the last whole one");
    if (dropped) repairs.push_back(number(dropped) + " event(s) no file may hold left out");
    if (statusesWritten) repairs.push_back(number(statusesWritten) + " running status(es) written out");
    if (!ended) {
        appendVarLen(out, static_cast<uint32_t>(std::min<uint64_t>(pendingDelta, 0x0FFFFFFF)));
        out.insert(out.end(), {0xFF, 0x2F, 0x00});
        repairs.push_back("end-of-track added");
    }
    if (declared != lastWhole - 22) {
        repairs.push_back("track length " + number(declared) + " set to the " + number(lastWhole - 22) +
                          " bytes its events take");
    }
    putBe32(out, 18, static_cast<uint32_t>(out.size() - 22));
    return song;
}

}  // namespace vorla::cli
