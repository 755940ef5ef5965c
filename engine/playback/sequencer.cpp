/*
 * Walks a song image in time and turns its events into device messages, notifications and values
 * in the status block. play() starts the timer, and tick() scales the elapsed time by the speed,
 * lets dispatch() send what is due and answers how long the timer may sleep. The same event code
 * runs in three ways: Scan in prepare() measures the song, Chase in seek() collects the state at a
 * new position, and Play sends. transport_ serialises play, pause, stop, seek and the change of
 * song; mutex_ guards the walker and the clock against the tick, and is taken after transport_.
 * The timer is stopped without mutex_ except from inside a tick, since a running tick needs it.
 */
#include "engine/playback/sequencer.h"

#include <algorithm>

#include "engine/platform/timer.h"
#include "engine/playback/errors.h"
#include "engine/playback/notification_queue.h"
#include "engine/playback/sequencer_output.h"
#include "engine/playback/sequencer_status.h"
#include "engine/playback/tone_table.h"
#include "engine/playback/trace.h"
#include "shared/notifications.h"

namespace vorla {

namespace {

constexpr size_t kVolume = VOR_CHANNEL_FIELD(Volume);
constexpr size_t kExpression = VOR_CHANNEL_FIELD(Expression);
constexpr size_t kPan = VOR_CHANNEL_FIELD(Pan);
constexpr size_t kBank = VOR_CHANNEL_FIELD(Bank);
constexpr size_t kProgram = VOR_CHANNEL_FIELD(Program);
constexpr size_t kRhythm = VOR_CHANNEL_FIELD(RhythmPart);
constexpr size_t kLevel = VOR_CHANNEL_FIELD(Level);
constexpr size_t kLeftLevel = VOR_CHANNEL_FIELD(LeftLevel);
constexpr size_t kRightLevel = VOR_CHANNEL_FIELD(RightLevel);

// Channel in the low byte, port in the next: port 1, channel index 9 gives 0x0109.
uintptr_t channelParam(int port, int channel) noexcept {
    return static_cast<uintptr_t>(channel & 0x0F) | static_cast<uintptr_t>(port & 0xFF) << 8;
}

bool startsWith(const uint8_t* data, size_t size, std::initializer_list<uint8_t> prefix) noexcept {
    // Tested first, so a short message is not read past its end.
    if (size < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), data);
}

// The channel of a GS part block: block 0 is channel 10, blocks 1..9 channels 1..9, blocks
// 10..15 channels 11..16 (as indices 0..15).
int gsBlockChannel(int block) noexcept { return block == 0 ? 9 : block <= 9 ? block - 1 : block; }

}  // namespace

Sequencer::Sequencer(Timer& timer, SequencerOutput& out, NotificationQueue& notifications, ToneTables& tones,
                     Trace& trace) noexcept
    : timer_(timer), out_(out), notifications_(notifications), tones_(tones), trace_(trace) {
    // Speed and Volume are set here because resetPosition() and resetChannels() leave them alone;
    // they carry over from song to song.
    ownStatus_.Speed = 100;
    ownStatus_.Volume = 100;
}

// stop() acts on the play state, and stopTimer() covers a timer that runs regardless of it. The
// join comes last, once the thread has been asked to quit.
Sequencer::~Sequencer() {
    stop();
    stopTimer();
    notifications_.join();
}

// Nothing is copied between the blocks: the speed and volume already in the new block apply from
// now on.
void Sequencer::attachStatus(StatusBlock* status) noexcept {
    std::lock_guard lock(mutex_);
    status_ = status ? status : &ownStatus_;
}

// Call before prepare(): the scan sends events for ports at or above portCount_ to port 0.
void Sequencer::setMode(const ModeRecord& mode) noexcept {
    std::lock_guard lock(mutex_);
    portCount_ = std::min<int>(mode.NumberOfPorts, kMaxPorts);
    for (size_t p = 0; p < sc55map_.size(); ++p) sc55map_[p] = mode.Ports[p].SC55map != 0;
}

bool Sequencer::hasSong() const noexcept {
    std::lock_guard lock(mutex_);
    return walker_.image() != nullptr;
}

bool Sequencer::timerRunning() const noexcept {
    std::lock_guard lock(mutex_);
    return timerRunning_;
}

// The clock as of the last tick plus the song time since, leaving both unchanged. With 1200 ms, a
// rest of 400 us and 2600 us since the tick, the result is 1203.
int32_t Sequencer::clockMs() const noexcept {
    std::lock_guard lock(mutex_);
    return static_cast<int32_t>(clockMs_ + (subMsRestUs_ + songUsSinceTick(timer_.nowUs())) / 1000);
}

ResetKinds Sequencer::resetKindsSeen() const noexcept {
    std::lock_guard lock(mutex_);
    return resetSeen_;
}

uint8_t Sequencer::channelByte(int port, int channel, size_t field) const noexcept {
    return statusLoad<uint8_t>(status_, channelOffset(port, channel, field));
}

void Sequencer::setChannelByte(int port, int channel, size_t field, uint8_t value) noexcept {
    statusStore<uint8_t>(status_, channelOffset(port, channel, field), value);
}

// ---- song time and position ----

void Sequencer::resetPosition() noexcept {
    port_ = 0;
    lastTickUs_ = timer_.nowUs();
    subMsRestUs_ = 0;
    speedRest_ = 0;
    // A wait begun by a reset at the old position must not hold up the new one.
    resetPause_ = false;
    VOR_STATUS_SET(status_, Tempo, SongWalker::kDefaultTempo);
    VOR_STATUS_SET(status_, Reserved28, 0);
    VOR_STATUS_SET(status_, Numerator, 4);
    VOR_STATUS_SET(status_, Denominator, 4);
    // The clock starts below zero; updatePosition() shows bar 1, beat 1 until it reaches 0.
    clockMs_ = -kClockLeadMs;
    walker_.rewind();
}

void Sequencer::resetChannels() noexcept {
    // This overwrites the transport state, so a caller that needs the old one, as seek() does,
    // must read it first.
    VOR_STATUS_SET(status_, State, kStateStopped);
    VOR_STATUS_SET(status_, Reserved3C, 0);
    VOR_STATUS_SET(status_, Reserved3E, 0);
    VOR_STATUS_SET(status_, CurrentTime, 0);
    for (int p = 0; p < kMaxPorts; ++p) {
        statusStore<uint8_t>(status_, masterVolumeOffset(p), 127);
        for (int c = 0; c < 16; ++c) {
            setChannelByte(p, c, kVolume, 100);
            setChannelByte(p, c, kExpression, 127);
            setChannelByte(p, c, kPan, 64);
            setChannelByte(p, c, kBank, 0);
            setChannelByte(p, c, kProgram, 0);
            // Index 9 is MIDI channel 10, the rhythm part unless the song says otherwise.
            setChannelByte(p, c, kRhythm, c == 9 ? 1 : 0);
            setChannelByte(p, c, kLevel, 100);
            setChannelByte(p, c, kLeftLevel, 100);
            setChannelByte(p, c, kRightLevel, 100);
        }
    }
    VOR_STATUS_SET(status_, Bar, 1);
    VOR_STATUS_SET(status_, Beat, 1);
    VOR_STATUS_SET(status_, Tick, 0);
    VOR_STATUS_SET(status_, Clocks, 0);
}

// Master 127, volume 100 and expression 127 give 12700 / 128 = 99, then 127 * 99 / 128 = 98. With
// pan 64 the left level is 63 * 98 / 64 = 96 and the right one 98. With 7-bit inputs the largest
// side level is 248, which fits the byte.
void Sequencer::updateLevels(int port, int channel) noexcept {
    uint32_t master = statusLoad<uint8_t>(status_, masterVolumeOffset(port));
    uint32_t volume = channelByte(port, channel, kVolume);
    uint32_t expression = channelByte(port, channel, kExpression);
    uint32_t pan = channelByte(port, channel, kPan);
    uint32_t level = (master * ((volume * expression) / 128)) / 128;
    setChannelByte(port, channel, kLevel, static_cast<uint8_t>(level));
    setChannelByte(port, channel, kLeftLevel,
                   static_cast<uint8_t>(((127 - std::min<uint32_t>(pan, 127)) * level) / 64));
    setChannelByte(port, channel, kRightLevel, static_cast<uint8_t>((level * pan) / 64));
}

void Sequencer::updateAllLevels() noexcept {
    for (int p = 0; p < kMaxPorts; ++p) {
        for (int c = 0; c < 16; ++c) updateLevels(p, c);
    }
}

// ---- the walker ----

void Sequencer::send(const uint8_t* bytes, size_t count) noexcept { out_.sendShort(port_, bytes, count); }

void Sequencer::notify(uint32_t message, uintptr_t wParam, intptr_t lParam) noexcept {
    notifications_.push(message, wParam, lParam);
}

// Handles the event at the cursor and then reads the delta time to the next one. false means the
// track has ended, either before an event or after this one.
bool Sequencer::walkEvent(Walk walk) noexcept {
    std::optional<SongEvent> e = walker_.read(walk == Walk::Play);
    if (!e) return false;
    const bool sending = walk == Walk::Play;
    const uint8_t status = e->status;
    if (status < 0xF0) {
        channelMessage(walk, status, e->data[0], e->size == 2 ? e->data[1] : 0, e->dataAt);
    } else if (status == 0xF0) {
        systemExclusive(walk, e->data, e->size);
    } else if (status == 0xF7) {
        // The bytes go out as they stand, without a leading 0xF0. startLong() refuses an empty
        // message too, but that is not worth a trace.
        if (sending && !out_.startLong(port_, nullptr, 0, e->data, e->size) && e->size > 0) {
            trace_("long message of %u bytes not sent\n", static_cast<unsigned>(e->size));
        }
    } else if (status == 0xFF) {
        meta(walk, e->metaType, e->data, e->size);
    } else if (sending) {
        // System common and real-time messages: 0xF1 and 0xF3 have one data byte, 0xF2 two.
        uint8_t bytes[3] = {status, 0, 0};
        std::copy(e->data, e->data + e->size, bytes + 1);
        send(bytes, e->size + 1);
    }
    return walker_.readDelta();
}

// Outside Play, controllers leave only bank, volume, pan and expression in the status block, and a
// program change goes through its mapping. Notes, pressure and bends leave no trace.
void Sequencer::channelMessage(Walk walk, uint8_t status, uint8_t d1, uint8_t d2, size_t programAt) noexcept {
    const bool sending = walk == Walk::Play;
    const int channel = status & 0x0F;
    switch (status & 0xF0) {
    case 0x80:
    case 0x90: {
        if (!sending) return;
        // A note-on with velocity 0 is a note-off and is not reported. The notification carries
        // the key as written in the song, before the shift: key 60 with velocity 100 gives 60 +
        // 100 * 256 = 25660.
        if ((status & 0xF0) == 0x90 && d2 > 0) {
            notify(VN_NOTE_ON, channelParam(port_, channel), static_cast<intptr_t>(d1 | d2 << 8));
        }
        uint8_t note = d1;
        int shift = VOR_STATUS_GET(status_, KeyShift);
        // Note-offs take the same path, so they meet the note they end as long as the shift stays
        // the same. Key 120 shifted by 12 is held at 127.
        if (shift != 0) note = static_cast<uint8_t>(std::clamp(int{d1} + shift, 0, 127));
        const uint8_t bytes[3] = {status, note, d2};
        send(bytes, 3);
        return;
    }
    case 0xB0: {
        uint8_t value = d2;
        switch (d1) {
        case 0: setChannelByte(port_, channel, kBank, d2); break;
        case 7: {
            // The status keeps the song's own value and the device gets the scaled one: 100 at 80
            // percent is sent as 80. applyVolume() can therefore scale again from the original
            // without adding up reductions.
            setChannelByte(port_, channel, kVolume, d2);
            if (!sending) return;
            updateLevels(port_, channel);
            notify(VN_VOLUME, channelParam(port_, channel), d2);
            value = static_cast<uint8_t>(uint32_t{d2} * VOR_STATUS_GET(status_, Volume) / 100);
            break;
        }
        case 10:
        case 11: {
            setChannelByte(port_, channel, d1 == 10 ? kPan : kExpression, d2);
            // A chase skips the levels here and works them out once at its end.
            if (!sending) return;
            updateLevels(port_, channel);
            notify(d1 == 10 ? VN_PAN : VN_EXPRESSION, channelParam(port_, channel), d2);
            break;
        }
        default: break;
        }
        if (!sending) return;
        const uint8_t bytes[3] = {status, d1, value};
        send(bytes, 3);
        return;
    }
    case 0xC0: programChange(walk, channel, programAt, d1); return;
    case 0xD0: {
        if (!sending) return;
        const uint8_t bytes[2] = {status, d1};
        send(bytes, 2);
        return;
    }
    default: {  // 0xA0 key pressure, 0xE0 pitch bend
        if (!sending) return;
        const uint8_t bytes[3] = {status, d1, d2};
        send(bytes, 3);
        return;
    }
    }
}

// Maps the program or its bank first, then records the result, and in Play sends it. Rhythm parts
// have their program replaced, the others their bank. The recorded bank is the mapped one, so a
// later program change starts from that.
void Sequencer::programChange(Walk walk, int channel, size_t programAt, uint8_t program) noexcept {
    const bool device = out_.hasDevice(port_);
    if (tones_.active(port_)) {
        if (channelByte(port_, channel, kRhythm) != 0) {
            // Written into the image, so a later pass over this event sees the mapped set.
            program = tones_.mapDrum(port_, program);
            if (programAt < walker_.length()) walker_.image()[programAt] = program;
        } else {
            uint8_t bank = channelByte(port_, channel, kBank);
            uint8_t mapped = tones_.mapBank(port_, program, bank);
            if (mapped != bank) {
                trace_("ToneShift : port %d / ch %d / bank %d / tone %d -> bank %d", port_, channel, bank, program,
                       mapped);
                setChannelByte(port_, channel, kBank, mapped);
                // The preparation scan sends nothing: the resets after it clear the module.
                if (device && walk != Walk::Scan) {
                    // The bank has to arrive before the program change, which picks its tone from
                    // the bank set last.
                    const uint8_t bankMsb[3] = {static_cast<uint8_t>(0xB0 | channel), 0, mapped};
                    const uint8_t bankLsb[3] = {static_cast<uint8_t>(0xB0 | channel), 32, 0};
                    send(bankMsb, 3);
                    send(bankLsb, 3);
                }
            }
        }
    }
    setChannelByte(port_, channel, kProgram, program);
    if (walk != Walk::Play) return;
    // After the bank pair above, so that this 1 and not its 0 is the last controller 32 value
    // before the program change.
    if (device && sc55map_[static_cast<size_t>(port_)]) {
        const uint8_t map[3] = {static_cast<uint8_t>(0xB0 | channel), 32, 1};
        send(map, 3);
    }
    // Program in the low byte, bank in the next: program 5 in bank 8 gives 0x0805.
    notify(VN_PROGRAM, channelParam(port_, channel),
           static_cast<intptr_t>(program | channelByte(port_, channel, kBank) << 8));
    const uint8_t bytes[2] = {static_cast<uint8_t>(0xC0 | channel), program};
    send(bytes, 2);
}

// data starts after the 0xF0. Master volume and rhythm assignments are recorded in every walk, so
// a chase arrives with the values in force at its target.
void Sequencer::systemExclusive(Walk walk, const uint8_t* data, size_t size) noexcept {
    int master = -1;
    if (startsWith(data, size, {0x7F, 0x7F, 0x04, 0x01}) && size > 5) {
        // The universal master volume carries the low 7 bits first: the volume is the second.
        master = data[5];
    } else if (startsWith(data, size, {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x04}) && size > 7) {
        master = data[7];
    } else if (startsWith(data, size, {0x41, 0x10, 0x42, 0x12, 0x40}) && size > 7 && (data[5] & 0xF0) == 0x10 &&
               data[6] == 0x15) {
        // A value other than 0 makes the part a rhythm part, which sends its later program changes
        // through the drum map. Address byte 0x10 means channel index 9, 0x11 index 0 and 0x1A
        // index 10.
        setChannelByte(port_, gsBlockChannel(data[5] & 0x0F), kRhythm, data[7]);
    }
    if (master >= 0) {
        statusStore<uint8_t>(status_, masterVolumeOffset(port_), static_cast<uint8_t>(master));
        if (walk == Walk::Play) {
            // The master volume enters the level of every channel on the port.
            for (int c = 0; c < 16; ++c) updateLevels(port_, c);
            notify(VN_MASTER_VOLUME, static_cast<uintptr_t>(port_) << 8, master);
        }
    }

    // The resets are recognised as whole messages, the leading 0xF0 included.
    uint8_t whole[16];
    uint16_t kind = kResetNone;
    // A message longer than 16 bytes with its 0xF0 is not compared and counts as no reset.
    if (size + 1 <= sizeof whole) {
        whole[0] = 0xF0;
        std::copy(data, data + size, whole + 1);
        kind = resetKindOf(whole, size + 1);
    }
    // The last reset on a port wins.
    if (walk == Walk::Scan && kind != kResetNone) resetSeen_[static_cast<size_t>(port_)] = kind;
    if (walk != Walk::Play) return;
    const uint8_t head = 0xF0;
    // On a port without a device the refusal is expected, so it is not traced.
    if (!out_.startLong(port_, &head, 1, data, size) && out_.hasDevice(port_)) {
        trace_("long message of %u bytes not sent\n", static_cast<unsigned>(size + 1));
    }
    if (kind != kResetNone) {
        // dispatch() now holds the following events back, so they do not reach a module that is
        // still resetting.
        resetPause_ = true;
        resetTimeUs_ = timer_.nowUs();
    }
}

void Sequencer::meta(Walk walk, uint8_t type, const uint8_t* data, size_t size) noexcept {
    switch (type) {
    case 0x21: {  // port
        if (size < 1) return;
        // The port holds for the events that follow, up to the next port event. A number the mode
        // does not have falls back to 0: port 3 with two ports becomes 0.
        port_ = data[0] < portCount_ ? data[0] : 0;
        if (walk == Walk::Scan && port_ != 0) VOR_STATUS_SET(status_, Port2Flag, 1);
        return;
    }
    case 0x51: {  // tempo
        if (size < 3) return;
        // Three bytes, highest first: 07 A1 20 is 500000 us per quarter note, 120 beats per
        // minute. Taken over in every walk, because the walker needs it to turn ticks into time.
        walker_.setTempo(uint32_t{data[0]} << 16 | uint32_t{data[1]} << 8 | data[2]);
        VOR_STATUS_SET(status_, Tempo, walker_.tempo());
        if (walk == Walk::Play) notify(VN_TEMPO, 0, static_cast<intptr_t>(walker_.tempo()));
        return;
    }
    case 0x58: {  // time signature
        if (size < 2) return;
        walker_.setTimeSignature(data[0], data[1]);
        VOR_STATUS_SET(status_, Numerator, walker_.numerator());
        VOR_STATUS_SET(status_, Denominator, walker_.denominator());
        return;
    }
    default: return;
    }
}

// Sends the events that are due and returns true when the track has ended. The time passes in the
// walker even if a wait holds the events back, so they go out late but in order and none is
// skipped.
bool Sequencer::dispatch(int64_t songUs) noexcept {
    walker_.pass(songUs);
    if (out_.longPending()) out_.waitPending();
    // Events due together go out in one tick. A long message ends the loop, so that what follows
    // it cannot overtake it; the next tick waits for it first.
    while (walker_.dueUs() <= 0 && !out_.longPending()) {
        if (resetPause_) {
            // Measured on the timer and not in song time, so the speed does not change the pause.
            if (timer_.nowUs() - resetTimeUs_ < kResetPauseUs) break;
            // The reset has put the module's channel volumes back, so a reduced volume is sent
            // again before the next event.
            if (VOR_STATUS_GET(status_, Volume) < 100) applyVolume();
            resetPause_ = false;
        }
        if (!walkEvent(Walk::Play)) return true;
    }
    return false;
}

// ---- the clock ----

uint32_t Sequencer::periodsToNextTick() const noexcept {
    // In these states something other than the next event has to be watched, so the timer must
    // come back after one period.
    if (!timerRunning_ || firstTick_ || startGuard_ > 0 || resetPause_ || out_.longPending()) return 1;
    const uint64_t periodUs = uint64_t{periodMs_} * 1000;
    const uint64_t most = std::max<uint64_t>(kMaxIdleMs / periodMs_, 1);
    const uint32_t speed = VOR_STATUS_GET(status_, Speed);
    // At speed 0 no event comes closer; the ticks go on at the longest interval.
    if (speed == 0) return static_cast<uint32_t>(most);
    const int64_t dueUs = walker_.dueUs();
    if (dueUs <= 0) return 1;
    // Wall time until the event at the cursor is due, rounded down (the carried rest of the
    // speed scaling may bring it up to a microsecond closer). The elapsed time a tick sees
    // telescopes, so the first period boundary at or after it is the one on which a timer
    // ticking every period would dispatch the event too.
    const uint64_t scaledDue = static_cast<uint64_t>(dueUs) * 100;
    const uint64_t wallUs = scaledDue > 100 ? (scaledDue - 100) / speed : 0;
    // With 5000 us due at speed 50 and a 1 ms period, wallUs is (500000 - 100) / 50 = 9998,
    // rounded up to 10 periods unless the limit is lower.
    return static_cast<uint32_t>(std::clamp<uint64_t>((wallUs + periodUs - 1) / periodUs, 1, most));
}

// Only looks: unlike catchUp() it leaves the clock and the rest as they are. A time before the
// last tick gives 0, since the unsigned difference would wrap.
int64_t Sequencer::songUsSinceTick(uint64_t now) const noexcept {
    if (!timerRunning_ || firstTick_ || startGuard_ > 0 || now < lastTickUs_) return 0;
    return static_cast<int64_t>(((now - lastTickUs_) * VOR_STATUS_GET(status_, Speed) + speedRest_) / 100);
}

// Books the time since the last tick as tick() would, but sends nothing; events that fall due here
// go out at the next tick. It has to run before the speed changes or the timer stops, or that time
// would be counted wrongly or lost.
void Sequencer::catchUp() noexcept {
    const uint64_t now = timer_.nowUs();
    if (!timerRunning_ || firstTick_ || startGuard_ > 0 || now <= lastTickUs_) return;
    const uint64_t scaled = (now - lastTickUs_) * VOR_STATUS_GET(status_, Speed) + speedRest_;
    const int64_t since = static_cast<int64_t>(scaled / 100);
    speedRest_ = scaled % 100;
    lastTickUs_ = now;
    walker_.pass(since);
    const int64_t us = since + subMsRestUs_;
    clockMs_ += static_cast<int32_t>(us / 1000);
    subMsRestUs_ = static_cast<int32_t>(us % 1000);
}

uint32_t Sequencer::tick() noexcept {
    std::lock_guard lock(mutex_);
    // A tick may have been waiting for the lock while stopTimer() cleared the flag; it must not
    // send anything more.
    if (!timerRunning_) return 1;
    const uint64_t now = timer_.nowUs();
    // The first tick only sets the starting point, so the delay between starting the timer and its
    // first call is not played.
    if (firstTick_) {
        lastTickUs_ = now;
        firstTick_ = false;
    }
    const uint64_t elapsedUs = now - lastTickUs_;
    lastTickUs_ = now;
    // Song microseconds at the speed percent; the remainder carries, so no time is lost.
    const uint64_t scaled = elapsedUs * VOR_STATUS_GET(status_, Speed) + speedRest_;
    const int64_t songUs = static_cast<int64_t>(scaled / 100);
    speedRest_ = scaled % 100;

    // Until the guard has run out, the time moves neither the walker nor the clock.
    if (startGuard_ > 0) {
        startGuard_ -= songUs;
    } else if (dispatch(songUs)) {
        stopTimerLocked();
        // The clock is set to the full length, so the end does not depend on when the last tick
        // came.
        clockMs_ = static_cast<int32_t>(VOR_STATUS_GET(status_, SongLength));
        VOR_STATUS_SET(status_, State, kStateFinished);
    } else {
        int64_t us = songUs + subMsRestUs_;
        clockMs_ += static_cast<int32_t>(us / 1000);
        subMsRestUs_ = static_cast<int32_t>(us % 1000);
    }
    // The notification thread is resumed at most every kNotifyGapUs; a later tick resumes it
    // for what is left (a stop resumes it at once with the quit request).
    if (!notifications_.empty() && now - lastWakeUs_ >= kNotifyGapUs) {
        notifications_.wake();
        lastWakeUs_ = now;
    }
    return periodsToNextTick();
}

// The flags are set before the timer starts, because the first tick may come before start()
// returns and would otherwise find the timer stopped. The notification thread starts first, so it
// is there when a tick wakes it. A timer already running counts as success.
bool Sequencer::startTimer(uint32_t periodMs) noexcept {
    {
        std::lock_guard lock(mutex_);
        if (timerRunning_) return true;
        firstTick_ = true;
        startGuard_ = kStartGuard;
        timerRunning_ = true;
        periodMs_ = std::max<uint32_t>(periodMs, 1);
    }
    if (!notifications_.startThread()) {
        std::lock_guard lock(mutex_);
        timerRunning_ = false;
        error_.store(kErrThread, std::memory_order_relaxed);
        return false;
    }
    if (!timer_.start(std::max<uint32_t>(periodMs, 1), [this] { return tick(); })) {
        {
            std::lock_guard lock(mutex_);
            timerRunning_ = false;
        }
        // The thread just started has no timer to serve, so it is told to end.
        notifications_.quit();
        error_.store(kErrTimer, std::memory_order_relaxed);
        return false;
    }
    return true;
}

// For tick(), which holds mutex_ and runs inside the timer's own callback. It has already booked
// its time, so no catchUp() is needed.
void Sequencer::stopTimerLocked() noexcept {
    timerRunning_ = false;
    timer_.stop();
    out_.allSoundOff();
    notifications_.quit();
}

void Sequencer::stopTimer() noexcept {
    {
        std::lock_guard lock(mutex_);
        if (!timerRunning_) return;
        // The time since the last tick counts as played (the timer may have slept through
        // several periods), so a pause resumes where it was asked for.
        catchUp();
        timerRunning_ = false;
    }
    // mutex_ is released by now: the tick being waited for may itself be waiting for it. The sound
    // is cut afterwards, when no tick can start another note.
    timer_.stop();  // a tick in progress finishes first
    out_.allSoundOff();
    notifications_.quit();
}

// ---- transport ----

int32_t Sequencer::play(uint32_t periodMs, const std::function<int32_t()>& initPorts) {
    std::lock_guard transport(transport_);
    error_.store(0, std::memory_order_relaxed);
    return playLocked(periodMs, initPorts);
}

// Returns 0 when the song plays, also if it already did, and 1 on failure with the play state put
// back.
int32_t Sequencer::playLocked(uint32_t periodMs, const std::function<int32_t()>& initPorts) {
    if (!hasSong()) return 1;
    const int32_t before = playState();
    if (before == kPlayPlaying) return 0;
    // Resumes a paused song; startTimer() below then finds the timer running. If a seek during the
    // pause has set State to stopped, this does nothing and the start below does the work.
    if (before == kPlayPaused) pauseLocked(periodMs);
    if (!out_.portsOpen() && (!initPorts || initPorts() != 0)) return 1;
    // Set after vorInit, which makes the engine ready.
    setPlayState(kPlayPlaying);
    if (!startTimer(periodMs)) {
        // initPorts has opened the ports by now, so the state falls back to ready and not to
        // closed.
        setPlayState(before == kPlayPortsClosed ? kPlayReady : before);
        return 1;
    }
    VOR_STATUS_SET(status_, State, kStatePlaying);
    return 0;
}

void Sequencer::pause(uint32_t periodMs) noexcept {
    std::lock_guard transport(transport_);
    error_.store(0, std::memory_order_relaxed);
    pauseLocked(periodMs);
}

// A toggle on State; in any other state nothing happens. Cursor and clock are not touched, so
// playing goes on from where it paused.
void Sequencer::pauseLocked(uint32_t periodMs) noexcept {
    const uint16_t state = VOR_STATUS_GET(status_, State);
    if (state == kStatePlaying) {
        VOR_STATUS_SET(status_, State, kStatePaused);
        setPlayState(kPlayPaused);
        stopTimer();
    } else if (state == kStatePaused) {
        VOR_STATUS_SET(status_, State, kStatePlaying);
        setPlayState(kPlayPlaying);
        if (!startTimer(periodMs)) {
            VOR_STATUS_SET(status_, State, kStatePaused);
            setPlayState(kPlayPaused);
        }
    }
}

void Sequencer::stop() noexcept {
    std::lock_guard transport(transport_);
    stopLocked();
}

void Sequencer::stopLocked() noexcept {
    // Relies on the order of the play states: those up to ready have nothing to stop. Cursor and
    // clock stay in place until a seek or a prepare().
    if (playState() <= kPlayReady) return;
    setPlayState(kPlayReady);
    VOR_STATUS_SET(status_, State, kStateStopped);
    stopTimer();
}

// Returns 0 without a song, otherwise 1. A song that was not playing is moved but not started.
int32_t Sequencer::seek(int32_t ms, uint32_t periodMs, const std::function<int32_t()>& initPorts) {
    std::lock_guard transport(transport_);
    if (!hasSong()) return 0;
    // Read before chase(), whose resetChannels() sets State to stopped.
    const bool wasPlaying = VOR_STATUS_GET(status_, State) == kStatePlaying;
    if (wasPlaying) stopLocked();
    {
        std::lock_guard lock(mutex_);
        chase(std::max(ms, 0));
    }
    if (wasPlaying) playLocked(periodMs, initPorts);
    return 1;
}

// Walks from the start each time, because tempo, volumes and programs at the target depend on what
// came before it. The comparison is strict, so an event exactly at the target is left for the next
// tick. The target is split as the walker counts: 119500 ms is 1 minute and 59500000 us, and an
// event at minute 2 is then due in 60000000 - 59500000 = 500000 us.
void Sequencer::chase(int32_t ms) noexcept {
    const int32_t targetMinutes = ms / 60'000;
    const uint32_t targetUs = static_cast<uint32_t>(ms % 60'000) * 1000;
    resetPosition();
    resetChannels();
    walker_.setRunningStatus(0x80);
    while (walker_.minutes() < targetMinutes || (walker_.minutes() == targetMinutes && walker_.timeUs() < targetUs)) {
        if (!walkEvent(Walk::Chase)) break;
    }
    // The song time still to wait until the event at the cursor (0 or less when the track
    // ended before the target: the song then ends at the next tick).
    walker_.setDueUs((int64_t{walker_.minutes()} - targetMinutes) * SongWalker::kMinuteUs + int64_t{walker_.timeUs()} -
                     int64_t{targetUs});
    // The walk stored volumes, pans and expressions without their levels.
    updateAllLevels();
    // Replaces the negative start from resetPosition(), so the position shows at once.
    clockMs_ = ms;
}

// Scans the song to its end to find its length, last position, reset kinds and use of further
// ports, then returns to the start. The scan can write mapped drum programs into the image, so the
// tone tables should be set before.
void Sequencer::prepare(uint8_t* image, size_t length, uint32_t division) noexcept {
    std::lock_guard transport(transport_);
    stopLocked();
    std::lock_guard lock(mutex_);
    walker_.setSong(image, length, division);
    VOR_STATUS_SET(status_, Port2Flag, 0);
    resetSeen_.fill(kResetNone);
    resetPosition();
    resetChannels();
    walker_.setRunningStatus(0x80);
    while (walkEvent(Walk::Scan)) {
    }
    // 3 minutes and 12345678 us give 180000 + 12345 = 192345 ms.
    VOR_STATUS_SET(status_, SongLength, static_cast<uint32_t>(walker_.minutes()) * 60'000u + walker_.timeUs() / 1000);
    VOR_STATUS_SET(status_, EndBar, walker_.bar());
    VOR_STATUS_SET(status_, EndBeat, walker_.beat());
    VOR_STATUS_SET(status_, EndTick, static_cast<uint16_t>(walker_.tickInBeat()));
    // The second reset keeps what the scan found: SongLength, the end position, Port2Flag and
    // resetSeen_ are not among the values it clears.
    resetPosition();
    resetChannels();
}

void Sequencer::releaseSong() noexcept {
    std::lock_guard transport(transport_);
    stopLocked();
    stopTimer();  // whatever the play state says
    std::lock_guard lock(mutex_);
    walker_.setSong(nullptr, 0, walker_.division());
}

void Sequencer::reapplyVolume() noexcept {
    std::lock_guard lock(mutex_);
    // At 100 percent the song's own volumes apply and nothing is sent.
    if (VOR_STATUS_GET(status_, Volume) < 100) applyVolume();
}

// ---- settings ----

int16_t Sequencer::setSpeed(int16_t percent) noexcept {
    std::lock_guard lock(mutex_);
    catchUp();  // the time since the last tick went at the old speed
    VOR_STATUS_SET(status_, Speed, static_cast<uint16_t>(percent));
    return percent;
}

// Sends every channel its song volume scaled by the percentage: 100 at 50 percent becomes 50. The
// volumes are read at statusPort(p), which may differ from the port p that is sent to.
void Sequencer::applyVolume() noexcept {
    const uint32_t volume = VOR_STATUS_GET(status_, Volume);
    for (int p = 0; p < portCount_; ++p) {
        if (!out_.hasDevice(p)) continue;
        const int statusPort = out_.statusPort(p);
        for (int c = 0; c < 16; ++c) {
            const uint8_t bytes[3] = {static_cast<uint8_t>(0xB0 | c), 7,
                                      static_cast<uint8_t>(volume * channelByte(statusPort, c, kVolume) / 100)};
            out_.sendShort(p, bytes, 3);
        }
    }
}

void Sequencer::setVolume(int32_t percent) noexcept {
    std::lock_guard lock(mutex_);
    VOR_STATUS_SET(status_, Volume, std::clamp(percent, 0, 100));
    // Also sent at 100, unlike in reapplyVolume(), because a lower volume may still be set in the
    // device.
    applyVolume();
}

void Sequencer::shiftKey(int16_t semitones) noexcept {
    VOR_STATUS_SET(status_, KeyShift, semitones);
    out_.allSoundOff();  // notes sounding now would never get their note-off
}

// Turns the cursor into the position heard now and writes it to the status block. The walker
// stands at the next event, so the ticks still ahead are taken off its bar, beat and tick.
void Sequencer::updatePosition(bool loading) noexcept {
    std::lock_guard lock(mutex_);
    auto atStart = [this] {
        VOR_STATUS_SET(status_, Bar, 1);
        VOR_STATUS_SET(status_, Beat, 1);
        VOR_STATUS_SET(status_, Tick, 0);
        VOR_STATUS_SET(status_, Clocks, 0);
        VOR_STATUS_SET(status_, CurrentTime, 0);
    };
    // The song time that passed since the last tick counts too: the timer may sleep through
    // periods in which nothing is due.
    const int64_t since = songUsSinceTick(timer_.nowUs());
    const int64_t clockMs = clockMs_ + (subMsRestUs_ + since) / 1000;
    if (!walker_.image() || loading || clockMs < 0) {
        atStart();
        return;
    }
    // The bar counter describes the event at the cursor, due microseconds ahead: go back by
    // that many ticks to the present. A tempo of 0 gives no way back.
    const int64_t due = std::max<int64_t>(walker_.dueUs() - since, 0);
    const uint32_t tempo = walker_.tempo();
    // Division 480, tempo 500000 and 250000 us ahead give 240 ticks.
    int64_t back = tempo == 0 ? 0 : int64_t{walker_.division()} * due / tempo;
    int64_t tick = int64_t{walker_.tickInBeat()} - back;
    int64_t beat = walker_.beat();
    int64_t bar = walker_.bar();
    const int64_t perBeat = walker_.ticksPerBeat();
    const int64_t perBar = std::max<uint16_t>(walker_.numerator(), 1);
    if (tick < 0) {
        // Borrows whole beats. With 480 ticks per beat, -140 takes one beat and becomes 340; the +
        // 1 makes -480 take one beat as well, to 0, and not two.
        int64_t k = 1 - (tick + 1) / perBeat;
        beat -= k;
        tick += k * perBeat;
        if (beat < 1) {
            // Beats count from 1, so beat 0 in a bar of 4 becomes beat 4 of the bar before.
            int64_t m = 1 - beat / perBar;
            bar -= m;
            beat += m * perBar;
        }
    }
    VOR_STATUS_SET(status_, Bar, static_cast<uint16_t>(bar));
    VOR_STATUS_SET(status_, Beat, static_cast<uint16_t>(beat));
    VOR_STATUS_SET(status_, Tick, static_cast<uint16_t>(tick));
    // 24 clocks to a quarter note: 960 ticks less 240 at division 480 give 36.
    int64_t clocks = (int64_t{walker_.totalTicks()} * 24 - back * 24) / walker_.division();
    VOR_STATUS_SET(status_, Clocks, static_cast<uint32_t>(std::max<int64_t>(clocks, 0)));
    VOR_STATUS_SET(status_, CurrentTime, static_cast<uint32_t>(clockMs));
}

}  // namespace vorla
