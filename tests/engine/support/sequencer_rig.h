// A sequencer on the manual timer, playing into the capture devices through a real port
// table, with a notification target that records what the notification thread posts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/platform/device_list.h"
#include "engine/platform/manual_timer.h"
#include "engine/platform/periodic_timer.h"
#include "engine/playback/device_setup.h"
#include "engine/playback/engine.h"
#include "engine/playback/notification_queue.h"
#include "engine/playback/port_table.h"
#include "engine/playback/sequencer.h"
#include "engine/playback/sequencer_output.h"
#include "engine/playback/sequencer_status.h"
#include "engine/playback/tone_table.h"
#include "engine/playback/trace.h"
#include "shared/notifications.h"
#include "tests/engine/support/capture_log.h"
#include "tests/engine/support/recording_output.h"
#include "tests/engine/support/smf_builder.h"

namespace vorla::test {

struct Posted {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    bool operator==(const Posted&) const = default;
};

class PostRecorder {
public:
    static void post(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam) {
        auto* self = static_cast<PostRecorder*>(context);
        std::lock_guard lock(self->mutex_);
        self->posted_.push_back({message, wParam, lParam});
    }
    std::vector<Posted> posted() const {
        std::lock_guard lock(mutex_);
        return posted_;
    }
    std::vector<Posted> posted(uint32_t message) const {
        std::vector<Posted> out;
        for (const Posted& p : posted()) {
            if (p.message == message) out.push_back(p);
        }
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Posted> posted_;
};

// A mode of n ports on devices "Capture 0".. in order, no resets.
inline ModeRecord captureMode(int ports) {
    ModeRecord mode{};
    mode.NumberOfPorts = static_cast<uint16_t>(ports);
    for (int p = 0; p < kMaxPorts; ++p) mode.Ports[p].DeviceID = static_cast<uint16_t>(p < ports ? p : kDeviceOff);
    return mode;
}

class SequencerRig {
public:
    explicit SequencerRig(const ModeRecord& mode = captureMode(1), bool realTimer = false)
        : realTimer_(realTimer), mode_(mode) {
        VorNotificationTarget target{&recorder, &PostRecorder::post, nullptr, nullptr};
        notifier.setTarget(&target);
        reopen(mode);
    }
    ~SequencerRig() { sequencer.stop(); }

    // vorInit for the mode: tone tables, ports.
    int32_t reopen(const ModeRecord& mode) {
        mode_ = mode;
        sequencer.setMode(mode);
        int32_t tones = loadModeToneTables(mode, this->tones);
        if (tones != kToneOk) return tones;
        int32_t result = ports.init(mode);
        if (result == 0) sequencer.setPlayState(kPlayReady);
        return result;
    }

    // The preparation after loading: scan, resets, volume.
    void load(const Bytes& image) {
        image_ = image;
        sequencer.prepare(image_.data(), image_.size(), division(image_));
        sendResets(mode_, sequencer.resetKindsSeen(), output, realTimer_ ? static_cast<Timer&>(realTimer) : timer);
        sequencer.reapplyVolume();
        VOR_STATUS_SET(sequencer.status(), State, kStateStopped);
    }
    int32_t play() {
        recording.start();
        return sequencer.play(1, [this] { return reopen(mode_); });
    }
    // The messages the sequencer sent to port since the last play(), with their times from it.
    std::vector<TimedMessage> timed(int port = 0, bool withSoundOff = false) const {
        return recording.sent(port, withSoundOff);
    }
    void advance(uint32_t ms) { timer.advance(ms); }
    // Ends the notification thread (stopping the timer) so that everything queued is posted.
    void drainNotifications() {
        sequencer.stop();
        queue.join();
    }

    // Messages device n got, in order, and only those after the first `skip`.
    std::vector<Bytes> sent(int device = 0, size_t skip = 0) const {
        auto all = capturedBytes(capture.path(), device);
        return std::vector<Bytes>(all.begin() + static_cast<std::ptrdiff_t>(std::min(skip, all.size())), all.end());
    }
    // Only the note and control messages (status 0x80..0xEF) of device n.
    std::vector<Bytes> channelMessages(int device = 0) const {
        std::vector<Bytes> out;
        for (auto& m : sent(device)) {
            if (!m.empty() && m[0] >= 0x80 && m[0] < 0xF0 && !(m[0] >= 0xB0 && m[0] < 0xC0 && m[1] == 120)) {
                out.push_back(m);
            }
        }
        return out;
    }
    StatusBlock* status() { return sequencer.status(); }
    const Bytes& image() const { return image_; }

    static uint32_t division(const Bytes& image) {
        return image.size() >= 14 ? uint32_t{image[12]} << 8 | image[13] : 480;
    }

    CaptureFolder capture;  // before the device list, which reads VORLA_MIDI_CAPTURE
    Trace trace;
    DeviceList devices;
    PortTable ports{devices, trace};
    PortTableOutput output{ports};
    PostRecorder recorder;
    Notifier notifier;
    NotificationQueue queue{notifier};
    ToneTables tones;
    ManualTimer timer;
    PeriodicTimer realTimer;

private:
    bool realTimer_;

public:
    // What the sequencer sends, with the time it was sent, on its way to the port table.
    RecordingOutput recording{output, realTimer_ ? static_cast<Timer&>(realTimer) : timer};
    Sequencer sequencer{realTimer_ ? static_cast<Timer&>(realTimer) : timer, recording, queue, tones, trace};

private:
    ModeRecord mode_;
    Bytes image_;
};

// A byte of the ChannelStatus of port, channel (field = VOR_CHANNEL_FIELD(...)).
inline uint8_t channelByte(SequencerRig& rig, int port, int channel, size_t field) {
    return statusLoad<uint8_t>(rig.status(), channelOffset(port, channel, field));
}

// All Sound Off on all 16 channels, as the device gets it.
inline std::vector<Bytes> allSoundOff() {
    std::vector<Bytes> out;
    for (uint8_t c = 0; c < 16; ++c) out.push_back({static_cast<uint8_t>(0xB0 | c), 120, 0});
    return out;
}

}  // namespace vorla::test
