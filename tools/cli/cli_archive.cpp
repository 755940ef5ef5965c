#include "tools/cli/cli_archive.h"

#include <memory>

#include "app/files/archive_access.h"
#include "app/files/archive_names.h"

namespace vorla::cli {

namespace {

// One archive access for the process, on the engine's temp folder.
struct Archives {
    std::unique_ptr<archive::FixedTempFolder> temp;
    std::unique_ptr<archive::ArchiveAccess> access;
};

Archives& archives() {
    static Archives instance;
    return instance;
}

archive::ArchiveAccess* accessFor(Session& session) {
    Archives& a = archives();
    if (!a.access) {
        a.temp = std::make_unique<archive::FixedTempFolder>(session.tempFolder());
        a.access = std::make_unique<archive::ArchiveAccess>(*a.temp);
        a.access->load();
    }
    return a.access.get();
}

}  // namespace

bool splitArchivePath(const std::string& path, std::string& archiveOut, std::string& member) {
    std::optional<archive::MemberPath> split = archive::splitItemPath(path);
    if (!split) return false;
    archiveOut = split->archive;
    member = split->member;
    return true;
}

bool extractSongMember(Session& session, const std::string& archivePath, const std::string& member,
                       std::string& out, std::string& error) {
    archive::ArchiveAccess* access = accessFor(session);
    if (!access->available()) {
        error = "LZH archives cannot be read here (" + access->versionText() + ")";
        return false;
    }
    // The companions (.wrd, .gsd, .cm6) come along, as the player prepares an archive song.
    archive::Extracted extracted = access->prepareForPlay(archivePath + "/" + member);
    if (!extracted.ok()) {
        // The program's own message for this, with the reason.
        error = std::string("LZHﾌｧｲﾙが見つからないか、解凍できません (") + archive::statusText(extracted.status) + ")";
        return false;
    }
    out = extracted.path;
    return true;
}

void releaseSongMember(const std::string& path) noexcept {
    Archives& a = archives();
    if (!a.access) return;
    a.access->releaseSong(path);
    a.access->emptyCompanionFolder();
}

}  // namespace vorla::cli
