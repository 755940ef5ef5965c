// The engine's private temporary folder "~VORTMP~" and its "EXT" sub-folder, one for each engine
// process: several processes of one user (the program beside vorla-cli, parallel conversions)
// each empty theirs at detach without touching another's.
//
// The per-user base is $XDG_RUNTIME_DIR when set, else ${TMPDIR:-/tmp}/vorla95-<uid>. Inside it
// each process makes a fresh "vorla95.XXXXXX" (mkdtemp, 0700) holding "~VORTMP~", and keeps a
// lock on it for the process's life. A folder whose lock nobody holds was left by a process that
// died, and the next process to attach removes it. Every folder is refused when it is a link or
// someone else's, so another user cannot plant files or links in it.
#pragma once

#include <sys/types.h>

#include <string>

namespace vorla {

class TempFolder {
public:
    TempFolder() = default;
    ~TempFolder();  // releases the lock; the folder stays unless removeAll ran
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Removes folders of dead processes, then creates this process's folder and "EXT". false
    // when nothing could be made; path() is then empty.
    bool create();
    // Empties and removes "EXT", "~VORTMP~" and the process's folder. Only the process that
    // created them does so (a child forked from it that exits leaves them).
    void removeAll() noexcept;
    const std::string& path() const noexcept { return path_; }
    std::string extPath() const { return path_.empty() ? std::string() : path_ + "/EXT"; }
    // The per-process folder that holds "~VORTMP~" (empty when none).
    const std::string& processFolder() const noexcept { return processFolder_; }

private:
    std::string processFolder_;
    std::string path_;
    int lockFd_ = -1;
    pid_t owner_ = 0;
};

}  // namespace vorla
