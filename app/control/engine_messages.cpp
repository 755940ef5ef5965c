/*
 * Carries the engine's notifications from its own threads to the user-interface thread and hands
 * them out as Qt signals. Posts are collected under postMutex_ and drained in batches, by a queued
 * event or by the display tick. Sends and message boxes go through callOnGuiThread, which parks
 * the engine's thread until runSentCalls has answered. Posts and sends meet in deliver, which
 * splits the parameters and emits. Closing withdraws the object from the list of live targets,
 * then answers the parked threads, so that none is left waiting.
 */
#include "app/control/engine_messages.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>

#include "shared/cp932.h"
#include "shared/notifications.h"

namespace vorla {
namespace {

// The targets the engine may still post to. The engine's notification thread can be inside a
// post for a moment after the target was withdrawn, so a post checks here, under the lock that
// a target takes to leave, that its object is still there.
std::mutex gLiveTargetsMutex;
std::vector<const void*> gLiveTargets;

// Erasing before adding keeps an address in the list at most once. Taking the lock also makes a
// withdrawing target wait for a post still inside postFromEngine, since that post holds the same
// lock to its end.
void setTargetLive(const void* target, bool live) {
    std::lock_guard hold(gLiveTargetsMutex);
    std::erase(gLiveTargets, target);
    if (live) gLiveTargets.push_back(target);
}

constexpr uint32_t kWrdMessage = 0x465;
constexpr int32_t kIdYes = 6;
constexpr int32_t kIdNo = 7;

}  // namespace

EngineMessages::EngineMessages(MessageBoxes& boxes, QObject* parent) : QObject(parent), boxes_(boxes) {
    target_.context = this;
    target_.post = &EngineMessages::postFromEngine;
    target_.send = &EngineMessages::sendFromEngine;
    target_.messageBox = &EngineMessages::messageBoxFromEngine;
    setTargetLive(this, true);
}

EngineMessages::~EngineMessages() { close(); }

// closed_ is set before callMutex_ is taken, and callOnGuiThread tests it under that lock: a call
// is either already in one of the lists and gets its whenClosing answer here, or it sees the flag
// and returns.
void EngineMessages::close() {
    closed_ = true;
    setTargetLive(this, false);
    bool boxesOpen = false;
    {
        std::lock_guard hold(callMutex_);
        for (const std::shared_ptr<SentCall>& sent : running_) {
            if (sent->done) continue;
            sent->result = sent->whenClosing;
            sent->done = true;
            boxesOpen = true;
        }
        for (const std::shared_ptr<SentCall>& sent : sentCalls_) {
            sent->result = sent->whenClosing;
            sent->done = true;
        }
        sentCalls_.clear();
        callDone_.notify_all();
    }
    // The boxes are closed after the lock is released, because their calls return into
    // runSentCalls, which takes callMutex_ again.
    if (boxesOpen && onGuiThread()) boxes_.dismissAll();
}

bool EngineMessages::onGuiThread() const { return QThread::currentThread() == thread(); }

intptr_t EngineMessages::callOnGuiThread(std::function<intptr_t()> call, intptr_t whenClosing) {
    if (onGuiThread()) return call();
    auto sent = std::make_shared<SentCall>();
    sent->call = std::move(call);
    sent->whenClosing = whenClosing;
    std::unique_lock hold(callMutex_);
    if (closed_) return whenClosing;
    sentCalls_.push_back(sent);
    QMetaObject::invokeMethod(this, "runSentCalls", Qt::QueuedConnection);
    // The wait gives up callMutex_ so that runSentCalls can take the call. Testing done covers
    // spurious wake-ups and notifications meant for another waiting thread.
    callDone_.wait(hold, [&] { return sent->done; });
    return sent->result;
}

void EngineMessages::answerWaitingCalls() { runSentCalls(); }

void EngineMessages::runSentCalls() {
    std::unique_lock hold(callMutex_);
    // One run empties the queue, so events queued for calls already handled find nothing to do.
    // The lock is dropped around the call because a box may run its own event loop, from which
    // this method can be entered again.
    while (!sentCalls_.empty()) {
        std::shared_ptr<SentCall> sent = sentCalls_.front();
        sentCalls_.pop_front();
        running_.push_back(sent);
        hold.unlock();
        const intptr_t result = closed_ ? sent->whenClosing : sent->call();
        hold.lock();
        std::erase(running_, sent);
        if (sent->done) continue;  // answered while it ran: the thread has gone on
        sent->result = result;
        sent->done = true;
        callDone_.notify_all();
    }
}

void EngineMessages::warn(const std::string& utf8Text) {
    callOnGuiThread(
        [this, utf8Text]() -> intptr_t {
            boxes_.warn(utf8Text);
            return 1;
        },
        0);
}

void EngineMessages::postFromEngine(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // The note-ons feed the player's meters; the other posts (tempo, volume, pan, program) are
    // not shown anywhere.
    if (message != VN_NOTE_ON) return;
    std::lock_guard live(gLiveTargetsMutex);
    if (std::find(gLiveTargets.begin(), gLiveTargets.end(), context) == gLiveTargets.end()) return;
    auto* messages = static_cast<EngineMessages*>(context);
    if (!messages->noteOnsWanted_.load(std::memory_order_relaxed)) return;
    std::lock_guard hold(messages->postMutex_);
    try {
        messages->posted_.push_back({message, wParam, lParam});
    } catch (...) {  // out of memory: one meter hit is missed
        return;
    }
    // With a drain already queued the post travels in that batch, and while pulled it waits for
    // the tick: 50 note-ons arriving before the event runs cost one event.
    if (messages->drainQueued_ || messages->pulled_) return;
    messages->drainQueued_ = true;
    QMetaObject::invokeMethod(messages, "runPostedMessages", Qt::QueuedConnection);
}

void EngineMessages::setPostsPulled(bool pulled) {
    std::lock_guard hold(postMutex_);
    pulled_ = pulled;
    if (pulled_ || drainQueued_ || posted_.empty()) return;
    drainQueued_ = true;
    QMetaObject::invokeMethod(this, "runPostedMessages", Qt::QueuedConnection);
}

void EngineMessages::deliverPosted() { runPostedMessages(); }

void EngineMessages::runPostedMessages() {
    {
        // Swapping keeps the time under the lock short and lets both vectors reuse their memory.
        // drainQueued_ is cleared before the delivery, so a post arriving meanwhile can queue a
        // new drain.
        std::lock_guard hold(postMutex_);
        draining_.swap(posted_);
        drainQueued_ = false;
    }
    for (const PostedMessage& m : draining_) deliver(m.message, m.wParam, m.lParam);
    draining_.clear();
}

intptr_t EngineMessages::sendFromEngine(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto* messages = static_cast<EngineMessages*>(context);
    return messages->callOnGuiThread([=] { return messages->deliver(message, wParam, lParam); }, 0);
}

int32_t EngineMessages::messageBoxFromEngine(void* context, const char* text, const char* caption, uint32_t flags) {
    auto* messages = static_cast<EngineMessages*>(context);
    const std::string utf8Text = cp932::toUtf8(text ? text : "");
    const std::string utf8Caption = cp932::toUtf8(caption ? caption : "");
    const bool question = (flags & 0xF) == kMbYesNo;
    // The answer travels as the call's result (0: not shown), so the call keeps nothing of this
    // thread's.
    auto call = [messages, utf8Text, utf8Caption, question]() -> intptr_t {
        const MessageAnswer answer =
            messages->boxes_.show(utf8Text, utf8Caption, question ? MessageIcon::Question : MessageIcon::Warning,
                                  question ? MessageButtons::YesNo : MessageButtons::Ok);
        // The enum starts at 0, so the answer is moved up by one to keep 0 free for a box that was
        // not shown: Yes is 2, travels as 3 and is turned back into 2 below.
        return 1 + static_cast<intptr_t>(answer);
    };
    const intptr_t shown = messages->callOnGuiThread(std::move(call), 0);
    if (shown == 0) return question ? kIdNo : kIdOk;
    if (question) return static_cast<MessageAnswer>(shown - 1) == MessageAnswer::Yes ? kIdYes : kIdNo;
    return kIdOk;
}

intptr_t EngineMessages::deliver(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (closed_) return 0;
    switch (message) {
    case VN_NOTE_ON:
        // Port and channel are the two low bytes of wParam, velocity is the second byte of lParam:
        // wParam 0x0203 with lParam 0x4000 gives port 2, channel 3, velocity 64.
        emit noteOn(static_cast<int>((wParam >> 8) & 0xFF), static_cast<int>(wParam & 0xFF),
                    static_cast<int>((static_cast<uintptr_t>(lParam) >> 8) & 0xFF));
        return 0;
    case VN_PROGRESS:
        if (lParam) emit progressText(reinterpret_cast<const char*>(lParam));
        return 0;
    case VN_PROGRESS_END: emit progressEnded(); return 0;
    // The WRD script's texts are answered and otherwise left alone.
    case VN_WRD_TEXT:
    case VN_WRD_END:
    case kWrdMessage:
    default: return 0;
    }
}

}  // namespace vorla
