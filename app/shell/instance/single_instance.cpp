/*
 * Settles who owns the runtime folder, then carries one message from a later start to the owner.
 * start() loops over two attempts: take the lock and listen, or connect to the owner's socket and
 * deliver the message. Sender and receiver share encode() and decode(), and a single
 * acknowledgement byte closes the exchange. The receiving side needs a running event loop, because
 * acceptConnection() and the reading of frames are driven by Qt signals, whereas the sending side
 * blocks in handOver().
 */
#include "app/shell/instance/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <memory>

namespace vorla {

namespace {

constexpr quint32 kMagic = 0x564F5239;  // "VOR9"
// decode() refuses any other number, so a change to the fields or their order in encode() needs a
// new value here.
constexpr quint16 kVersion = 1;
constexpr qint64 kFrameLimit = 4 * 1024 * 1024;  // far above any command line
constexpr char kAck = 'K';

// Only the same user may hand over files: the folder is private, and the peer is checked too.
bool peerIsThisUser(qintptr descriptor) {
    // The kernel supplies the peer's user id, so nothing the sender writes is involved. A failed
    // query counts as another user.
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == getuid();
}

}  // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {}

// The socket closes while the lock is still held; in the other order a new start could take the
// lock and bind the same path while this server is still using it. Both pointers are null if
// start() never got that far.
SingleInstance::~SingleInstance() {
    if (server_) server_->close();
    if (lock_) lock_->unlock();
}

QString SingleInstance::defaultFolder() {
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QDir::tempPath() + QStringLiteral("/vorla95-%1").arg(getuid());
    return runtime;
}

QString SingleInstance::lockPath() const { return folder_ + QStringLiteral("/vorla95.lock"); }
QString SingleInstance::socketPath() const { return folder_ + QStringLiteral("/vorla95.socket"); }

// The body is built first because its length goes in front of it. Folder "/a" with the one
// argument "b.mid" gives 4 + 2 + (4 + 2) + 4 + (4 + 5) = 25 body bytes, so the frame is 29 bytes
// and starts with the number 25.
QByteArray SingleInstance::encode(const InstanceMessage& message) {
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kMagic << kVersion << message.workingFolder << message.arguments;
    QByteArray frame;
    QDataStream framed(&frame, QIODevice::WriteOnly);
    framed << static_cast<quint32>(body.size());
    frame.append(body);
    return frame;
}

// Accepts exactly one whole frame. message is assigned only after every check has passed, so a
// refused frame leaves the caller's value as it was.
bool SingleInstance::decode(const QByteArray& frame, InstanceMessage& message) {
    QDataStream in(frame);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 size = 0;
    quint32 magic = 0;
    quint16 version = 0;
    in >> size;
    if (in.status() != QDataStream::Ok || size != static_cast<quint32>(frame.size() - 4)) return false;
    in >> magic >> version;
    if (magic != kMagic || version != kVersion) return false;
    InstanceMessage decoded;
    in >> decoded.workingFolder >> decoded.arguments;
    // Bytes left over after the last field also make the frame invalid.
    if (in.status() != QDataStream::Ok || !in.atEnd()) return false;
    message = std::move(decoded);
    return true;
}

SingleInstance::Role SingleInstance::start(const InstanceMessage& message, int timeoutMs) {
    if (!QDir().mkpath(folder_)) {
        error_ = QStringLiteral("cannot create %1").arg(folder_);
        return Role::Failed;
    }
    QDeadlineTimer deadline(timeoutMs);
    lock_ = std::make_unique<QLockFile>(lockPath());
    // A lock whose owner is gone (same host, dead process) is taken over by tryLock.
    lock_->setStaleLockTime(0);
    while (true) {
        if (lock_->tryLock(0)) return listen() ? Role::Primary : Role::Failed;
        // Each attempt gets the time that is left, but at least 100 ms, so that even a late one
        // has a chance to connect.
        if (handOver(message, static_cast<int>(std::max<qint64>(deadline.remainingTime(), 100))))
            return Role::HandedOver;
        // The running program may be starting or ending: try again until the deadline.
        if (deadline.hasExpired()) {
            // An error from an earlier attempt is kept. handOver() sets none when it receives a
            // byte other than kAck, and this text covers that case.
            if (error_.isEmpty())
                error_ = QStringLiteral("another Vorla95 holds %1 but does not answer").arg(lockPath());
            return Role::Failed;
        }
        QThread::msleep(50);
    }
}

// Call only with the lock held: the socket file is removed before binding, which would cut off a
// running owner.
bool SingleInstance::listen() {
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a program that died (we hold the lock now) is removed first.
    QLocalServer::removeServer(socketPath());
    if (!server_->listen(socketPath())) {
        error_ = server_->errorString();
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

void SingleInstance::acceptConnection() {
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Data may arrive in pieces, so each connection has its own buffer, kept alive by the
        // handler that captures it.
        auto frame = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, frame] {
            frame->append(socket->readAll());
            if (frame->size() > kFrameLimit) {
                socket->abort();
                return;
            }
            if (frame->size() < 4) return;
            QDataStream sizeIn(*frame);
            quint32 size = 0;
            sizeIn >> size;
            // An oversized announcement is refused from the prefix alone, without collecting the
            // body first.
            if (size > kFrameLimit) {
                socket->abort();
                return;
            }
            // With 25 announced, nothing is decoded until 29 bytes are here; the next readyRead
            // looks again.
            if (frame->size() < static_cast<qsizetype>(size) + 4) return;
            InstanceMessage message;
            const bool ok = decode(frame->left(static_cast<qsizetype>(size) + 4), message);
            frame->clear();
            if (!ok) {
                socket->abort();
                return;
            }
            // The answer is sent before the signal is emitted, so the sender can finish without
            // waiting for whatever the receivers do with the message.
            socket->write(&kAck, 1);
            socket->flush();
            emit messageReceived(message);
        });
    }
}

bool SingleInstance::handOver(const InstanceMessage& message, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs)) {
        error_ = socket.errorString();
        return false;
    }
    socket.write(encode(message));
    // The wait also returns false when nothing is left to write, so only unsent bytes count as a
    // failure.
    if (!socket.waitForBytesWritten(timeoutMs) && socket.bytesToWrite() > 0) {
        error_ = socket.errorString();
        return false;
    }
    // The running program answers once it has taken the message.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs)) {
            error_ = QStringLiteral("the running Vorla95 did not answer");
            return false;
        }
    }
    // Starts as 0, so a failed read is not mistaken for an acknowledgement.
    char answer = 0;
    socket.read(&answer, 1);
    return answer == kAck;
}

}  // namespace vorla
