#include "engine/formats/song_probe.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/formats/byte_reader.h"
#include "engine/formats/recomposer_track.h"
#include "engine/formats/smf_event.h"
#include "engine/formats/song_memory.h"
#include "engine/formats/song_source.h"

namespace vorla {

namespace {

struct TempoChange {
    uint64_t tick;
    uint32_t tempo;  // microseconds per quarter note
};

// The song's time from its tempo changes (any order) and its last tick, in whole seconds.
int32_t secondsFrom(std::vector<TempoChange>& tempos, uint32_t division, uint64_t lastTick) {
    // Changes at the same tick keep their order: the one read later is in force afterwards.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    double total = 0;  // microseconds
    double tempo = 500000;
    uint64_t previous = 0;
    for (const TempoChange& t : tempos) {
        total += tempo * static_cast<double>(t.tick - previous) / division;
        previous = t.tick;
        tempo = t.tempo;
    }
    total += tempo * (static_cast<double>(lastTick) - static_cast<double>(previous)) / division;
    double seconds = total * 0.000001;
    if (!(seconds > 0)) return 0;
    if (seconds >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    return static_cast<int32_t>(seconds);
}

int32_t smfLength(const uint8_t* data, size_t size) {
    ByteReader header(data, size);
    if (!header.seek(8)) return -1;
    auto format = header.u16be();
    auto tracks = header.u16be();
    auto division = header.u16be();
    if (!format || !tracks || !division) return -1;
    if (*format > 1 || *division == 0 || *division > kMaxDivision) return -1;

    std::vector<TempoChange> tempos;
    uint64_t lastTick = 0;
    size_t pos = 14;
    for (uint16_t t = 0; t < *tracks; ++t) {
        ByteReader chunk(data, size);
        if (pos >= size || !chunk.seek(pos) || !chunk.matches(kTrackMagic, kChunkMagicLength)) return -1;
        chunk.skip(kChunkMagicLength);
        auto length = chunk.u32be();
        if (!length || *length > chunk.remaining()) return -1;
        ByteReader r(chunk.current(), *length);
        uint64_t tick = 0;
        uint8_t running = 0x80;
        // A chunk that ends after a whole event ends its track there, as the merge reads it.
        while (!r.atEnd()) {
            auto delta = r.varLen();
            if (!delta) return -1;
            tick += *delta;
            auto first = r.peek();
            if (!first) return -1;
            uint8_t status = running;
            if (*first & 0x80) {
                status = *first;
                r.skip(1);
                if (status < 0xF0) running = status;
            }
            // A tempo meta or the end of the track matter here; every event is skipped whole.
            auto w = eventSize(status, r.current(), r.remaining(), UndefinedF5::OneByte);
            if (!w || *w > r.remaining()) return -1;
            bool end = false;
            if (status == 0xFF) {
                ByteReader meta(r.current(), *w);
                const uint8_t type = *meta.u8();
                const uint32_t count = *meta.varLen();
                if (type == 0x51 && count >= 3) {
                    const uint8_t* p = meta.current();
                    tempos.push_back({tick, uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]});
                }
                end = type == 0x2F;
            }
            r.skip(*w);
            if (end) break;
        }
        lastTick = std::max(lastTick, tick);
        pos = chunk.position() + *length;
    }
    return secondsFrom(tempos, *division, lastTick);
}

// Loops and references are followed as the converter follows them, so repeated passages
// count as often as they play; every track counts, whatever its channel or mode.
int32_t recomposerLength(RecomposerKind kind, const uint8_t* data, size_t size) {
    const RecomposerFile f = readRecomposerFile(kind, data, size);
    if (f.timebase == 0) return -1;
    std::vector<TempoChange> tempos{{0, f.baseTempo}};
    uint64_t lastTick = 0;
    uint64_t budget = kRecomposerEventsPerFile;
    for (const RecomposerTrackBlock& block : f.tracks) {
        RecomposerTrackWalker walker(f, block,
                                     static_cast<uint32_t>(std::min<uint64_t>(kRecomposerEventsPerTrack, budget)));
        uint64_t tick = 0;
        while (auto e = walker.next()) {
            const uint8_t cmd = e->command;
            if (cmd == 0xFE || cmd == 0xFF) break;
            if (cmd == 0xE7)
                tempos.push_back({tick, f.tempoFor(kind == RecomposerKind::G36 ? e->gate : e->gateByte())});
            if (cmd != 0xF5 && cmd != 0xF6 && cmd != 0xF7) tick += e->step;
        }
        budget -= walker.eventsRead();
        lastTick = std::max(lastTick, tick);
    }
    return secondsFrom(tempos, f.timebase, lastTick);
}

// Every TAB, LF and CR becomes a space; trailing spaces go.
void cleanTitle(char* title) {
    size_t n = 0;
    for (; title[n] != 0; ++n) {
        if (title[n] == '\t' || title[n] == '\n' || title[n] == '\r') title[n] = ' ';
    }
    while (n > 0 && title[n - 1] == ' ') title[--n] = 0;
}

// Copies up to count bytes from offset (fewer when the data ends first) and a NUL.
void copyField(char* out, const uint8_t* data, size_t size, size_t offset, size_t count) {
    size_t n = offset < size ? std::min(count, size - offset) : 0;
    if (n) std::memcpy(out, data + offset, n);
    out[n] = 0;
}

void setKind(FileInformation* info, const char* text) { std::snprintf(info->Kind, sizeof info->Kind, "%s", text); }

struct ResetMessage {
    ResetKind kind;
    uint8_t length;  // bytes after the 0xF0
    uint8_t bytes[10];
};
constexpr ResetMessage kResets[] = {
    {kResetGM, 5, {0x7E, 0x7F, 0x09, 0x01, 0xF7}},
    {kResetGS, 10, {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}},
    {kResetXG, 8, {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}},
};

// r stands after an 0xF0: its count (one byte) and data compared with the system resets.
ResetKind resetAt(const ByteReader& r) {
    for (const ResetMessage& m : kResets) {
        if (r.remaining() < 1u + m.length) continue;
        const uint8_t* p = r.current();
        if (p[0] == m.length && std::memcmp(p + 1, m.bytes, m.length) == 0) return m.kind;
    }
    return kResetNone;
}

int32_t smfTitle(const uint8_t* data, size_t size, char* title, FileInformation* info) {
    if (size < 10) return 0;
    static const uint8_t kLength[] = {0, 0, 0, 6, 0};
    if (std::memcmp(data + 4, kLength, sizeof kLength) != 0 || data[9] > 1) return 0;
    if (info) {
        char kind[32];
        std::snprintf(kind, sizeof kind, "SMF Format %d", data[9]);
        setKind(info, kind);
        info->Tracks = size >= 12 ? (data[10] << 8 | data[11]) : 0;
    }
    if (!bytesAt(data, size, sizeof(SongHeader), kTrackMagic, kChunkMagicLength)) return 0;
    if (!title) return 1;

    // The first track, as far as it was read.
    size_t end = size;
    if (size >= 22) {
        uint64_t chunkEnd =
            22 + (uint64_t{data[18]} << 24 | uint64_t{data[19]} << 16 | uint64_t{data[20]} << 8 | data[21]);
        end = static_cast<size_t>(std::min<uint64_t>(chunkEnd, size));
    }
    ByteReader r(data, end);
    if (!r.seek(std::min<size_t>(22, end))) return 1;
    uint64_t ticks = 0;
    uint8_t running = 0x80;
    while (true) {
        auto delta = r.varLen();
        if (!delta) return 1;
        ticks += *delta;
        if (ticks > kTitleProbeTicks) return 1;
        auto first = r.peek();
        if (!first) return 1;
        uint8_t status = running;
        if (*first & 0x80) {
            status = *first;
            r.skip(1);
            if (status < 0xF0) running = status;
        }
        if (status == 0xFF) {
            auto type = r.u8();
            auto count = type ? r.varLen() : std::nullopt;
            if (!count) return 1;
            if (*type == 0x01 || *type == 0x03) {
                // A title cut short by the end of the data is still shown, as far as it goes.
                size_t n = std::min<size_t>({*count, 255, r.remaining()});
                std::memcpy(title, r.current(), n);
                title[n] = 0;
                cleanTitle(title);
                return 1;
            }
            if (*type == 0x2F) return 1;
            if (!r.skip(*count)) return 1;
            continue;
        }
        if (status == 0xF0 && info) {
            ResetKind kind = resetAt(r);
            if (kind != kResetNone) info->Reset = kind;
        }
        auto w = eventSize(status, r.current(), r.remaining());
        if (!w || !r.skip(*w)) return 1;
    }
}

}  // namespace

int32_t songLengthSeconds(const uint8_t* data, size_t size) {
    if (!data || size == 0) return -1;
    switch (identifySong(data, size)) {
    case SongKind::Smf: return smfLength(data, size);
    case SongKind::Rcp: return recomposerLength(RecomposerKind::Rcp, data, size);
    case SongKind::G36: return recomposerLength(RecomposerKind::G36, data, size);
    case SongKind::PrefixedSmf: return smfLength(data + kSmfPrefixSize, size - kSmfPrefixSize);
    case SongKind::Unknown: break;
    }
    return -1;
}

int32_t songTitle(const uint8_t* data, size_t size, char* title, char* memo, FileInformation* info) noexcept {
    if (title) title[0] = 0;
    if (memo) memo[0] = 0;
    if (info) std::memset(info, 0, sizeof *info);
    if (!data) return 0;
    size = std::min(size, kTitleProbeBytes);

    // Where the two Recomposer kinds keep their title, memo and track count.
    struct RecomposerLayout {
        int32_t result;
        size_t memoOffset, memoLength, tracksOffset;
        const char* kind36;
        const char* kindOther;
    };
    static constexpr RecomposerLayout kRcp = {
        2, 0x60, 336, 0x1E6, "RCM-PC98V2.0(C)COME ON MUSIC (RCP/R36)", "RCM-PC98V2.0(C)COME ON MUSIC (RCP)"};
    static constexpr RecomposerLayout kG36 = {
        3, 0xA0, 360, 0x208, "COME ON MUSIC RECOMPOSER RCP3.0 (G36)", "COME ON MUSIC RECOMPOSER RCP3.0 (G36/G18)"};
    const SongKind kind = identifySong(data, size);
    const RecomposerLayout* layout = nullptr;
    // An RCP header is read for its title only when the magic is followed by CR, LF and two 0
    // bytes, as the sequencer writes it; the loader plays the song without them.
    if (kind == SongKind::Rcp && bytesAt(data, size, kRcpMagicLength, "\r\n\0\0", 4)) {
        layout = &kRcp;
    } else if (kind == SongKind::G36) {
        layout = &kG36;
    }
    if (layout) {
        if (title) {
            copyField(title, data, size, 0x20, 64);
            cleanTitle(title);
        }
        if (memo) copyField(memo, data, size, layout->memoOffset, layout->memoLength);
        size_t at = layout->tracksOffset;
        int32_t tracks = size > at && data[at] != 0 ? data[at] : 18;  // 0 counts as 18
        if (info) {
            setKind(info, tracks == 36 ? layout->kind36 : layout->kindOther);
            info->Tracks = tracks;
        }
        return layout->result;
    }
    if (kind == SongKind::Smf) return smfTitle(data, size, title, info);
    // "MThd" after a 128-byte prefix, which is looked for behind an RCP magic without its
    // line end too.
    if (bytesAt(data, size, kSmfPrefixSize, kSmfMagic, kChunkMagicLength)) {
        return smfTitle(data + kSmfPrefixSize, size - kSmfPrefixSize, title, info);
    }
    return 0;
}

int32_t probeFileLength(const void* source) noexcept {
    try {
        std::optional<SongSource> s = decodeSongSource(source);
        if (!s) return -1;
        if (!s->isPath) return songLengthSeconds(s->data, s->length);
        std::vector<uint8_t> bytes;
        if (!readFileBytes(s->path, bytes)) return -1;
        return songLengthSeconds(bytes.data(), bytes.size());
    } catch (...) {
        return -1;
    }
}

int32_t probeFileTitle(const void* source, char* title, char* memo, FileInformation* info) noexcept {
    try {
        std::optional<SongSource> s = decodeSongSource(source);
        if (!s) return songTitle(nullptr, 0, title, memo, info);
        if (!s->isPath) return songTitle(s->data, s->length, title, memo, info);
        std::vector<uint8_t> bytes;
        if (!readFileBytes(s->path, bytes, kTitleProbeBytes)) return songTitle(nullptr, 0, title, memo, info);
        return songTitle(bytes.data(), bytes.size(), title, memo, info);
    } catch (...) {
        return songTitle(nullptr, 0, title, memo, info);
    }
}

}  // namespace vorla
