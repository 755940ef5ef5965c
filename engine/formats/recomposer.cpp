/*
 * Turns the events of a Recomposer file into the track chunks of a format-1 image. For each track
 * block, convert makes a converter with a share of the event budget; its run method pulls events
 * from a walker, passes them to handle, and carries the step that comes back into the time before
 * the next event. Time is held as ticks already written plus ticks pending, and flush turns the
 * two into deltas, writing the note-offs that have come due on the way. The Roland registers are
 * shared by the tracks of one conversion and the Yamaha registers outlive it, so the order of
 * tracks affects the result. The file is read straight from the song block, which must stay
 * untouched until commit replaces it with the image.
 */
#include "engine/formats/recomposer.h"

#include <algorithm>
#include <new>

#include "engine/formats/image_buffer.h"
#include "engine/formats/note_off_queue.h"

namespace vorla {

namespace {

// Address and identity of the Roland data-set message built by 0xDD..0xDF; fresh for every
// conversion.
struct RolandRegisters {
    // Only 0xDE sends a message; 0xDD and 0xDF just store their values, so a song can set an
    // address or device once and then send several data bytes. The device and model below apply
    // until a 0xDF changes them.
    uint8_t high = 0;
    uint8_t middle = 0;
    uint8_t device = 0x10;
    uint8_t model = 0x16;
    uint8_t low = 0;
    uint8_t data = 0;
};

// Roland and Yamaha checksums: what makes the sum a multiple of 128.
uint8_t checksum128(uint32_t sum) noexcept { return static_cast<uint8_t>((0u - sum) & 0x7F); }

// One byte of an exclusive template: 0x80/0x81 stand for the two values, 0x82 for the
// channel, 0x83 clears the checksum, 0x84 writes it, 0xF7 ends the message (true).
template <class Put>
bool templateByte(uint8_t b, uint8_t first, uint8_t second, uint8_t channel, uint32_t& sum, Put&& put) {
    // The sum takes the bytes as they are sent, after substitution. The checksum itself and 0xF7
    // are not added.
    switch (b) {
    case 0x80:
        put(first);
        sum += first;
        return false;
    case 0x81:
        put(second);
        sum += second;
        return false;
    case 0x82:
        put(channel);
        sum += channel;
        return false;
    case 0x83: sum = 0; return false;
    case 0x84: put(checksum128(sum)); return false;
    case 0xF7: put(0xF7); return true;
    default:
        put(b);
        sum += b;
        return false;
    }
}

// Converts one track and is then discarded, so channel, key shift and collected exclusive never
// leak into the next track. The two register sets are references and do carry over.
class TrackConverter {
public:
    TrackConverter(const RecomposerFile& file, ImageBuffer& writer, RolandRegisters& roland,
                   std::array<uint8_t, 6>& yamaha) noexcept
        : f_(file), w_(writer), roland_(roland), yamaha_(yamaha) {}

    // Converts track index; returns the events read. limited() tells whether a limit stopped it.
    uint32_t run(size_t index, uint32_t budget) noexcept;
    bool limited() const noexcept { return limited_; }

private:
    // End is the track's own end; Limit also stops it, but makes limited() true.
    enum class Outcome { Continue, End, Limit };

    // Ends by writing a delta, so the caller must append exactly one event right after it.
    void flush() noexcept;
    void append(std::initializer_list<uint8_t> bytes) noexcept {
        uint8_t* out = w_.room(bytes.size());
        for (uint8_t b : bytes) *out++ = b;
        w_.advance(out);
    }
    void channelMessage(uint8_t status, uint8_t data) noexcept {
        flush();
        append({static_cast<uint8_t>(status | channel_), data});
    }
    void channelMessage(uint8_t status, uint8_t data1, uint8_t data2) noexcept {
        flush();
        append({static_cast<uint8_t>(status | channel_), data1, data2});
    }
    // Writes no delta of its own: one must already stand in the image.
    void noteOff(uint8_t note) noexcept { append({static_cast<uint8_t>(0x80 | channel_), note, 0x40}); }
    // Unlike noteOff and tempoMeta this brings its own zero delta, so it must not directly follow
    // flush().
    void portMeta(uint8_t port) noexcept { append({0x00, 0xFF, 0x21, 0x01, port}); }
    void tempoMeta(uint32_t tempo) noexcept {
        append({0xFF, 0x51, 0x03, static_cast<uint8_t>(tempo >> 16), static_cast<uint8_t>(tempo >> 8),
                static_cast<uint8_t>(tempo)});
    }
    // Tested before each event is read, so once the reserve is reached the remaining tracks get
    // only their opening and closing bytes.
    bool imageFull() const noexcept {
        return w_.position() > RecomposerConverter::kMaxImageBytes - RecomposerConverter::kImageReserve;
    }

    // Sets step to the ticks still to pass before the next event, which for a note may be less
    // than the event's own step.
    Outcome handle(const RecomposerEvent& e, uint32_t& step) noexcept;
    uint32_t note(const RecomposerEvent& e) noexcept;
    void changeChannel(uint8_t gate) noexcept;
    void userExclusive(size_t j, const RecomposerEvent& e) noexcept;
    Outcome continueExclusive(const RecomposerEvent& e) noexcept;
    void yamahaMessage(bool withChecksum) noexcept;

    const RecomposerFile& f_;
    ImageBuffer& w_;
    RolandRegisters& roland_;
    std::array<uint8_t, 6>& yamaha_;

    // The current track time is timeBase_ + pending_; the queue holds its ticks on this same
    // scale.
    uint32_t timeBase_ = 0;  // ticks written in this track
    uint32_t pending_ = 0;   // ticks since the last written event
    uint8_t channel_ = 0;    // 0..15
    int32_t keyShift_ = 0;
    NoteOffQueue queue_;
    bool limited_ = false;

    // Exclusive collected by 0x98 and its 0xF7 continuations.
    bool collecting_ = false;
    // The two values given by 0x98 fill the 0x80 and 0x81 places in all the continuations that
    // follow; the sum likewise runs on from one continuation to the next.
    uint8_t collectFirst_ = 0;
    uint8_t collectSecond_ = 0;
    uint32_t collectSum_ = 0;
    size_t collectLength_ = 0;
    std::array<uint8_t, kRecomposerExclusiveBytes> collected_{};
};

void TrackConverter::flush() noexcept {
    const uint32_t now = timeBase_ + pending_;
    while (!queue_.empty() && queue_.front().tick <= now) {
        // Seven bytes are enough: at most four for the delta, as track times stay below 2^28, and
        // three for the note-off.
        uint8_t* out = ImageBuffer::putNumber(w_.room(7), queue_.front().tick - timeBase_);
        *out++ = static_cast<uint8_t>(0x80 | channel_);
        *out++ = queue_.front().note;
        *out++ = 0x40;
        w_.advance(out);
        // The next delta counts from this note-off. With timeBase_ 100, now 150 and a note-off due
        // at 120, the deltas written are 20 and then 30.
        timeBase_ = queue_.front().tick;
        queue_.popFront();
    }
    w_.appendNumber(now - timeBase_);
    timeBase_ = now;
    pending_ = 0;
}

uint32_t TrackConverter::note(const RecomposerEvent& e) noexcept {
    // The shifted number is also the key in the queue, so striking a note again finds the earlier
    // one only if both shift to the same number.
    const uint8_t n = static_cast<uint8_t>(e.command + keyShift_);
    const uint32_t now = timeBase_ + pending_;
    uint32_t gate = e.gate;
    const uint32_t step = e.step;
    // A note struck again while it sounds is extended, not struck twice.
    if (!queue_.removeSounding(n, now)) {
        // Only a note that is not sounding is dropped here. For a sounding one, velocity is
        // ignored and a gate of 0 ends it at once.
        if (e.velocity == 0 || gate == 0) return step;
        flush();
        append({static_cast<uint8_t>(0x90 | channel_), n, e.velocity});
    }
    // A note that outlasts its step is left to a later flush(), since other events may come before
    // its end.
    if (gate > step && !queue_.full()) {
        queue_.insert(now + gate, n);
        return step;
    }
    gate = std::min(gate, step);  // a full queue cuts the note to its step
    // The note ends within its step, so its note-off is written now and only the rest is returned.
    // With step 48 and gate 40, the note-off gets a delta that reaches tick 40, and 8 ticks remain
    // for the caller to add.
    pending_ += gate;
    flush();
    noteOff(n);
    return step - gate;
}

void TrackConverter::changeChannel(uint8_t gate) noexcept {
    // The gate counts channels from 1, and handle() has already taken 0 as the end of the track.
    // In a G36 file, gate 50 gives 49, reduced to 33: port 2, channel 1.
    uint32_t ch = gate - 1u;
    if (f_.kind == RecomposerKind::Rcp) {
        uint8_t port = ch >= 16 ? 1 : 0;
        if (f_.portMetas) portMeta(port);
    } else {
        while (ch >= 48) ch -= 16;
        if (f_.portMetas) portMeta(static_cast<uint8_t>(ch / 16));
    }
    channel_ = static_cast<uint8_t>(ch % 16);
}

void TrackConverter::userExclusive(size_t j, const RecomposerEvent& e) noexcept {
    // Templates lie 48 bytes apart, and the first 24 bytes read at this base are the message body.
    const size_t base = (f_.kind == RecomposerKind::Rcp ? 0x41E : 0xB2F) + 48 * j;
    flush();
    w_.append(0xF0);
    const size_t lengthAt = w_.position();
    w_.append(0x00);
    uint8_t count = 0;
    uint32_t sum = 0;
    auto put = [&](uint8_t b) {
        w_.append(b);
        ++count;
    };
    // A template without 0xF7 is closed by hand, giving at most 24 + 1 bytes. That is below 128,
    // so the single length byte reserved above always suffices.
    bool ended = false;
    for (size_t i = 0; i < 24 && !ended; ++i) {
        ended = templateByte(f_.byteAt(base + i), e.gateByte(), e.velocity, channel_, sum, put);
    }
    if (!ended) put(0xF7);
    w_.put(lengthAt, count);  // at most 25
}

TrackConverter::Outcome TrackConverter::continueExclusive(const RecomposerEvent& e) noexcept {
    // The payload is what the event holds beyond its command: for RCP the last two bytes, as the
    // second is the step, and for G36 all five.
    const uint8_t* data = f_.kind == RecomposerKind::Rcp ? &e.bytes[2] : &e.bytes[1];
    const size_t count = f_.kind == RecomposerKind::Rcp ? 2 : 5;
    bool overflow = false;
    auto put = [&](uint8_t b) {
        if (collectLength_ == collected_.size()) {
            overflow = true;
            return;
        }
        collected_[collectLength_++] = b;
    };
    for (size_t i = 0; i < count; ++i) {
        bool ended = templateByte(data[i], collectFirst_, collectSecond_, channel_, collectSum_, put);
        // A message that outgrows the buffer stops the track before any of it is written, so no
        // truncated exclusive reaches the image.
        if (overflow) return Outcome::Limit;
        if (ended) {
            flush();
            w_.append(0xF0);
            // The collected bytes include the closing 0xF7, so the length covers it. It may pass
            // 127 and therefore needs a variable-length number.
            w_.appendNumber(static_cast<uint32_t>(collectLength_));
            w_.append(collected_.data(), collectLength_);
            collecting_ = false;
            break;
        }
    }
    return Outcome::Continue;
}

void TrackConverter::yamahaMessage(bool withChecksum) noexcept {
    const auto& r = yamaha_;
    flush();
    // The length counts everything after 0xF0: 0x43, six registers and 0xF7 make 8, and the
    // checksum makes 9.
    append({0xF0, static_cast<uint8_t>(withChecksum ? 9 : 8), 0x43, r[0], r[1], r[2], r[3], r[4], r[5]});
    if (withChecksum) w_.append(checksum128(uint32_t{r[4]} + r[5] + r[2] + r[3]));
    w_.append(0xF7);
}

TrackConverter::Outcome TrackConverter::handle(const RecomposerEvent& e, uint32_t& step) noexcept {
    step = e.step;
    const uint8_t cmd = e.command;
    const uint8_t gate = e.gateByte();
    const uint8_t vel = e.velocity;
    const bool g36 = f_.kind == RecomposerKind::G36;
    if (cmd < 0x80) {
        // Replaces the step set above, because note() may already have spent part of it.
        step = note(e);
        return Outcome::Continue;
    }
    if (cmd >= 0x90 && cmd <= 0x97) {
        userExclusive(cmd - 0x90u, e);
        return Outcome::Continue;
    }
    switch (cmd) {
    case 0x98:
        collectFirst_ = gate;
        collectSecond_ = vel;
        collectSum_ = 0;
        collectLength_ = 0;
        collecting_ = true;
        break;
    case 0xD0:
        if (g36) {
            yamaha_[2] = gate;
            yamaha_[3] = vel;
        }
        break;
    case 0xD1:
    case 0xD3:
        if (g36) {
            yamaha_[4] = gate;
            yamaha_[5] = vel;
            yamahaMessage(cmd == 0xD1);
        }
        break;
    case 0xD2:
        if (g36) {
            yamaha_[0] = gate;
            yamaha_[1] = vel;
        }
        break;
    case 0xDD:
        roland_.high = gate;
        roland_.middle = vel;
        break;
    case 0xDE: {
        roland_.low = gate;
        roland_.data = vel;
        const RolandRegisters& r = roland_;
        flush();
        // For address 40 00 7F and data 00 the sum is 191, so the checksum is 65 (0x41), bringing
        // the total to 256.
        append({0xF0, 0x0A, 0x41, r.device, r.model, 0x12, r.high, r.middle, r.low, r.data,
                checksum128(uint32_t{r.high} + r.middle + r.low + r.data), 0xF7});
        break;
    }
    case 0xDF:
        roland_.device = gate;
        roland_.model = vel;
        break;
    case 0xE1:
        if (g36) {
            // Bank select must come before the program change. The later two messages get delta 0,
            // as the first flush() used up the pending time.
            channelMessage(0xB0, 0x00, 0x00);
            channelMessage(0xB0, 0x20, vel);
            channelMessage(0xC0, gate);
        }
        break;
    case 0xE2:
        channelMessage(0xB0, 0x00, vel);
        channelMessage(0xB0, 0x20, 0x00);
        channelMessage(0xC0, gate);
        break;
    case 0xE6:
        if (gate == 0) return Outcome::End;
        changeChannel(gate);
        break;
    case 0xE7:
        flush();
        tempoMeta(f_.tempoFor(g36 ? e.gate : gate));
        break;
    case 0xEA: channelMessage(0xD0, gate); break;
    case 0xEB: channelMessage(0xB0, gate, vel); break;
    case 0xEC: channelMessage(0xC0, gate); break;
    case 0xED: channelMessage(0xA0, gate, vel); break;
    case 0xEE: channelMessage(0xE0, gate, vel); break;
    case 0xF5:
    // These events take no time: the byte in the step position is not a delay here.
    case 0xF6: step = 0; break;
    case 0xF7:
        step = 0;
        if (collecting_) return continueExclusive(e);
        break;
    case 0xFE: return Outcome::End;
    default:  // ignored; the step still counts
        break;
    }
    return Outcome::Continue;
}

uint32_t TrackConverter::run(size_t index, uint32_t budget) noexcept {
    const RecomposerTrackBlock& b = f_.tracks[index];
    const size_t lengthAt = beginTrackChunk(w_);
    timeBase_ = pending_ = 0;
    queue_.clear();
    collecting_ = false;
    limited_ = false;
    uint32_t eventsRead = 0;

    if (index == 0) {
        flush();
        tempoMeta(f_.baseTempo);
        uint8_t halvings = 0;
        // The time signature stores the denominator as a power of two: 4 is halved through 4, 2,
        // 1, giving 3 halvings and the stored value 2.
        for (unsigned d = f_.denominator; d != 0; d >>= 1) ++halvings;
        append({0x00, 0xFF, 0x58, 0x04, f_.numerator, static_cast<uint8_t>(halvings - 1), 0x00, 0x08});
    }

    const bool muted = f_.kind == RecomposerKind::Rcp ? b.mode == 1 : (b.mode & 1) != 0;
    // A track that is off or muted still gets a chunk with its end, so the chunk count matches the
    // header.
    if (b.channel != 255) {
        uint32_t ch = b.channel;
        if (f_.kind == RecomposerKind::Rcp) {
            while (ch >= 16) {
                if (f_.portMetas) portMeta(1);
                ch -= 16;
            }
        } else if (ch >= 16) {
            while (ch >= 48) ch -= 16;
            if (f_.portMetas) portMeta(static_cast<uint8_t>(ch / 16));
            ch %= 16;
        }
        channel_ = static_cast<uint8_t>(ch);
        keyShift_ = RecomposerFile::keyShift(b.keyShift);
    }

    if (b.channel != 255 && !muted) {
        RecomposerTrackWalker walker(f_, b, budget);
        uint32_t step = f_.startDelay(b);
        while (true) {
            // Added in 64 bits so that the sum cannot wrap, and tested before the step is taken,
            // so the time never passes the bound.
            if (uint64_t{timeBase_} + pending_ + step > RecomposerConverter::kMaxTrackTicks || imageFull()) {
                limited_ = true;
                break;
            }
            pending_ += step;
            const RecomposerEvent* e = walker.next();
            if (!e) {
                // Running out of data is a normal end; any other reason the walker gives counts as
                // a limit.
                limited_ = walker.stop() != TrackStop::EndOfData;
                break;
            }
            Outcome o = handle(*e, step);
            if (o == Outcome::End) break;
            if (o == Outcome::Limit) {
                limited_ = true;
                break;
            }
        }
        eventsRead = walker.eventsRead();
    }

    // End of track: the note-offs still owed, latest first, at the end time.
    flush();
    // The flush() above left a delta for the first note-off; each one then writes the zero delta
    // of whatever follows, the last serving the end-of-track event.
    while (!queue_.empty()) {
        noteOff(queue_.popBack().note);
        w_.append(0x00);
    }
    append({0xFF, 0x2F, 0x00});
    // The length excludes its own four bytes: with lengthAt 18 and the position at 50, it is 28.
    w_.putU32be(lengthAt, static_cast<uint32_t>(w_.position() - lengthAt - 4));
    return eventsRead;
}

// A 13-byte setup file name; spaces end it.
std::string setupName(const RecomposerFile& f, size_t offset) {
    std::string name;
    for (size_t i = 0; i < 13; ++i) {
        uint8_t c = f.byteAt(offset + i);
        // Since byteAt gives 0 past the end, a file too short for the name yields a shorter or
        // empty one.
        if (c == 0 || c == 0x20) break;
        name.push_back(static_cast<char>(c));
    }
    return name;
}

}  // namespace

bool RecomposerConverter::convert(RecomposerKind kind, SongMemory& song, ImageWriter& writer) noexcept {
    cm6Name_.clear();
    gsdName_.clear();
    limitedTracks_ = 0;
    try {
        const RecomposerFile f = readRecomposerFile(kind, song.start(), song.size());
        if (kind == RecomposerKind::Rcp) {
            cm6Name_ = setupName(f, 0x1C6);
            gsdName_ = setupName(f, 0x1D6);
        }
        writer.reset();
        ImageBuffer image(writer);
        // The track count comes from one header byte.
        appendSmfHeader(image, 1, static_cast<uint16_t>(f.tracks.size()), f.timebase);

        RolandRegisters roland;
        // The file's budget equals four full track budgets. If four endless tracks use it up,
        // later tracks start with a budget of 0.
        uint64_t fileBudget = kRecomposerEventsPerFile;
        for (size_t i = 0; i < f.tracks.size(); ++i) {
            TrackConverter track(f, image, roland, yamaha_);
            uint32_t budget = static_cast<uint32_t>(std::min<uint64_t>(kRecomposerEventsPerTrack, fileBudget));
            fileBudget -= track.run(i, budget);
            if (track.limited()) ++limitedTracks_;
        }
        // Must come before the commit, which copies only the blocks the writer holds.
        image.flush();
        bool ok = !writer.failed() && writer.commit(song);
        // On failure the song block is given up, so the unconverted Recomposer bytes are not left
        // there in place of an image.
        if (!ok) song.release();
        writer.reset();
        return ok;
    } catch (...) {
        writer.reset();
        song.release();
        return false;
    }
}

}  // namespace vorla
