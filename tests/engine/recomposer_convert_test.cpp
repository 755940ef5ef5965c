// The Recomposer converter on small hand-built RCP and G36 files, the produced format-1 image
// compared byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/formats/image_writer.h"
#include "engine/formats/recomposer.h"
#include "engine/formats/smf_reader.h"
#include "support/rcp_builder.h"
#include "support/smf_builder.h"

namespace vorla::test {
namespace {

using Rk = RecomposerKind;

// The metas the first track starts with: tempo (microseconds per quarter) and time signature.
Bytes head(uint32_t tempo = 500000, uint8_t numerator = 4, uint8_t log2Denominator = 2) {
    // Two metas of delta 0. The tempo is a 24-bit big-endian number, so 500000 becomes 07 A1 20,
    // and the denominator is stored as a power of two, so 2 stands for quarters and 3 for eighths.
    // The cases expect these 15 bytes in the first track alone.
    return {0x00,
            0xFF,
            0x51,
            0x03,
            static_cast<uint8_t>(tempo >> 16),
            static_cast<uint8_t>(tempo >> 8),
            static_cast<uint8_t>(tempo),
            0x00,
            0xFF,
            0x58,
            0x04,
            numerator,
            log2Denominator,
            0x00,
            0x08};
}

// Notes of step 4 and gate 2 in a row: the first at delta `first`, the rest 2 ticks apart.
Bytes notes(std::initializer_list<uint8_t> keys, uint8_t channel = 0, uint8_t first = 0) {
    // Each note takes eight bytes: delta, three bytes of note-on, delta 2 for the gate, three
    // bytes of note-off. Deltas are written as one byte, so `first` must stay below 0x80.
    Bytes out;
    out.reserve(keys.size() * 8);  // sized first: GCC 12 -O3 warns falsely about the growing insert
    uint8_t delta = first;
    for (uint8_t k : keys) {
        out.insert(out.end(), {delta, static_cast<uint8_t>(0x90 | channel), k, 100, 0x02,
                               static_cast<uint8_t>(0x80 | channel), k, 0x40});
        // A step of 4 less the gate of 2 leaves 2 ticks before the next note. After the last note
        // these 2 ticks are not written here, which is why the expected tracks put {0x02} between
        // notes() and kEnd.
        delta = 2;
    }
    return out;
}

// The end-of-track meta without its delta. Whatever time is left since the last event goes in
// front of it, so each expected track has to supply that delta itself, 0x00 if nothing is left.
const Bytes kEnd = {0xFF, 0x2F, 0x00};

// Builds a format-1 file around the given track contents. The track count is written as one byte
// and each chunk length as two, so it suits no more than 255 tracks of up to 65535 bytes each.
Bytes image(uint16_t division, const std::vector<Bytes>& tracks) {
    Bytes out = {'M',
                 'T',
                 'h',
                 'd',
                 0,
                 0,
                 0,
                 6,
                 0,
                 1,
                 0,
                 static_cast<uint8_t>(tracks.size()),
                 static_cast<uint8_t>(division >> 8),
                 static_cast<uint8_t>(division)};
    for (const Bytes& t : tracks) {
        out.insert(out.end(),
                   {'M', 'T', 'r', 'k', 0, 0, static_cast<uint8_t>(t.size() >> 8), static_cast<uint8_t>(t.size())});
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

// Converts file as the loader does; the image is the committed block.
Bytes convert(RecomposerConverter& converter, Rk kind, const Bytes& file) {
    // The song memory first holds the source file and afterwards the converted image, so its size
    // must be read again after the conversion. The converter comes from the caller, which lets a
    // test look at its state afterwards or run a second conversion with it.
    SongMemory song;
    ImageWriter writer;
    EXPECT_TRUE(song.allocate(file.size()));
    std::memcpy(song.start(), file.data(), file.size());
    EXPECT_TRUE(converter.convert(kind, song, writer));
    // The image is committed in whole blocks, so the returned bytes normally run on past the last
    // track; expectImage() deals with that rest.
    EXPECT_EQ(song.size() % ImageWriter::kBlockSize, 0u);
    return Bytes(song.start(), song.start() + song.size());
}

// Compares the start of the block with the expected image and requires zeros after it. The size
// check comes first and leaves the function on failure, as the range built next would otherwise
// run past the end. One stray byte is enough to report, so the loop stops there.
void expectImage(const Bytes& produced, const Bytes& expected) {
    ASSERT_GE(produced.size(), expected.size());
    EXPECT_EQ(Bytes(produced.begin(), produced.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
    for (size_t i = expected.size(); i < produced.size(); ++i) {
        if (produced[i] != 0) {
            ADD_FAILURE() << "byte after the image at " << i;
            break;
        }
    }
}

// One conversion: `build` fills an empty file of the given kind, and `tracks` holds what each
// chunk must contain after its eight header bytes, including the final delta and end meta.
struct ConvertCase {
    const char* name;
    Rk kind;
    std::function<void(RcpFile&)> build;
    std::vector<Bytes> tracks;  // expected events of each track chunk
    // The division expected in the image header; 48 unless the case sets another timebase.
    uint16_t division = 48;
};

// A track of 64 notes, each held far longer than its step: the 64th finds the queue full.
void sixtyFourNotes(RcpFile& f) {
    RcpTrack& t = f.track();
    // Keys 0 to 62 are struck one tick apart at ticks 0 to 62 and would end at ticks 200 to 262,
    // so all 63 note-offs are still waiting when key 63 is struck at tick 63.
    for (uint8_t k = 0; k < 63; ++k) t.note(k, 1, 200);
    t.note(63, 2, 200).end();
}
Bytes sixtyFourNotesExpected() {
    Bytes out = head();
    out.insert(out.end(), {0x00, 0x90, 0x00, 100});
    for (uint8_t k = 1; k < 63; ++k) out.insert(out.end(), {0x01, 0x90, k, 100});
    // Key 63 ends after its step of 2 instead of its gate of 200, at tick 65. The last 0x00 is the
    // delta of the first queued note-off, which the loop below continues.
    out.insert(out.end(), {0x01, 0x90, 63, 100, 0x02, 0x80, 63, 0x40, 0x00});
    // The track ends at tick 65, before any queued note-off is due, so all 63 are written there,
    // from the latest due (key 62, tick 262) down to key 0. Each round appends the delta of what
    // follows it; the last one belongs to the end meta.
    for (int k = 62; k >= 0; --k) out.insert(out.end(), {0x80, static_cast<uint8_t>(k), 0x40, 0x00});
    out.insert(out.end(), kEnd.begin(), kEnd.end());
    return out;
}

// In the cases note() takes key, step, gate and an optional velocity, which is 100 if left out;
// ev() takes the command, then step, gate and velocity. The step moves the track's time on, the
// gate is how long a note sounds.
std::vector<ConvertCase> cases() {
    std::vector<ConvertCase> c;
    c.push_back({"gate shorter than step: note-off inline, then the rest of the step",
                 Rk::Rcp,
                 [](RcpFile& f) { f.track().note(60, 10, 5).end(); },
                 {cat({head(), {0x00, 0x90, 60, 100, 0x05, 0x80, 60, 0x40, 0x05}, kEnd})}});
    // Key 60 is due at tick 15 and key 62, struck at tick 10 with gate 5, ends at tick 15 too. The
    // queued note-off goes out first, then the inline one at delta 0, and the remaining 5 ticks of
    // the step go to the end meta.
    c.push_back({"gate longer than step: the note-off is written when time passes it",
                 Rk::Rcp,
                 [](RcpFile& f) { f.track().note(60, 10, 15).note(62, 10, 5).end(); },
                 {cat({head(),
                       {0x00, 0x90, 60, 100, 0x0A, 0x90, 62, 100, 0x05, 0x80, 60, 0x40, 0x00, 0x80, 62, 0x40, 0x05},
                       kEnd})}});
    // The order follows the due time, not the time of striking: key 60 is due at tick 100 and key
    // 64 at tick 60, so 60 comes first when both are forced out at tick 20.
    c.push_back({"note-offs still queued at the end come at the end time, latest first",
                 Rk::Rcp,
                 [](RcpFile& f) { f.track().note(60, 10, 100).note(64, 10, 50).end(); },
                 {cat({head(),
                       {0x00, 0x90, 60, 100, 0x0A, 0x90, 64, 100, 0x0A, 0x80, 60, 0x40, 0x00, 0x80, 64, 0x40, 0x00},
                       kEnd})}});
    // Both notes are due at tick 20, 0 + 20 and 0 + 20, since the first has step 0. The event 0x80
    // writes nothing and serves as a wait of 30 ticks, so the track ends at tick 40, 0x14 after
    // the note-offs.
    c.push_back({"note-offs due at the same tick come in the order their notes were struck",
                 Rk::Rcp,
                 [](RcpFile& f) { f.track().note(60, 0, 20).note(62, 10, 20).ev(0x80, 30).end(); },
                 {cat({head(),
                       {0x00, 0x90, 60, 100, 0x00, 0x90, 62, 100, 0x14, 0x80, 60, 0x40, 0x00, 0x80, 62, 0x40, 0x14},
                       kEnd})}});
    // The second strike at tick 10 writes no new note-on; it moves the note-off from tick 30 to 10
    // + 40 = 50 (0x32). The steps add up to 120, which leaves 70 (0x46) before the end.
    c.push_back({"the same note struck while sounding is extended to the new gate",
                 Rk::Rcp,
                 [](RcpFile& f) { f.track().note(60, 10, 30).note(60, 10, 40).ev(0x80, 100).end(); },
                 {cat({head(), {0x00, 0x90, 60, 100, 0x32, 0x80, 60, 0x40, 0x46}, kEnd})}});
    c.push_back({"a 64th overlapping note is cut to its step", Rk::Rcp, sixtyFourNotes, {sixtyFourNotesExpected()}});
    // The two silent notes add 10 ticks each, so key 62 starts at delta 0x14. Its gate equals its
    // step of 5, so its note-off is written inline and nothing is left before the end.
    c.push_back({"velocity 0 or gate 0 on a silent note writes nothing, its step still counts",
                 Rk::Rcp,
                 [](RcpFile& f) { f.track().note(60, 10, 5, 0).note(61, 10, 0).note(62, 5, 5, 1).end(); },
                 {cat({head(), {0x14, 0x90, 62, 1, 0x05, 0x80, 62, 0x40, 0x00}, kEnd})}});
    // The second event comes at tick 10 and ends the note there instead of at tick 30; its own
    // step of 5 then remains before the end.
    c.push_back({"gate 0 on a sounding note ends it at once",
                 Rk::Rcp,
                 [](RcpFile& f) { f.track().note(60, 10, 30).note(60, 5, 0).end(); },
                 {cat({head(), {0x00, 0x90, 60, 100, 0x0A, 0x80, 60, 0x40, 0x05}, kEnd})}});
    c.push_back({"key shift up, down (65..127) and ignored (128..255)",
                 Rk::Rcp,
                 [](RcpFile& f) {
                     // The low seven bits are a signed number: 5 raises key 60 to 65, and 0x7F is
                     // -1 and gives 59. In 200 the top bit is set, so the key stays 60.
                     f.track().keyShift(5).note(60, 4, 2).end();
                     f.track().keyShift(0x7F).note(60, 4, 2).end();
                     f.track().keyShift(200).note(60, 4, 2).end();
                 },
                 {cat({head(), notes({65}), {0x02}, kEnd}), cat({notes({59}), {0x02}, kEnd}),
                  cat({notes({60}), {0x02}, kEnd})}});
    c.push_back({"RCP channels 1..16 and 17..32: the second group starts with a port meta",
                 Rk::Rcp,
                 [](RcpFile& f) {
                     // The channel byte counts from 0: 17 is 16 + 1, which gives port 1 and MIDI
                     // channel 1, hence status 0x91 after the meta FF 21 01 01. The track of the
                     // first group gets no port meta.
                     f.track().channel(0).note(60, 4, 2).end();
                     f.track().channel(17).note(60, 4, 2).end();
                 },
                 {cat({head(), notes({60}), {0x02}, kEnd}),
                  cat({{0x00, 0xFF, 0x21, 0x01, 0x01}, notes({60}, 1), {0x02}, kEnd})}});
    c.push_back({"RCP channels 17..32 only: no port metas",
                 Rk::Rcp,
                 [](RcpFile& f) {
                     // With no track in the first group there is just one port to address, so 16
                     // and 17 become plain channels 0 and 1 and the switch to a second port is
                     // left out.
                     f.track().channel(16).note(60, 4, 2).end();
                     f.track().channel(17).note(60, 4, 2).end();
                 },
                 {cat({head(), notes({60}), {0x02}, kEnd}), cat({notes({60}, 1), {0x02}, kEnd})}});
    c.push_back(
        {"G36 ports: 16..31 the second, 32.. the third, 50 taken down to 34",
         Rk::G36,
         [](RcpFile& f) {
             // 50 lies 18 above 32, beyond the 16 channels of the third port, so 16 is taken off:
             // 34 is port 2, channel 2, and gives status 0x92.
             f.track().channel(0).note(60, 4, 2).end();
             f.track().channel(17).note(60, 4, 2).end();
             f.track().channel(50).note(60, 4, 2).end();
         },
         {cat({head(), notes({60}), {0x02}, kEnd}), cat({{0x00, 0xFF, 0x21, 0x01, 0x01}, notes({60}, 1), {0x02}, kEnd}),
          cat({{0x00, 0xFF, 0x21, 0x01, 0x02}, notes({60}, 2), {0x02}, kEnd})}});
    // The new value is the header tempo times 64 divided by the gate: 500000 * 64 / 128 = 250000,
    // or 03 D0 90. Gate 0 has no quotient and gets the largest 24-bit value, FF FF FF.
    c.push_back({"tempo: gate 64 keeps the header tempo, 128 halves it, 0 is the slowest",
                 Rk::Rcp,
                 [](RcpFile& f) { f.track().ev(0xE7, 0, 64).ev(0xE7, 0, 128).ev(0xE7, 0, 0).end(); },
                 {cat({head(),
                       {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x51, 0x03,
                        0x03, 0xD0, 0x90, 0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF, 0x00},
                       kEnd})}});
    c.push_back({"G36 tempo takes the 16-bit gate; header tempo 60, signature 3/8",
                 Rk::G36,
                 [](RcpFile& f) {
                     // Tempo 60 gives 60000000 / 60 = 1000000 microseconds, and the eighths of 3/8
                     // are stored as 3. Gate 256 does not fit in a byte; 1000000 * 64 / 256 =
                     // 250000 shows that its high byte was read.
                     f.tempo(60).signature(3, 8);
                     f.track().ev(0xE7, 0, 256).end();
                 },
                 {cat({head(1000000, 3, 3), {0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, 0x00}, kEnd})}});
    c.push_back({"loop counts: 0 and 255 play the body twice, 3 three times",
                 Rk::Rcp,
                 [](RcpFile& f) {
                     // 0xF9 opens a loop and 0xF8 closes it, with the count in the place of the
                     // step. That count must not pass as time: the notes of all rounds stay 2
                     // ticks apart, as notes() expects.
                     f.track()
                         .ev(0xF9)
                         .note(60, 4, 2)
                         .ev(0xF8, 0)
                         .ev(0xF9)
                         .note(62, 4, 2)
                         .ev(0xF8, 255)
                         .ev(0xF9)
                         .note(64, 4, 2)
                         .ev(0xF8, 3)
                         .end();
                 },
                 {cat({head(), notes({60, 60, 62, 62, 64, 64, 64}), {0x02}, kEnd})}});
    // The inner body plays twice in each of three outer rounds, 2 * 3 = 6 notes. The first 0xF8
    // finds no open loop, and its count of 5 adds neither a repeat nor any time.
    c.push_back(
        {"nested loops multiply; a loop end without a start is ignored",
         Rk::G36,
         [](RcpFile& f) { f.track().ev(0xF8, 5).ev(0xF9).ev(0xF9).note(60, 4, 2).ev(0xF8, 2).ev(0xF8, 3).end(); },
         {cat({head(), notes({60, 60, 60, 60, 60, 60}), {0x02}, kEnd})}});
    c.push_back(
        {"same measure: the referenced measures play again, then the track goes on",
         Rk::Rcp,
         [](RcpFile& f) {
             // The argument counts events from the start of the track, and 0xFD closes the
             // measure. Reference 0 therefore plays 60 and 61 again, while reference 1 starts at
             // the second event and plays just 61; after each one the track goes on behind the
             // reference.
             f.track().note(60, 4, 2).note(61, 4, 2).ev(0xFD).sameMeasure(0).sameMeasure(1).note(62, 4, 2).end();
         },
         {cat({head(), notes({60, 61, 60, 61, 61, 62}), {0x02}, kEnd})}});
    c.push_back({"G36 same measure by offset",
                 Rk::G36,
                 [](RcpFile& f) { f.track().note(60, 4, 2).ev(0xFD).sameMeasure(0).note(62, 4, 2).end(); },
                 {cat({head(), notes({60, 60, 62}), {0x02}, kEnd})}});
    // The music and the expected image are those of the offset case before it; what differs is how
    // the file states the target.
    c.push_back({"G36 same measure by event number with the RCFW mark",
                 Rk::G36,
                 [](RcpFile& f) {
                     f.rcfw();
                     f.track().note(60, 4, 2).ev(0xFD).sameMeasure(0).note(62, 4, 2).end();
                 },
                 {cat({head(), notes({60, 60, 62}), {0x02}, kEnd})}});
    // Event 1 is the reference itself. Following it would lead back to the same event for ever, so
    // it is passed over and note 62 follows.
    c.push_back({"a reference to itself is ignored",
                 Rk::Rcp,
                 [](RcpFile& f) { f.track().note(60, 4, 2).sameMeasure(1).note(62, 4, 2).end(); },
                 {cat({head(), notes({60, 62}), {0x02}, kEnd})}});
    c.push_back(
        {"user exclusive: channel, checksum reset and checksum",
         Rk::Rcp,
         [](RcpFile& f) {
             // In the template 0x82 stands for the channel, 0x83 starts the checksum and 0x84
             // inserts it. On channel 3 the sum is 40 + 00 + 7F + 03 = C2, low seven bits 42, and
             // 80 - 42 = 3E. The length 0x0A counts the ten bytes after it, including F7.
             f.userExclusive(0, {0x41, 0x10, 0x42, 0x12, 0x83, 0x40, 0x00, 0x7F, 0x82, 0x84, 0xF7});
             f.track().channel(3).ev(0x90).end();
         },
         {cat({head(), {0x00, 0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x03, 0x3E, 0xF7, 0x00}, kEnd})}});
    c.push_back({"user exclusive: gate and velocity values, 0xF7 added after 24 bytes",
                 Rk::G36,
                 [](RcpFile& f) {
                     // 0x80 and 0x81 stand for the gate and velocity of the calling event, here
                     // 0x11 and 0x22. With the 22 counted bytes the template is 24 long and holds
                     // no F7, so one is added and the length becomes 25.
                     Bytes t = {0x80, 0x81};
                     for (uint8_t b = 1; b <= 22; ++b) t.push_back(b);
                     f.userExclusive(7, t);
                     // The low digit of the command picks the template: 0x97 sends number 7, as
                     // 0x90 sends number 0 in the case before.
                     f.track().ev(0x97, 0, 0x11, 0x22).end();
                 },
                 {cat({head(),
                       {0x00, 0xF0, 25, 0x11, 0x22},
                       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22},
                       {0xF7, 0x00},
                       kEnd})}});
    c.push_back(
        {"RCP exclusive collected from 0x98 and 0xF7 events",
         Rk::Rcp,
         [](RcpFile& f) {
             // The gate and velocity of 0x98 are not sent by themselves; they fill the later 0x80
             // and 0x81, which puts 41 10 at the front. The checksum starts after 0x83: 40 + 00 +
             // 7F = BF, low seven bits 3F, and 80 - 3F = 41.
             f.track()
                 .ev(0xF7, 0, 0x01, 0x02)  // not collecting: ignored
                 .ev(0x98, 0, 0x41, 0x10)
                 .ev(0xF7, 0, 0x80, 0x81)
                 .ev(0xF7, 0, 0x42, 0x12)
                 .ev(0xF7, 0, 0x83, 0x40)
                 .ev(0xF7, 0, 0x00, 0x7F)
                 .ev(0xF7, 0, 0x84, 0xF7)
                 .end();
         },
         {cat({head(), {0x00, 0xF0, 0x09, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x41, 0xF7, 0x00}, kEnd})}});
    c.push_back(
        {"G36 exclusive continuations carry five bytes; bytes after 0xF7 are not read",
         Rk::G36,
         [](RcpFile& f) {
             // The same message as in the RCP case, packed five bytes to an event instead of two,
             // must give the same image. Here F7 is the last byte of the second continuation and
             // ends the collecting, so the third one adds nothing.
             f.track()
                 .ev(0x98, 0, 0x41, 0x10)
                 .raw({0xF7, 0x80, 0x81, 0x42, 0x12, 0x83})
                 .raw({0xF7, 0x40, 0x00, 0x7F, 0x84, 0xF7})
                 .raw({0xF7, 0xF7, 0x00, 0x00, 0x00, 0x00})  // no longer collecting
                 .end();
         },
         {cat({head(), {0x00, 0xF0, 0x09, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x41, 0xF7, 0x00}, kEnd})}});
    c.push_back({"Roland message: default device and model, then set ones",
                 Rk::Rcp,
                 [](RcpFile& f) {
                     // 0xDE sends the message, with its gate as the last address byte and its
                     // velocity as data. The first one uses device 10 and model 16 and address 00
                     // 00 05, checksum 80 - 0B = 75. Then 0xDD sets the upper address to 40 00 and
                     // 0xDF sets device 10 and model 42, so the second gives 40 00 7F 00 with
                     // checksum 41.
                     f.track()
                         .ev(0xDE, 0, 0x05, 0x06)
                         .ev(0xDD, 0, 0x40, 0x00)
                         .ev(0xDF, 0, 0x10, 0x42)
                         .ev(0xDE, 0, 0x7F, 0x00)
                         .end();
                 },
                 {cat({head(),
                       {0x00, 0xF0, 0x0A, 0x41, 0x10, 0x16, 0x12, 0x00, 0x00, 0x05, 0x06, 0x75, 0xF7, 0x00,
                        0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7, 0x00},
                       kEnd})}});
    c.push_back({"channel commands on the track's channel; their steps count",
                 Rk::Rcp,
                 [](RcpFile& f) {
                     // Channel 2 shows in the low digit of each status byte. 0xEB carries the one
                     // step, so its 10 ticks appear as the delta 0x0A of the program change after
                     // it. 0xE2 becomes three events at the same tick: bank 1 as controller 0,
                     // controller 32 as 0, then program 5.
                     f.track()
                         .channel(2)
                         .ev(0xEA, 0, 5)
                         .ev(0xEB, 10, 7, 100)
                         .ev(0xEC, 0, 3)
                         .ev(0xED, 0, 60, 10)
                         .ev(0xEE, 0, 0, 64)
                         .ev(0xE2, 0, 5, 1)
                         .ev(0xE1, 0, 9, 9)  // RCP: ignored
                         .end();
                 },
                 {cat({head(),
                       {0x00, 0xD2, 0x05, 0x00, 0xB2, 0x07, 100,  0x0A, 0xC2, 0x03, 0x00, 0xA2, 60,   10,   0x00,
                        0xE2, 0x00, 64,   0x00, 0xB2, 0x00, 0x01, 0x00, 0xB2, 0x20, 0x00, 0x00, 0xC2, 0x05, 0x00},
                       kEnd})}});
    // Here the velocity goes to controller 32 and controller 0 is sent as 0, the reverse of 0xE2
    // in the case before; the gate is again the program.
    c.push_back({"G36 bank and program (0xE1)",
                 Rk::G36,
                 [](RcpFile& f) { f.track().ev(0xE1, 0, 5, 2).end(); },
                 {cat({head(), {0x00, 0xB0, 0x00, 0x00, 0x00, 0xB0, 0x20, 0x02, 0x00, 0xC0, 0x05, 0x00}, kEnd})}});
    c.push_back({"channel change: queued note-offs take the new channel; gate 0 ends the track",
                 Rk::Rcp,
                 [](RcpFile& f) {
                     // The gate counts channels from 1, so 3 gives status 0x92. Key 60 was struck
                     // on channel 0, yet its queued note-off is written as 0x82. Gate 0 ends the
                     // track at tick 14, so that note-off comes there instead of at tick 30, and
                     // key 64 is not reached.
                     f.track().note(60, 10, 30).ev(0xE6, 0, 3).note(62, 4, 2).ev(0xE6, 0, 0).note(64, 4, 2).end();
                 },
                 {cat({head(),
                       {0x00, 0x90, 60, 100, 0x0A, 0x92, 62, 100, 0x02, 0x82, 62, 0x40, 0x02, 0x82, 60, 0x40, 0x00},
                       kEnd})}});
    c.push_back({"channel change with two ports writes the port meta",
                 Rk::Rcp,
                 [](RcpFile& f) {
                     // 18 counts from 1, so it is channel byte 17: port 1, channel 1. Going back
                     // to 1 writes the meta for port 0 at delta 0, and the 2 ticks left from the
                     // first note move on to the next note-on, so the switch comes before the
                     // wait.
                     f.track().ev(0xE6, 0, 18).note(60, 4, 2).ev(0xE6, 0, 1).note(61, 4, 2).end();
                     // This track has no events; its channel 16 together with channel 0 of the
                     // first track makes the song use two ports. Even so it gets its port meta.
                     f.track().channel(16).end();
                 },
                 {cat({head(),
                       {0x00, 0xFF, 0x21, 0x01, 0x01},
                       notes({60}, 1),
                       {0x00, 0xFF, 0x21, 0x01, 0x00},
                       {0x02, 0x90, 61, 100, 0x02, 0x80, 61, 0x40, 0x02},
                       kEnd}),
                  cat({{0x00, 0xFF, 0x21, 0x01, 0x01, 0x00}, kEnd})}});
    c.push_back({"start delay: the most negative step shift becomes 0",
                 Rk::Rcp,
                 [](RcpFile& f) {
                     // The shift is a signed byte: 254 is -2. Taking the lowest value off both
                     // gives delays of 2 and 0, so the tracks keep their distance and none starts
                     // before time 0.
                     f.track().stepShift(0).note(60, 4, 2).end();
                     f.track().stepShift(254).note(60, 4, 2).end();
                 },
                 {cat({head(), notes({60}, 0, 2), {0x02}, kEnd}), cat({notes({60}), {0x02}, kEnd})}});
    c.push_back({"RCP start delay without normalisation (a shift in 100..155) is the byte",
                 Rk::Rcp,
                 [](RcpFile& f) {
                     // The shift of 100 switches the adjustment off for the whole song, so 254 is
                     // a delay of 254 ticks as well, not -2. As a delta it needs two bytes: 254 =
                     // 1 * 128 + 126, written 81 7E.
                     f.track().stepShift(100).note(60, 4, 2).end();
                     f.track().stepShift(254).note(60, 4, 2).end();
                 },
                 {cat({head(), notes({60}, 0, 100), {0x02}, kEnd}),
                  cat({{0x81, 0x7E, 0x90, 60, 100, 0x02, 0x80, 60, 0x40, 0x02}, kEnd})}});
    c.push_back({"G36 start delay is always normalised",
                 Rk::G36,
                 [](RcpFile& f) {
                     // 250 is -6, so 6 is added to both shifts, giving 106 and 0; the same 100 in
                     // an RCP file would have stopped this.
                     f.track().stepShift(100).note(60, 4, 2).end();
                     f.track().stepShift(250).note(60, 4, 2).end();
                 },
                 {cat({head(), notes({60}, 0, 106), {0x02}, kEnd}), cat({notes({60}), {0x02}, kEnd})}});
    c.push_back({"muted and off tracks are empty",
                 Rk::G36,
                 [](RcpFile& f) {
                     // Mode 3 mutes the second track and channel 255 turns the third off. Both
                     // keep their chunk, with a delta and the end meta, so the track count still
                     // matches the file.
                     f.track().note(60, 4, 2).end();
                     f.track().mode(3).note(60, 4, 2).end();
                     f.track().channel(255).note(60, 4, 2).end();
                 },
                 {cat({head(), notes({60}), {0x02}, kEnd}), cat({{0x00}, kEnd}), cat({{0x00}, kEnd})}});
    c.push_back({"a header announcing more tracks than the file holds is corrected",
                 Rk::Rcp,
                 [](RcpFile& f) {
                     // The header says 5 but two tracks follow; the count in the image must be
                     // that of the chunks written, which image() takes from the two expected
                     // tracks.
                     f.trackCount(5);
                     f.track().note(60, 4, 2).end();
                     f.track().note(61, 4, 2).end();
                 },
                 {cat({head(), notes({60}), {0x02}, kEnd}), cat({notes({61}), {0x02}, kEnd})}});
    c.push_back({"timebase above 255 keeps its high byte",
                 Rk::Rcp,
                 [](RcpFile& f) {
                     // 480 is 01 E0; with the low byte alone the division would be 224.
                     f.timebase(480);
                     f.track().end();
                 },
                 {cat({head(), {0x00}, kEnd})},
                 480});
    return c;
}

TEST(RecomposerConvert, Cases) {
    for (const ConvertCase& c : cases()) {
        SCOPED_TRACE(c.name);
        RcpFile file(c.kind);
        c.build(file);
        // A new converter for each case, because some of its registers last from one conversion to
        // the next. None of these cases may count as cut off at a limit.
        RecomposerConverter converter;
        expectImage(convert(converter, c.kind, file.build()), image(c.division, c.tracks));
        EXPECT_EQ(converter.limitedTracks(), 0u);
    }
}

// Damaged tracks stop at the limit and are ended as usual; the tracks after them convert.
TEST(RecomposerConvert, DamagedTracksEndAtTheirLimit) {
    struct Case {
        const char* name;
        Rk kind;
        std::function<void(RcpTrack&)> build;
        // Whether the converter counts the track as limited. Data that simply runs out is not
        // counted; nesting, references or exclusives beyond what it accepts are.
        bool limited;
    };
    const std::vector<Case> damaged = {
        {"block runs past the end of the file", Rk::Rcp, [](RcpTrack& t) { t.note(60, 4, 2).blockLength(60000); },
         false},
        {"the last event is cut", Rk::G36,
         [](RcpTrack& t) {
             // A G36 event takes six bytes and just three are there, so the note must not be
             // played from incomplete data.
             t.note(60, 4, 2).raw({0x40, 0x04, 0x00});
         },
         false},
        {"32 nested loops", Rk::Rcp,
         [](RcpTrack& t) {
             t.note(60, 4, 2);
             // One level more than the 31 that are accepted. The track stops at the 32nd start,
             // before note 62.
             for (int i = 0; i < 32; ++i) t.ev(0xF9);
             t.note(62, 4, 2).end();
         },
         true},
        {"32 chained references", Rk::Rcp,
         [](RcpTrack& t) {
             t.note(60, 4, 2);
             // The note is event 0, so reference i is event i and points to the next one; the last
             // leads to note 62 at event 33. The chain would end by itself, so it is the depth
             // that stops the track and not a circle.
             for (size_t i = 1; i <= 32; ++i) t.sameMeasure(i + 1);
             t.note(62, 4, 2).end();
         },
         true},
        {"a reference outside the track", Rk::Rcp,
         [](RcpTrack& t) { t.note(60, 4, 2).ev(0xFC, 0, 0xFC, 0x7F).note(62, 4, 2).end(); }, true},
        {"a G36 reference before the first event", Rk::G36,
         [](RcpTrack& t) { t.note(60, 4, 2).ev(0xFC, 0, 8).note(62, 4, 2).end(); }, true},
        {"an exclusive longer than 1024 bytes", Rk::Rcp,
         [](RcpTrack& t) {
             t.note(60, 4, 2).ev(0x98, 0, 0x41, 0x10);
             // 513 events of two bytes make 1026, just over the 1024 allowed. The track stops
             // while collecting, so neither the unfinished exclusive nor note 62 is written.
             for (int i = 0; i < 513; ++i) t.ev(0xF7, 0, 0x01, 0x01);
             t.ev(0xF7, 0, 0xF7, 0).note(62, 4, 2).end();
         },
         true},
    };
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.name);
        RcpFile file(c.kind);
        file.track().channel(1).note(59, 4, 2).end();
        c.build(file.track());
        RecomposerConverter converter;
        // All cases share one result: the intact track as usual, and the damaged one with note 60,
        // its leftover 2 ticks and a proper end. Nothing after the damage may appear.
        expectImage(convert(converter, c.kind, file.build()),
                    image(48, {cat({head(), notes({59}, 1), {0x02}, kEnd}), cat({notes({60}), {0x02}, kEnd})}));
        EXPECT_EQ(converter.limitedTracks(), c.limited ? 1u : 0u);
    }
}

// Runs the converted image through the header check and the merge, as the loader does.
void expectMerges(Bytes image) {
    // The song memory gets the whole produced block, zeros at the end included, since that is what
    // the loader would hand on. The header must be accepted before mergeTracks() can use it.
    SongMemory song;
    ASSERT_TRUE(song.allocate(image.size()));
    std::memcpy(song.start(), image.data(), image.size());
    SongHeader header{};
    ASSERT_EQ(readSongHeader(song.start(), song.size(), header), kLoadOk);
    ImageWriter writer;
    EXPECT_EQ(mergeTracks(header, song, 0, song.size(), 0, writer).result, 0);
}

// Loops nested 31 deep with the largest count would run for ever: the track stops at the
// event budget (ignored commands), and the following track converts; or the track fills the
// image (notes), and the following track is only ended. Either image merges.
TEST(RecomposerConvert, EndlessLoopsStop) {
    // The two bodies run into different limits: the ignored command writes no bytes, so just the
    // number of events can stop it, while the notes keep adding to the image until it is full.
    for (bool withNotes : {false, true}) {
        SCOPED_TRACE(withNotes ? "notes" : "ignored commands");
        RcpFile file(Rk::G36);
        RcpTrack& t = file.track();
        for (size_t i = 0; i < kRecomposerNesting; ++i) t.ev(0xF9);
        if (withNotes)
            t.note(60, 1, 1).note(62, 1, 1).note(64, 1, 1);
        else
            t.ev(0x80, 1);
        for (size_t i = 0; i < kRecomposerNesting; ++i) t.ev(0xF8, 0xFFFE);
        t.end();
        file.track().channel(1).note(61, 4, 2).end();
        RecomposerConverter converter;
        Bytes produced = convert(converter, Rk::G36, file.build());
        // With notes the second track counts as limited too: the first has used up the room, so
        // its note 61 no longer fits.
        EXPECT_EQ(converter.limitedTracks(), withNotes ? 2u : 1u);
        EXPECT_LT(produced.size(), RecomposerConverter::kMaxImageBytes + 1);
        // The second track chunk comes right after the first and is complete.
        ASSERT_GT(produced.size(), 22u);
        // The file header takes 14 bytes and the chunk name 4, so the big-endian length is at 18
        // to 21 and the track data starts at 22. Adding that length leads to the second chunk,
        // provided the length was filled in correctly for the shortened track.
        size_t first =
            size_t{produced[18]} << 24 | size_t{produced[19]} << 16 | size_t{produced[20]} << 8 | produced[21];
        size_t second = 22 + first;
        ASSERT_LT(second + 8, produced.size());
        // Length 4 is a delta and the end meta; length 12 is the eight bytes of the one note, the
        // leftover delta and the end meta.
        Bytes expected = withNotes ? cat({{'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00}, kEnd})
                                   : cat({{'M', 'T', 'r', 'k', 0, 0, 0, 12}, notes({61}, 1), {0x02}, kEnd});
        EXPECT_EQ(Bytes(produced.begin() + static_cast<std::ptrdiff_t>(second),
                        produced.begin() + static_cast<std::ptrdiff_t>(second + expected.size())),
                  expected);
        expectMerges(produced);
    }
}

// A two-port song as the loader plays it: converted, then merged into one track, where the
// port metas of the second group become port switches.
TEST(RecomposerConvert, TwoPortSongMerges) {
    RcpFile file(Rk::Rcp);
    file.track().channel(0).note(60, 4, 2).end();
    file.track().channel(17).note(61, 4, 2).end();
    RecomposerConverter converter;
    Bytes produced = convert(converter, Rk::Rcp, file.build());
    SongMemory song;
    ASSERT_TRUE(song.allocate(produced.size()));
    std::memcpy(song.start(), produced.data(), produced.size());
    SongHeader header{};
    ASSERT_EQ(readSongHeader(song.start(), song.size(), header), kLoadOk);
    ImageWriter writer;
    ASSERT_EQ(mergeTracks(header, song, 0, song.size(), 0, writer).result, 0);
    // Both notes start at tick 0 and end at tick 2, so the merge alternates between the tracks,
    // and each change of track writes a port meta at delta 0 before the event. The 2 ticks come
    // after the switch back to port 0, on the first note-off.
    expectImage(Bytes(song.start(), song.start() + song.size()),
                mergedImage(48, cat({head(),
                                     {0x00, 0x90, 60,   100,  0x00, 0xFF, 0x21, 0x01, 0x01, 0x00, 0x91,
                                      61,   100,  0x00, 0xFF, 0x21, 0x01, 0x00, 0x02, 0x80, 60,   0x40,
                                      0x00, 0xFF, 0x21, 0x01, 0x01, 0x00, 0x81, 61,   0x40, 0x02},
                                     kEnd})));
}

TEST(RecomposerConvert, SetupFileNamesEndAtTheFirstSpace) {
    RcpFile file(Rk::Rcp);
    // Both fields are 12 characters long. The cut is at the first space and not at the padding, so
    // a name with a space inside loses the rest, extension included.
    file.cm6("SETUP.CM6    ").gsd("GS SETUP.GSD");
    file.track().end();
    RecomposerConverter converter;
    convert(converter, Rk::Rcp, file.build());
    EXPECT_EQ(converter.cm6Name(), "SETUP.CM6");
    EXPECT_EQ(converter.gsdName(), "GS");

    RcpFile none(Rk::Rcp);
    none.track().end();
    // The same converter is used again: a file without names must clear those of the song before.
    convert(converter, Rk::Rcp, none.build());
    EXPECT_EQ(converter.cm6Name(), "");
    EXPECT_EQ(converter.gsdName(), "");
}

// The Yamaha registers keep their values from one conversion to the next; the Roland ones do not.
TEST(RecomposerConvert, YamahaRegistersOutliveAConversion) {
    RecomposerConverter converter;
    RcpFile first(Rk::G36);
    // 0xD2 sets device and model, 0xD0 the upper address, and 0xD1 sends the message with a
    // checksum over address and data: 80 - 7E = 02. 0xDF sets the Roland device 11 and model 42,
    // which the second conversion must not see.
    first.track().ev(0xD2, 0, 0x10, 0x4C).ev(0xD0, 0, 0x00, 0x00).ev(0xD1, 0, 0x7E, 0x00).ev(0xDF, 0, 0x11, 0x42).end();
    expectImage(
        convert(converter, Rk::G36, first.build()),
        image(48,
              {cat({head(), {0x00, 0xF0, 0x09, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0x02, 0xF7, 0x00}, kEnd})}));

    RcpFile second(Rk::G36);
    // 0xD3 sends its two bytes with the device, model and upper address left from the first file,
    // and without a checksum, so the length is 8 instead of 9. The Roland message is back at
    // device 10 and model 16.
    second.track().ev(0xD3, 0, 0x01, 0x02).ev(0xDE, 0, 0x00, 0x00).end();
    expectImage(convert(converter, Rk::G36, second.build()),
                image(48, {cat({head(),
                                {0x00, 0xF0, 0x08, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x01, 0x02, 0xF7, 0x00, 0xF0,
                                 0x0A, 0x41, 0x10, 0x16, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7, 0x00},
                                kEnd})}));
    // Device, model and upper address come from the first file; the last two bytes are those of
    // 0xD3, which replaced the 7E 00 of 0xD1.
    const std::array<uint8_t, 6> kept = {0x10, 0x4C, 0x00, 0x00, 0x01, 0x02};
    EXPECT_EQ(converter.yamahaRegisters(), kept);
}

// Files that end inside the header or right after it still give a (trackless) image.
TEST(RecomposerConvert, TruncatedHeaders) {
    for (Rk kind : {Rk::Rcp, Rk::G36}) {
        Bytes full = RcpFile(kind).build();
        // The built file has no tracks, so even at full length there is nothing after the header.
        // convert() also requires success here: a short file must not be an error.
        for (size_t length : {size_t{32}, size_t{0x1C2}, full.size()}) {
            SCOPED_TRACE(length);
            Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
            RecomposerConverter converter;
            Bytes produced = convert(converter, kind, cut);
            // 14 bytes is the size of the file header; byte 11 is the low byte of its track count.
            ASSERT_GE(produced.size(), 14u);
            EXPECT_EQ(produced[11], 0);  // no track block starts inside the file
        }
    }
}

}  // namespace
}  // namespace vorla::test
