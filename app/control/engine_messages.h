// The engine's messages as the program receives them: the notification target handed to
// vorSetHwnd. A post (from the engine's notification thread) becomes a queued delivery on the
// user-interface thread, batched so that a dense song costs one event per batch rather than one
// per note, or, while the display tick takes them (setPostsPulled), waits for that tick and wakes
// nobody; only the note-ons are delivered, and only while someone shows them. A send (from inside vorSetMidiData on any
// thread) blocks until the user-interface thread has answered it, and on that thread itself runs at once, so it cannot
// deadlock. The engine's message boxes are shown the same way. Each message leaves as a signal.
#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/commands/message_boxes.h"
#include "shared/vorla95.h"

namespace vorla {

class EngineMessages final : public QObject {
    Q_OBJECT

public:
    // boxes stays the caller's and outlives this object.
    explicit EngineMessages(MessageBoxes& boxes, QObject* parent = nullptr);
    ~EngineMessages() override;
    EngineMessages(const EngineMessages&) = delete;
    EngineMessages& operator=(const EngineMessages&) = delete;

    // The target for vorSetHwnd; valid as long as this object.
    VorNotificationTarget* target() noexcept { return &target_; }

    // Runs call on the user-interface thread (the thread this object lives on) and waits for
    // it; on that thread it runs at once. Once closed, calls from other threads answer
    // whenClosing without running.
    intptr_t callOnGuiThread(std::function<intptr_t()> call, intptr_t whenClosing);
    // Answers the calls other threads wait for now (for a wait on such a thread).
    void answerWaitingCalls();
    // A warning box (UTF-8 text) on the user-interface thread, from any thread.
    void warn(const std::string& utf8Text);

    // While pulled, the posts wait for deliverPosted (the display tick, which draws them anyway)
    // instead of waking the user-interface thread for each batch; set back, what waits is
    // delivered as before. User-interface thread only.
    void setPostsPulled(bool pulled);
    // Delivers the posts that have arrived (user-interface thread).
    void deliverPosted();
    // While not wanted (no player face open), note-ons are dropped where they arrive.
    void setNoteOnsWanted(bool wanted) noexcept { noteOnsWanted_.store(wanted, std::memory_order_relaxed); }

    // From now on nothing is delivered: posts are dropped, and sends and message boxes from
    // other threads answer at once (0, OK or No). A call still running for a thread (a box
    // open, its loop below the caller) is answered now and its box closed, so that whoever
    // then waits for that thread never waits on a call it blocks itself.
    void close();
    bool closed() const noexcept { return closed_; }

    // A message as it reaches the user-interface thread; the answer of a sent message.
    intptr_t deliver(uint32_t message, uintptr_t wParam, intptr_t lParam);

signals:
    // A note started: port 0..3, channel 0..15, velocity 1..127.
    void noteOn(int port, int channel, int velocity);
    // A progress text of the engine while it loads (CP932; valid during the call).
    void progressText(const char* text);
    // Loading has ended.
    void progressEnded();

private:
    // Shared by the waiting thread and the user-interface thread: a call answered early goes on
    // running on the one after the other has left, so it owns all it uses.
    struct SentCall {
        std::function<intptr_t()> call;
        intptr_t whenClosing = 0;
        intptr_t result = 0;
        bool done = false;  // under callMutex_
    };
    struct PostedMessage {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    };

    // The target's entries (any thread).
    static void postFromEngine(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam);
    static intptr_t sendFromEngine(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam);
    static int32_t messageBoxFromEngine(void* context, const char* text, const char* caption, uint32_t flags);
    // Queued calls from other threads go by name, without a functor crossing threads: their
    // data travel under this class's own locks.
    Q_INVOKABLE void runSentCalls();
    Q_INVOKABLE void runPostedMessages();
    bool onGuiThread() const;

    MessageBoxes& boxes_;
    VorNotificationTarget target_{};
    std::atomic<bool> closed_{false};
    std::atomic<bool> noteOnsWanted_{true};

    std::mutex callMutex_;
    std::condition_variable callDone_;
    std::deque<std::shared_ptr<SentCall>> sentCalls_;  // under callMutex_: waiting to run
    std::vector<std::shared_ptr<SentCall>> running_;   // under callMutex_: running now

    std::mutex postMutex_;
    std::vector<PostedMessage> posted_;  // under postMutex_
    bool drainQueued_ = false;           // under postMutex_
    bool pulled_ = false;                // under postMutex_
    std::vector<PostedMessage> draining_;
};

}  // namespace vorla
