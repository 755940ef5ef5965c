// SIGTERM (logout, shutdown), SIGHUP (the terminal went) and SIGINT (Ctrl+C) end the program as
// its exit command does, the automatic save included: the handler only writes the signal's number
// to a pipe, and the event loop reads it and asks for the exit.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace vorla {

class ExitSignals final : public QObject {
    Q_OBJECT
public:
    // Installs the handlers for the life of the object; the defaults come back when it goes.
    explicit ExitSignals(QObject* parent = nullptr);
    ~ExitSignals() override;
    bool installed() const noexcept { return notifier_ != nullptr; }

Q_SIGNALS:
    // On the GUI thread, once for each signal received.
    void received(int signal);

private:
    void readPipe();

    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vorla
