// The song preparation thread and the delivery of the engine's messages, without windows and
// without the real engine: a recording engine whose load can be held, and QSignalSpy on the
// signals the controller follows.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/control/engine_messages.h"
#include "app/control/song_preparation.h"
#include "shared/notifications.h"
#include "shared/status_access.h"
#include "tests/app/support/scripted_message_boxes.h"

namespace vorla::test {
namespace {

// An engine that records the loads and can hold one until the test lets it go. The exports are
// plain functions, so its state is the process's.
struct RecordingEngine {
    // Taken by reset, release, waitInLoad and the exports, because a load runs on the preparation
    // thread while the test thread watches it.
    std::mutex mutex;
    // Serves both directions: setMidiData announces inLoad to waitInLoad, and release announces
    // the cleared hold to setMidiData. Each waiter therefore checks its own predicate after
    // waking.
    std::condition_variable changed;
    bool hold = false;    // vorSetMidiData waits while set
    bool inLoad = false;  // a load is waiting on hold
    int32_t result = 0;   // what vorSetMidiData answers
    std::vector<std::string> paths;
    std::vector<std::string> modeNames;
    std::vector<bool> withCustomMode;
    std::vector<int32_t> volumes;
    int errorMessages = 0;
    uint32_t lastError = 0;
    std::string warnings;  // vorGetDeviceInfo("warnings")
    StatusBlock status{};

    // The exports get no context argument, so they find their state through this one instance.
    // What a test leaves in it stays until the next reset.
    static RecordingEngine& get() {
        static RecordingEngine engine;
        return engine;
    }
    // Clears field by field, since the mutex and the condition variable cannot be assigned. It
    // wakes nobody, so no load may be waiting when it runs. The status block is overwritten in
    // place, so pointers to it stay good.
    void reset() {
        std::lock_guard lock(mutex);
        hold = false;
        inLoad = false;
        result = 0;
        paths.clear();
        modeNames.clear();
        withCustomMode.clear();
        volumes.clear();
        errorMessages = 0;
        lastError = 0;
        warnings.clear();
        status = StatusBlock{};
    }
    // The flag changes under the lock, so a load that has just tested hold and is about to sleep
    // cannot miss the wake-up. inLoad is left alone: the load clears it itself on its way out.
    void release() {
        {
            std::lock_guard lock(mutex);
            hold = false;
        }
        changed.notify_all();
    }
    // True once a load has reached its wait, false after 30 seconds. Set hold before starting the
    // job: without it the load can set and clear inLoad before this thread looks, and the wait
    // runs out.
    bool waitInLoad() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return inLoad; });
    }

    static void setVolume(int32_t percent) {
        std::lock_guard lock(get().mutex);
        get().volumes.push_back(percent);
    }
    // Stands in for the load. The arguments are recorded before the wait, so a test can inspect
    // them while the load is held; source is read as a path string, and of the custom record only
    // its presence is kept.
    static int32_t setMidiData(const void* source, const char* modeName, const VorModeRecord* custom) {
        RecordingEngine& e = get();
        std::unique_lock lock(e.mutex);
        e.paths.emplace_back(static_cast<const char*>(source));
        e.modeNames.emplace_back(modeName);
        e.withCustomMode.push_back(custom != nullptr);
        e.inLoad = true;
        e.changed.notify_all();
        // Waiting gives up the mutex, which is what lets waitInLoad and release get in. With hold
        // clear it returns at once.
        e.changed.wait(lock, [&] { return !e.hold; });
        e.inLoad = false;
        return e.result;
    }
    static uint32_t getLastError() {
        std::lock_guard lock(get().mutex);
        return get().lastError;
    }
    // Returns the size the whole text needs, terminator included, even when less was written. With
    // ten characters of warnings and size 4, three characters and a terminator are written and 11
    // is returned. Size 0 writes nothing; empty warnings give 1, and another key gives 0.
    static int32_t getDeviceInfo(const char* key, char* buffer, int32_t size) {
        std::lock_guard lock(get().mutex);
        if (std::string(key) != "warnings") return 0;
        const std::string& text = get().warnings;
        if (size > 0) {
            const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
            std::memcpy(buffer, text.data(), n);
            buffer[n] = '\0';
        }
        return static_cast<int32_t>(text.size() + 1);
    }
    static int32_t showErrorMessage() {
        std::lock_guard lock(get().mutex);
        ++get().errorMessages;
        return 0;
    }
};

// The member order matters: messages uses boxes, and the warning callback of preparation uses
// messages, so each is built after what it needs and destroyed before it. The constructor body
// fills in the exports afterwards, ahead of any start.
struct PreparationRig {
    EngineApi api;
    RecordingEngine& engine = RecordingEngine::get();
    ScriptedMessageBoxes boxes;
    EngineMessages messages{boxes};
    SongPreparation preparation{api, &engine.status, nullptr, [this](const std::string& t) { messages.warn(t); }};

    PreparationRig() {
        engine.reset();
        api.vorSetVolume = &RecordingEngine::setVolume;
        api.vorSetMidiData = &RecordingEngine::setMidiData;
        api.vorShowErrorMessage = &RecordingEngine::showErrorMessage;
        api.vorGetLastError = &RecordingEngine::getLastError;
        api.vorGetDeviceInfo = &RecordingEngine::getDeviceInfo;
    }
    // A failed ASSERT can leave a test with a load held or a thread waiting for a message box.
    // Releasing the engine frees the first; closing the messages and answering the waiting calls
    // during abandon frees the second. Otherwise the teardown could wait for a thread that waits
    // for this one.
    ~PreparationRig() {
        engine.release();
        messages.close();
        preparation.abandon([this] { messages.answerWaitingCalls(); });
    }
};

// Builds the job from a SongItem through songJob instead of filling it by hand. With custom set,
// "<CUSTOM>" replaces "GS" and a default ModeRecord goes along. The serial comes back as the third
// argument of finished, which tells runs apart.
SongJob job(const std::string& path, uint64_t serial, int32_t volume = 80, bool custom = false) {
    SongItem song(path, "title");
    song.setModeName("GS");
    song.setVolume(volume);
    if (custom) {
        song.setModeName("<CUSTOM>");
        song.setCustomMode(std::make_unique<ModeRecord>());
    }
    SongJob j = songJob(song);
    j.serial = serial;
    return j;
}

// Runs each outcome in a rig of its own, so counts start from zero. The archive member fails
// before the engine is asked, hence no load. Of the refused loads, last error 5 leads to the
// engine's own message box and last error 3 to the program's, with the engine's warnings between
// the failure text and the advice when there are some.
TEST(SongPreparation, ReportsEachOutcomeOnTheGuiThread) {
    struct Case {
        const char* name;
        std::string path;
        int32_t engineResult;
        bool loaded;
        int seconds;
        int loads;          // vorSetMidiData calls
        int errorMessages;  // vorShowErrorMessage calls
        int warnings;       // the program's own message box
        uint32_t lastError = 0;
        std::string engineWarnings;
        std::string box;  // its text
    };
    const std::string advice = kDeviceFailedAdvice;
    const Case cases[] = {
        {"a song the engine loads", "/songs/a.mid", 0, true, 12, 1, 0, 0, 0, "", ""},
        {"a song the engine refuses", "/songs/b.mid", 1, false, -1, 1, 1, 0, 5, "", ""},
        {"an archive member that cannot be extracted", "/songs/c.lzh/c.mid", 0, false, -1, 0, 0, 1, 0, "",
         kArchiveFailedText},
        // A device that cannot be opened: the engine's reason and what to do, in the program's box.
        {"a device that cannot be opened", "/songs/d.mid", 1, false, -1, 1, 0, 1, 3,
         "Vorla Synth: no audio output through \"alsa\"\n",
         std::string(kDeviceFailedText) + "\nVorla Synth: no audio output through \"alsa\"\n" + advice},
        {"a device that cannot be opened, no reason known", "/songs/e.mid", 1, false, -1, 1, 0, 1, 3, "",
         std::string(kDeviceFailedText) + "\n" + advice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreparationRig rig;
        rig.engine.result = c.engineResult;
        rig.engine.lastError = c.lastError;
        rig.engine.warnings = c.engineWarnings;
        // A length of 12345 must be reported as 12 seconds. The failing cases have the same value
        // in the status block and must still report -1.
        VOR_STATUS_SET(&rig.engine.status, SongLength, 12345u);
        QSignalSpy finished(&rig.preparation, &SongPreparation::finished);
        std::vector<bool> onGuiThread;
        QObject::connect(&rig.preparation, &SongPreparation::finished, &rig.preparation,
                         [&] { onGuiThread.push_back(QThread::currentThread() == rig.preparation.thread()); });

        // A custom mode is passed in every case, so the checks on the recorded load can expect
        // "<CUSTOM>" and a record.
        ASSERT_TRUE(rig.preparation.start(job(c.path, 7, 80, true)));
        // The event loop has not run since start, so the job must still count as running even if
        // the engine has already answered.
        EXPECT_TRUE(rig.preparation.running());
        ASSERT_TRUE(finished.wait(30000));
        EXPECT_FALSE(rig.preparation.running());
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished[0][0].toBool(), c.loaded);
        EXPECT_EQ(finished[0][1].toInt(), c.seconds);
        EXPECT_EQ(finished[0][2].toULongLong(), 7u);
        EXPECT_EQ(onGuiThread, std::vector<bool>{true});
        EXPECT_EQ(static_cast<int>(rig.engine.paths.size()), c.loads);
        EXPECT_EQ(rig.engine.errorMessages, c.errorMessages);
        // An ASSERT, since the next lines index into the list.
        ASSERT_EQ(static_cast<int>(rig.boxes.shown.size()), c.warnings);
        if (c.warnings) {
            EXPECT_EQ(rig.boxes.shown[0].text, c.box);
            EXPECT_EQ(rig.boxes.shown[0].caption, "") << "the program's own name is the caption";
        }
        if (c.loads) {
            EXPECT_EQ(rig.engine.paths[0], c.path);
            EXPECT_EQ(rig.engine.modeNames[0], "<CUSTOM>");
            EXPECT_TRUE(rig.engine.withCustomMode[0]);
            // Comparing the whole list also proves that the volume was set exactly once for the
            // load.
            EXPECT_EQ(rig.engine.volumes, std::vector<int32_t>{80});
        }
    }
}

TEST(SongPreparation, OneAtATime) {
    PreparationRig rig;
    // Set before start, so that the load cannot slip through before the second start is tried.
    rig.engine.hold = true;
    QSignalSpy finished(&rig.preparation, &SongPreparation::finished);
    ASSERT_TRUE(rig.preparation.start(job("/songs/one.mid", 1)));
    ASSERT_TRUE(rig.engine.waitInLoad());
    // A start during a run is refused, not queued: the recorded paths further down still hold just
    // the first song.
    EXPECT_FALSE(rig.preparation.start(job("/songs/two.mid", 2)));
    // Runs the event loop, so a result sent too early would be delivered and counted.
    QTest::qWait(50);
    EXPECT_EQ(finished.count(), 0);  // still loading
    rig.engine.release();
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(finished[0][2].toULongLong(), 1u);
    EXPECT_EQ(rig.engine.paths, std::vector<std::string>{"/songs/one.mid"});
    ASSERT_TRUE(rig.preparation.start(job("/songs/two.mid", 2)));  // free again
    // The hold was cleared by release, so this second load passes straight through.
    ASSERT_TRUE(finished.wait(30000));
}

TEST(SongPreparation, AbandonedWhileItsMessageBoxWaitsForTheGuiThread) {
    PreparationRig rig;
    QSignalSpy finished(&rig.preparation, &SongPreparation::finished);
    // The failed extraction's box waits for this thread, which is closing and does not run it.
    ASSERT_TRUE(rig.preparation.start(job("/songs/x.lzh/x.mid", 1)));
    // The event loop has not run since start, so no box can have been shown yet. Whether the
    // thread asks before or after this close, it must get an answer without one.
    rig.messages.close();
    rig.preparation.abandon([&] { rig.messages.answerWaitingCalls(); });
    EXPECT_FALSE(rig.preparation.running());
    // Gives anything still queued, a box or a result, the chance to turn up before the checks.
    QTest::qWait(50);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(rig.boxes.shown.empty());
}

TEST(SongPreparation, TheResultOfAnAbandonedRunIsNotTheNextOnes) {
    PreparationRig rig;
    QSignalSpy finished(&rig.preparation, &SongPreparation::finished);
    ASSERT_TRUE(rig.preparation.start(job("/songs/old.mid", 1)));
    // No callback is needed here: this load succeeds, so its thread asks for no message box and
    // cannot be waiting for this one.
    rig.preparation.abandon();  // its thread has ended; its result is still on its way
    // Holding the new load means that a finished signal seen in the next 50 ms could come only
    // from the old run.
    rig.engine.hold = true;
    ASSERT_TRUE(rig.preparation.start(job("/songs/new.mid", 2)));
    ASSERT_TRUE(rig.engine.waitInLoad());
    QTest::qWait(50);  // the old run's result arrives now
    EXPECT_EQ(finished.count(), 0);
    // The late result must not end the new run's running state either, or a third start would be
    // let in.
    EXPECT_TRUE(rig.preparation.running());
    rig.engine.release();
    ASSERT_TRUE(finished.wait(30000));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][2].toULongLong(), 2u);
}

// ---- the engine's messages

TEST(EngineMessages, PostsArriveOnTheGuiThreadInOrder) {
    ScriptedMessageBoxes boxes;
    EngineMessages messages(boxes);
    std::vector<std::array<int, 3>> notes;
    bool allOnGuiThread = true;
    QObject::connect(&messages, &EngineMessages::noteOn, &messages, [&](int port, int channel, int velocity) {
        allOnGuiThread = allOnGuiThread && QThread::currentThread() == messages.thread();
        notes.push_back({port, channel, velocity});
    });
    VorNotificationTarget* target = messages.target();
    std::thread engine([target] {
        for (int i = 0; i < 200; ++i) {
            // Port goes above bit 8 and channel below it, while the velocity sits above the note
            // number in the last argument. For i = 21 that is port 1, channel 5, velocity 22.
            // Velocity runs from 1 to 127 and is never 0.
            const uintptr_t wParam = (static_cast<uintptr_t>(i % 4) << 8) | static_cast<uintptr_t>(i % 16);
            target->post(target->context, VN_NOTE_ON, wParam, (1 + i % 127) << 8 | 60);
            target->post(target->context, VN_TEMPO, 0, 500000);  // not for the controller
        }
    });
    // Joining before the event loop runs shows that post does not wait for the receiver; if it
    // did, this would hang.
    engine.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notes.size() == 200; }, 30000)) << notes.size();
    EXPECT_TRUE(allOnGuiThread);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(notes[i], (std::array<int, 3>{i % 4, i % 16, 1 + i % 127})) << i;
    }
}

TEST(EngineMessages, SendsWaitForTheGuiThreadOrRunAtOnceOnIt) {
    ScriptedMessageBoxes boxes;
    EngineMessages messages(boxes);
    std::vector<std::string> texts;
    int ended = 0;
    QObject::connect(&messages, &EngineMessages::progressText, &messages,
                     [&](const char* text) { texts.emplace_back(text); });
    QObject::connect(&messages, &EngineMessages::progressEnded, &messages, [&] { ++ended; });
    VorNotificationTarget* target = messages.target();

    // On the user-interface thread: at once, without the event loop.
    const char* here = "here";
    // The test runs on the thread that owns messages, so the slot must have run by the time send
    // returns; the next line checks it with no event loop between.
    EXPECT_EQ(target->send(target->context, VN_PROGRESS, 0, reinterpret_cast<intptr_t>(here)), 0);
    EXPECT_EQ(texts, std::vector<std::string>{"here"});

    // From another thread: the text is read while the sender waits.
    std::atomic<bool> answered{false};
    std::thread loader([&] {
        std::string text = "loading";
        // The pointer is to a local string. If send returned before the slot had read it, the slot
        // could see "overwritten" instead of "loading".
        target->send(target->context, VN_PROGRESS, 0, reinterpret_cast<intptr_t>(text.c_str()));
        text = "overwritten";  // only after the answer
        target->send(target->context, VN_PROGRESS_END, 0, 0);
        answered = true;
    });
    // The loop must run before the join: the sender is blocked until this thread handles its
    // message, so joining first would deadlock.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.load(); }, 30000));
    loader.join();
    EXPECT_EQ(texts, (std::vector<std::string>{"here", "loading"}));
    EXPECT_EQ(ended, 1);
}

// Checks the mapping of flags and answers to result codes. Once closed, no box is shown and the
// scripted answer is ignored: a question gets No (7) although Yes is scripted, and a plain box
// gets OK (1).
TEST(EngineMessages, TheEnginesMessageBoxesAndWhatClosingLeaves) {
    struct Case {
        const char* name;
        uint32_t flags;
        MessageAnswer answer;
        bool closed;
        int32_t expected;  // IDOK 1, IDYES 6, IDNO 7
        size_t shown;
    };
    const Case cases[] = {
        {"an error", kMbOk | kMbIconExclamation, MessageAnswer::Ok, false, 1, 1},
        {"a question answered Yes", kMbYesNo, MessageAnswer::Yes, false, 6, 1},
        {"a question answered No", kMbYesNo, MessageAnswer::No, false, 7, 1},
        {"a question while closing", kMbYesNo, MessageAnswer::Yes, true, 7, 0},
        {"an error while closing", kMbOk, MessageAnswer::Ok, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessageBoxes boxes;
        boxes.answers.push_back(c.answer);
        EngineMessages messages(boxes);
        int notes = 0;
        QObject::connect(&messages, &EngineMessages::noteOn, &messages, [&] { ++notes; });
        if (c.closed) messages.close();
        VorNotificationTarget* target = messages.target();
        // -1 is none of the possible answers, so it marks that the thread has no reply yet.
        std::atomic<int32_t> result{-1};
        std::thread engine([&] {
            target->post(target->context, VN_NOTE_ON, 0, 100 << 8);
            // The text goes in as Shift-JIS bytes and must reach the box as UTF-8, as the check on
            // the shown text proves.
            result = target->messageBox(target->context, "\x83\x65\x83\x58\x83\x67", "Vorla95", c.flags);  // テスト
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.load() != -1; }, 30000));
        engine.join();
        // Lets a note that is still queued arrive, so that the closed cases would notice one
        // delivered after closing.
        QTest::qWait(20);
        EXPECT_EQ(result.load(), c.expected);
        ASSERT_EQ(boxes.shown.size(), c.shown);
        if (c.shown) {
            EXPECT_EQ(boxes.shown[0].text, "テスト");
            EXPECT_EQ(boxes.shown[0].icon, c.flags == kMbYesNo ? MessageIcon::Question : MessageIcon::Warning);
        }
        EXPECT_EQ(notes, c.closed ? 0 : 1);
    }
}

// A box that, while it is open, has the program close (a desktop's Quit arriving in the box's
// own loop) and then waits to see whether the thread that asked for it was let go.
class ClosingWhileOpen final : public MessageBoxes {
public:
    // Set after construction, because EngineMessages needs the boxes first.
    EngineMessages* messages = nullptr;
    std::function<bool()> threadLetGo;
    bool letGoWhileOpen = false;
    int dismissed = 0;
    // Runs on the user-interface thread inside the box call. It closes the messages, then runs a
    // nested event loop until the asking thread has its answer, and only then returns.
    MessageAnswer show(std::string_view, std::string_view, MessageIcon, MessageButtons) override {
        messages->close();
        letGoWhileOpen = QTest::qWaitFor(threadLetGo, 30000);
        return MessageAnswer::Yes;  // what the user would have said: too late to count
    }
    void dismissAll() override { ++dismissed; }
};

TEST(EngineMessages, ClosingWhileABoxForAThreadIsOpenLetsTheThreadGo) {
    for (const uint32_t flags : {kMbOk, kMbYesNo}) {
        SCOPED_TRACE(flags);
        ClosingWhileOpen boxes;
        EngineMessages messages(boxes);
        boxes.messages = &messages;
        VorNotificationTarget* target = messages.target();
        std::atomic<int32_t> result{-1};
        boxes.threadLetGo = [&] { return result.load() != -1; };
        std::thread engine([&] { result = target->messageBox(target->context, "text", "caption", flags); });
        // This loop is what opens the box, so show and its nested loop run inside it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.load() != -1; }, 30000));
        engine.join();
        EXPECT_TRUE(boxes.letGoWhileOpen) << "the thread waited for the box that closing is inside of";
        EXPECT_EQ(boxes.dismissed, 1);
        // The box itself returns Yes, so 7 for the question proves that the answer given at
        // closing stands and the late one is dropped.
        EXPECT_EQ(result.load(), flags == kMbYesNo ? 7 : 1);  // the closing answer: No, OK
    }
}

}  // namespace
}  // namespace vorla::test
