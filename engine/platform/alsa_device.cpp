#include "engine/platform/alsa_device.h"

#include <alsa/asoundlib.h>
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <new>

#include "engine/platform/fluid_synth_device.h"

namespace vorla {

std::string rtMidiVersion() { return RtMidi::getVersion(); }

namespace {

// RtMidi reports warnings and errors through this once a client exists; they are counted as
// failed sends instead of being printed or thrown.
void noteRtMidiError(RtMidiError::Type type, const std::string&, void* data) {
    if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING && data) {
        static_cast<std::atomic<bool>*>(data)->store(true, std::memory_order_relaxed);
    }
}

bool isOurOwn(const std::string& portName) {
    std::string prefix = std::string(kAlsaClientName) + ":";
    return portName.compare(0, prefix.size(), prefix) == 0;
}

// RtMidi prints its error before it throws when the sequencer is missing: look first.
bool sequencerPresent() {
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) < 0) return false;
    snd_seq_close(seq);
    return true;
}

// A client of the sequencer, or nullptr when there is none.
std::unique_ptr<RtMidiOut> newClient(std::atomic<bool>* failed) {
    FluidSynthDevice::quietLibraries();  // libasound prints its own errors otherwise
    if (!sequencerPresent()) return nullptr;
    try {
        auto out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kAlsaClientName);
        out->setErrorCallback(noteRtMidiError, failed);
        return out;
    } catch (...) {  // RtMidi throws when the sequencer refuses a client: there is none
        return nullptr;
    }
}

}  // namespace

struct AlsaDevice::Impl {
    std::atomic<bool> failed{false};
    std::unique_ptr<RtMidiOut> out;
};

AlsaDevice::AlsaDevice(std::unique_ptr<Impl> impl) noexcept : impl_(std::move(impl)) {}

AlsaDevice::~AlsaDevice() {
    try {
        if (impl_->out) impl_->out->closePort();
    } catch (...) {  // nothing may leave a destructor; the port goes with the client anyway
    }
}

std::vector<std::string> AlsaDevice::listPorts() noexcept {
    std::vector<std::string> names;
    try {
        std::atomic<bool> failed{false};
        auto client = newClient(&failed);
        if (!client) return names;
        unsigned count = client->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            std::string name = client->getPortName(i);
            if (!name.empty() && !isOurOwn(name)) names.push_back(std::move(name));
        }
    } catch (...) {
        // A driver failure (RtMidi throws) or no memory for the names: no ALSA ports, and the
        // other devices of the list stay usable.
        names.clear();
    }
    return names;
}

std::unique_ptr<AlsaDevice> AlsaDevice::open(const std::string& portName, std::string* diagnostic) noexcept {
    try {
        std::unique_ptr<Impl> impl(new (std::nothrow) Impl);
        if (!impl) return nullptr;
        impl->out = newClient(&impl->failed);
        if (!impl->out) {
            if (diagnostic) *diagnostic = portName + ": no ALSA sequencer";
            return nullptr;
        }
        // The port number may have moved since the list was made: look the name up again.
        unsigned count = impl->out->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            if (impl->out->getPortName(i) != portName) continue;
            impl->out->openPort(i, "Output");
            if (impl->failed.load(std::memory_order_relaxed) || !impl->out->isPortOpen()) break;
            return std::unique_ptr<AlsaDevice>(new (std::nothrow) AlsaDevice(std::move(impl)));
        }
        if (diagnostic) *diagnostic = portName + ": the port cannot be opened";
        return nullptr;
    } catch (...) {  // RtMidi throws on a driver failure: a port that cannot be opened
        return nullptr;
    }
}

bool AlsaDevice::sendShort(const uint8_t* bytes, size_t count) noexcept {
    if (count == 0 || count > 3) return false;
    try {
        impl_->failed.store(false, std::memory_order_relaxed);
        impl_->out->sendMessage(bytes, count);
        return !impl_->failed.load(std::memory_order_relaxed);
    } catch (...) {  // called on the timer thread: a failed send is reported, never thrown
        return false;
    }
}

bool AlsaDevice::sendLong(const uint8_t* bytes, size_t count) noexcept {
    bool ok = true;
    forEachMidiMessage(bytes, count, [&](const uint8_t* message, size_t length) {
        try {
            impl_->failed.store(false, std::memory_order_relaxed);
            impl_->out->sendMessage(message, length);
            ok = ok && !impl_->failed.load(std::memory_order_relaxed);
        } catch (...) {
            ok = false;
        }
    });
    return ok;
}

}  // namespace vorla
