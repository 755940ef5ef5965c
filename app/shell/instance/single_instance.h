// Only one program runs per user. The first start holds a lock file in the runtime folder for
// its whole life and listens on a local socket beside it; a later start hands its arguments
// (files and switches, with its working folder so relative paths keep their meaning) to the
// running program and ends. A lock left by a program that died is taken over.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

namespace vorla {

struct InstanceMessage {
    QByteArray workingFolder;     // the sender's, as the system's bytes
    QList<QByteArray> arguments;  // as given to the sender, without the program name
};

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // NotAnswering: a live program holds the lock but took no message (it is frozen, or busy
    // beyond the time given); holder() tells its process.
    enum class Role { Primary, HandedOver, NotAnswering, Failed };

    // folder: where the lock and the socket live (the per-user runtime folder by default).
    explicit SingleInstance(QString folder = defaultFolder(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens (Primary), or hands message to the running program and waits for
    // its answer (HandedOver). Failed when neither works within timeoutMs; error() says why.
    Role start(const InstanceMessage& message, int timeoutMs = 5000);
    const QString& error() const noexcept { return error_; }
    qint64 holder() const noexcept { return holder_; }

    static QString defaultFolder();
    QString lockPath() const;
    QString socketPath() const;

    // The framing on the socket, public for tests: a magic word, a version, the fields.
    static QByteArray encode(const InstanceMessage& message);
    static bool decode(const QByteArray& frame, InstanceMessage& message);

Q_SIGNALS:
    // A later start's arguments, in the order they were given (on the GUI thread).
    void messageReceived(const vorla::InstanceMessage& message);

private:
    bool listen();
    bool handOver(const InstanceMessage& message, const QDeadlineTimer& deadline);
    void acceptConnection();
    void removeForeignLock() const;
    void readFrame(QLocalSocket& socket, QByteArray& frame, QTimer& deadline);

    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
    QString error_;
    int connections_ = 0;  // connections being served
    qint64 holder_ = 0;
};

}  // namespace vorla
