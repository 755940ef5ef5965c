// One program per user: later starts as real processes hand their arguments to the running one.
#include <gtest/gtest.h>

#include <signal.h>

#include <QDataStream>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "app/shell/instance/single_instance.h"

namespace vorla {
namespace {

// Tests SingleInstance with real child processes, since the lock and the hand-over work between
// programs. Later starts the child and waits for its exit code, while the test process often plays
// the running program and collects messages through a signal. That signal needs the event loop,
// which finish() keeps turning, so a blocking wait there would leave the child without an answer.
// The last test needs no process and feeds damaged frames to decode().
struct Later {
    QProcess process;
    void start(const QString& folder, const QStringList& args, const QString& workingFolder = {}) {
        if (!workingFolder.isEmpty()) process.setWorkingDirectory(workingFolder);
        process.start(QStringLiteral(VORLA_INSTANCE_CHILD), QStringList{folder} + args);
        // ASSERT leaves just this function, so a caller carries on after a failed start and
        // reports further errors from finish().
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    int finish() {
        // The primary serves it on this thread's event loop meanwhile.
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000));
        return process.exitCode();
    }
};

TEST(SingleInstance, LaterStartsHandTheirArgumentsOverInOrder) {
    QTemporaryDir folder;
    SingleInstance running(folder.path());
    ASSERT_EQ(running.start({}), SingleInstance::Role::Primary) << running.error().toStdString();
    std::vector<InstanceMessage> received;
    QObject::connect(&running, &SingleInstance::messageReceived,
                     [&](const InstanceMessage& m) { received.push_back(m); });

    QTemporaryDir songs;
    struct Case {
        QStringList args;
    };
    const std::vector<Case> cases{
        {{QStringLiteral("a.mid"), QStringLiteral("/P"), QStringLiteral("曲 2.rcp")}},
        {{}},  // no files: the running program is brought forward
    };
    for (const Case& c : cases) {
        // The connection outlives the rounds, so messages of the previous start must go before the
        // count of one below means anything.
        received.clear();
        Later later;
        later.start(folder.path(), c.args, songs.path());
        EXPECT_EQ(later.finish(), 0) << later.process.readAllStandardError().toStdString();
        ASSERT_EQ(received.size(), 1u);
        QStringList got;
        for (const QByteArray& a : received[0].arguments) got.push_back(QString::fromUtf8(a));
        EXPECT_EQ(got, c.args);
        EXPECT_EQ(QString::fromLocal8Bit(received[0].workingFolder), songs.path());
    }
}

TEST(SingleInstance, ALockLeftByAProgramThatDiedIsTakenOver) {
    QTemporaryDir folder;
    Later holder;
    holder.start(folder.path(), {QStringLiteral("--hold")});
    // The child prints its line after it has become the primary. Killing it earlier could leave no
    // lock behind to take over.
    ASSERT_TRUE(holder.process.waitForReadyRead(10000));
    ::kill(static_cast<pid_t>(holder.process.processId()), SIGKILL);
    // Waits until the killed process is really gone before the next start looks at its lock.
    holder.finish();

    SingleInstance next(folder.path());
    EXPECT_EQ(next.start({}), SingleInstance::Role::Primary) << next.error().toStdString();
    // ...and later starts reach the new one.
    int messages = 0;
    // Connected before the child starts, so its message cannot be missed.
    QObject::connect(&next, &SingleInstance::messageReceived, [&](const InstanceMessage&) { ++messages; });
    Later later;
    later.start(folder.path(), {QStringLiteral("b.mid")});
    EXPECT_EQ(later.finish(), 0);
    EXPECT_EQ(messages, 1);
}

TEST(SingleInstance, TheFirstStartIsTheRunningProgram) {
    QTemporaryDir folder;
    Later first;
    first.start(folder.path(), {QStringLiteral("a.mid")});
    EXPECT_EQ(first.finish(), 3);  // nobody to hand over to: it would run itself
}

TEST(SingleInstance, MalformedFramesAreRefused) {
    const QByteArray good = SingleInstance::encode({"/home", {"a.mid", "b.mid"}});
    InstanceMessage m;
    ASSERT_TRUE(SingleInstance::decode(good, m));
    EXPECT_EQ(m.arguments, (QList<QByteArray>{"a.mid", "b.mid"}));

    QByteArray wrongMagic = good;
    // Bytes 0 to 3 hold the frame size, so index 4 is the first byte of the body.
    wrongMagic[4] = 'X';
    QByteArray longer = good + "junk";
    QByteArray lying = good;
    // QDataStream writes big-endian by default, which makes byte 3 the lowest byte of the size.
    lying[3] = static_cast<char>(lying[3] + 1);  // the size says one more byte
    // Counts and lengths far beyond the frame are refused before anything is reserved.
    auto framed = [](const QByteArray& body) {
        QByteArray f;
        QDataStream out(&f, QIODevice::WriteOnly);
        out << static_cast<quint32>(body.size());
        // Appended as raw bytes; streaming a QByteArray would put a second length in front of it.
        return f + body;
    };
    QByteArray head;
    QDataStream(&head, QIODevice::WriteOnly) << quint32(0x564F5239) << quint16(1);
    QByteArray hugeCount = head;
    // Append keeps the head already written. The body claims an empty working folder and
    // 0xFFFFFFF0 arguments, with none following. Its frame size of 14 bytes is correct, so the
    // refusal has to come from the count.
    QDataStream(&hugeCount, QIODevice::Append) << quint32(0) << quint32(0xFFFFFFF0u);
    QByteArray hugeArgument = head;
    // Here the count of one is plausible, but that argument claims 0x7FFFFFF0 bytes and the frame
    // ends right after the length.
    QDataStream(&hugeArgument, QIODevice::Append) << quint32(0) << quint32(1) << quint32(0x7FFFFFF0u);
    for (const QByteArray& bad : {good.left(3), good.left(good.size() - 1), wrongMagic, longer, lying, QByteArray(),
                                  framed(hugeCount), framed(hugeArgument)}) {
        EXPECT_FALSE(SingleInstance::decode(bad, m)) << bad.toHex().toStdString();
    }
}

}  // namespace
}  // namespace vorla
