#include "app/shell/instance/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <memory>

namespace vorla {

namespace {

constexpr quint32 kMagic = 0x564F5239;  // "VOR9"
constexpr quint16 kVersion = 1;
constexpr qint64 kFrameLimit = 4 * 1024 * 1024;  // far above any command line
constexpr char kAck = 'K';
constexpr int kFrameWaitMs = 3000;  // a later start sends its frame at once
constexpr int kMaxConnections = 8;  // later starts come one at a time

// Only the same user may hand over files: the folder is private, and the peer is checked too.
bool peerIsThisUser(qintptr descriptor) {
    // The kernel supplies the peer's user id, so nothing the sender writes is involved. A failed
    // query counts as another user.
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == getuid();
}

// The sender is still connected and waiting for the answer: its end is open and it sent nothing
// beyond the frame.
bool peerWaits(const QLocalSocket& socket) {
    if (socket.state() != QLocalSocket::ConnectedState) return false;
    char byte = 0;
    const ssize_t got = ::recv(static_cast<int>(socket.socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

}  // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
    server_.reset();  // its sockets go while the count they keep is still here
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

namespace {

// Reads the frame's fields by hand: every count and length is checked against the bytes that
// are left before anything is reserved, so a lying frame costs nothing.
class FrameReader {
public:
    explicit FrameReader(const QByteArray& frame) : data_(frame) {}
    bool atEnd() const noexcept { return position_ == data_.size(); }
    qsizetype left() const noexcept { return data_.size() - position_; }

    bool number(quint32& value) {
        if (left() < 4) return false;
        const auto* p = reinterpret_cast<const uchar*>(data_.constData() + position_);
        value = static_cast<quint32>(p[0]) << 24 | static_cast<quint32>(p[1]) << 16 | static_cast<quint32>(p[2]) << 8 |
                static_cast<quint32>(p[3]);
        position_ += 4;
        return true;
    }
    bool number(quint16& value) {
        if (left() < 2) return false;
        const auto* p = reinterpret_cast<const uchar*>(data_.constData() + position_);
        value = static_cast<quint16>(p[0] << 8 | p[1]);
        position_ += 2;
        return true;
    }
    // A QDataStream byte array: its length, 0xFFFFFFFF for a null one; longer forms are refused.
    bool bytes(QByteArray& value) {
        quint32 length = 0;
        if (!number(length)) return false;
        if (length == 0xFFFFFFFFu) {
            value.clear();
            return true;
        }
        if (length > static_cast<quint64>(left())) return false;
        value = data_.mid(position_, static_cast<qsizetype>(length));
        position_ += static_cast<qsizetype>(length);
        return true;
    }
    // A QDataStream list of byte arrays: every element takes at least its four length bytes.
    bool list(QList<QByteArray>& value) {
        quint32 count = 0;
        if (!number(count)) return false;
        if (count > static_cast<quint64>(left()) / 4) return false;
        QList<QByteArray> read;
        read.reserve(static_cast<qsizetype>(count));
        for (quint32 i = 0; i < count; ++i) {
            QByteArray element;
            if (!bytes(element)) return false;
            read.push_back(std::move(element));
        }
        value = std::move(read);
        return true;
    }

private:
    const QByteArray& data_;
    qsizetype position_ = 0;
};

}  // namespace

bool SingleInstance::decode(const QByteArray& frame, InstanceMessage& message) {
    FrameReader in(frame);
    quint32 size = 0;
    quint32 magic = 0;
    quint16 version = 0;
    if (!in.number(size) || size != static_cast<quint64>(in.left())) return false;
    if (!in.number(magic) || !in.number(version) || magic != kMagic || version != kVersion) return false;
    InstanceMessage decoded;
    if (!in.bytes(decoded.workingFolder) || !in.list(decoded.arguments) || !in.atEnd()) return false;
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
        removeForeignLock();
        if (lock_->tryLock(0)) return listen() ? Role::Primary : Role::Failed;
        // Each try gets what is left of the time, and a moment at least.
        if (handOver(message, QDeadlineTimer(std::max<qint64>(deadline.remainingTime(), 100)))) return Role::HandedOver;
        // The running program may be starting or ending: try again until the deadline.
        if (deadline.hasExpired()) {
            qint64 pid = 0;
            QString host, application;
            if (lock_->getLockInfo(&pid, &host, &application)) holder_ = pid;
            error_ = QStringLiteral("another Vorla95 (process %1) holds %2 but does not answer")
                         .arg(holder_)
                         .arg(lockPath());
            return Role::NotAnswering;
        }
        QThread::msleep(50);
    }
}

void SingleInstance::removeForeignLock() const {
    // What the lock file's name holds must be a lock a program wrote: a regular file that starts
    // with a process number. Anything else (a folder, a link, an empty or garbage file) would hold
    // every start off for good. A program writes its lock right after creating it, so a file is
    // judged only once it is a moment old.
    const QByteArray path = QFile::encodeName(lockPath());
    struct stat status {};
    if (lstat(path.constData(), &status) != 0) return;
    if (S_ISREG(status.st_mode)) {
        if (std::time(nullptr) - status.st_mtime < 2) return;
        QFile file(lockPath());
        if (!file.open(QIODevice::ReadOnly)) return;
        const QByteArray first = file.read(64).split('\n').front();
        bool number = false;
        if (first.toLongLong(&number) > 0 && number) return;
        file.close();
        QFile::remove(lockPath());
        return;
    }
    if (S_ISDIR(status.st_mode))
        QDir(lockPath()).removeRecursively();
    else
        ::unlink(path.constData());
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
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // A flood of connections, or connections that never send a whole frame, must not use up
        // the program's descriptors: a few at once, each for a few seconds.
        if (connections_ >= kMaxConnections || !peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++connections_;
        connect(socket, &QObject::destroyed, this, [this] { --connections_; });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        deadline->start(kFrameWaitMs);
        auto frame = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, frame, deadline] { readFrame(*socket, *frame, *deadline); });
    }
}

void SingleInstance::readFrame(QLocalSocket& socket, QByteArray& frame, QTimer& deadline) {
    auto refuse = [&socket] {
        socket.disconnect();
        socket.abort();
        socket.deleteLater();
    };
    frame.append(socket.read(kFrameLimit + 4 - frame.size()));
    if (frame.size() < 4) return;
    quint32 size = 0;
    for (int i = 0; i < 4; ++i) size = size << 8 | static_cast<uchar>(frame[i]);
    if (size > kFrameLimit) return refuse();
    if (frame.size() < static_cast<qsizetype>(size) + 4) {
        if (socket.bytesAvailable() > 0) refuse();  // more than the frame said
        return;
    }
    InstanceMessage message;
    if (frame.size() != static_cast<qsizetype>(size) + 4 || socket.bytesAvailable() > 0 || !decode(frame, message))
        return refuse();
    // A later start that waited in vain (this program was stopped, or busy past its time) has
    // told its user so and closed its end: what it sent is not acted on afterwards.
    if (!peerWaits(socket)) return refuse();
    // Answered and closed here; the files are handled from the event loop afterwards, so nothing
    // that shows a box or runs an event loop runs while this socket is being served.
    deadline.stop();
    disconnect(&socket, &QLocalSocket::readyRead, this, nullptr);
    socket.write(&kAck, 1);
    socket.disconnectFromServer();
    QMetaObject::invokeMethod(
        this, [this, message = std::move(message)] { emit messageReceived(message); }, Qt::QueuedConnection);
}

bool SingleInstance::handOver(const InstanceMessage& message, const QDeadlineTimer& deadline) {
    // One deadline for the whole exchange: no wait starts its time afresh.
    auto left = [&deadline] { return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX)); };
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(left())) {
        error_ = socket.errorString();
        return false;
    }
    socket.write(encode(message));
    if (!socket.waitForBytesWritten(left()) && socket.bytesToWrite() > 0) {
        error_ = socket.errorString();
        return false;
    }
    // The running program answers once it has taken the message.
    while (socket.bytesAvailable() < 1) {
        const bool woke = socket.waitForReadyRead(left());
        if (socket.bytesAvailable() < 1 && (!woke || deadline.hasExpired())) {
            error_ = QStringLiteral("the running Vorla95 did not answer");
            return false;
        }
    }
    char answer = 0;
    socket.read(&answer, 1);
    return answer == kAck;
}

}  // namespace vorla
