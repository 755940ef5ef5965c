// Runs vorla-cli as a child process with a private environment and collects what it does.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace vorla::test {

struct CliResult {
    int exitCode = -1;  // 128 + signal when killed by one
    std::string out;
    std::string err;
};

// A private folder (removed at the end) with the runtime and config folders the CLI uses, and
// a capture folder for the capture devices.
class CliSandbox {
public:
    CliSandbox();
    ~CliSandbox();
    CliSandbox(const CliSandbox&) = delete;
    CliSandbox& operator=(const CliSandbox&) = delete;

    const std::string& root() const { return root_; }
    std::string captureDir() const { return root_ + "/capture"; }
    // Variables set for the child (besides the inherited environment).
    std::map<std::string, std::string> env;
    // The program's settings file inside the sandbox.
    std::string settingsPath() const;
    // Writes blanks of 0 ms before and after songs, so tests do not wait for them.
    void writeNoBlanks() const;
    // Copies a file into the sandbox; returns the new path.
    std::string copy(const std::string& from, const std::string& name) const;
    std::string write(const std::string& name, const std::string& bytes) const;

    // Runs vorla-cli with args; kills it after timeout.
    CliResult run(const std::vector<std::string>& args, std::chrono::seconds timeout = std::chrono::seconds(120)) const;

private:
    ScratchFolder scratch_{"vorla-cli-test"};
    std::string root_ = scratch_.path();
};

// A child on a pseudo-terminal (stdin, stdout and stderr), for the keys and the status line.
class PtyChild {
public:
    PtyChild(const CliSandbox& box, const std::vector<std::string>& args);
    ~PtyChild();
    void send(const std::string& bytes) const;
    // Reads what the child wrote so far (non-blocking, up to waitMs for the first byte).
    std::string read(int waitMs = 100);
    // Waits for the exit; the exit code, or -1 on time-out (then the child is killed).
    int wait(std::chrono::seconds timeout);
    int master() const { return master_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int master_ = -1;
};

std::string demo(const std::string& name);  // path of examples/<name>
std::string readFile(const std::string& path);
// Polls until predicate holds (true) or timeout passes (false).
bool eventually(const std::function<bool()>& predicate, std::chrono::seconds timeout);

}  // namespace vorla::test
