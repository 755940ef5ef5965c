/*
 * Lists the members of LZH archives and extracts single songs from them into the session's temp
 * folder. Listing and name matching read the archive directly through a Reader and need no
 * session. Both extractions share one ArchiveAccess, made at the first of them and kept until the
 * process ends. A song to be played first has its typed name matched to the archive's own bytes,
 * while a probe takes the member name as given. Releasing a copy goes through that same access, so
 * it has nothing to do before the first extraction.
 */
#include "tools/cli/cli_archive.h"

#include <memory>
#include <optional>

#include "app/archive/archive_access.h"
#include "app/archive/archive_names.h"
#include "app/archive/archive_reader.h"
#include "shared/cp932.h"
#include "shared/path_lookup.h"

namespace vorla::cli {

namespace {

// One archive access for the process, on the engine's temp folder.
struct Archives {
    std::unique_ptr<archive::FixedTempFolder> temp;
    // Built on *temp, so it stands after it: members are destroyed in reverse order, and the
    // access goes before its folder object.
    std::unique_ptr<archive::ArchiveAccess> access;
};

Archives& archives() {
    static Archives instance;
    return instance;
}

archive::ArchiveAccess* accessFor(Session& session) {
    Archives& a = archives();
    // Only the first call reads the session's temp folder and runs load(); later calls return the
    // same access whatever session they pass.
    if (!a.access) {
        a.temp = std::make_unique<archive::FixedTempFolder>(session.tempFolder());
        a.access = std::make_unique<archive::ArchiveAccess>(*a.temp);
        a.access->load();
    }
    return a.access.get();
}

}  // namespace

// Both outputs keep their old contents when the path names no member.
bool splitArchivePath(const std::string& path, std::string& archiveOut, std::string& member) {
    std::optional<archive::MemberPath> split = archive::splitItemPath(path);
    if (!split) return false;
    archiveOut = split->archive;
    member = split->member;
    return true;
}

bool listArchiveMembers(const std::string& archivePath, std::vector<ArchiveMember>& out, std::string& error) {
    archive::Reader reader;
    archive::Status status = reader.openFile(archivePath);
    archive::MemberInfo info;
    archive::Reader::Next next = archive::Reader::Next::end;
    // The status test comes first, so nothing is read after a failed open and next stays at end.
    while (status == archive::Status::ok && (next = reader.next(info)) == archive::Reader::Next::member) {
        if (!info.regular) continue;
        ArchiveMember m;
        m.rawName = info.name;
        // A name that is already valid UTF-8, plain ASCII included, is shown unchanged; other
        // bytes are taken as CP932.
        m.nameUtf8 = cp932::isValidUtf8(info.name) ? info.name : cp932::toUtf8(info.name);
        m.size = info.size;
        m.song = archive::isSongName(info.name);
        out.push_back(std::move(m));
    }
    // The loop stops both at the end and at damage, and only next tells them apart. Members found
    // before the damage stay in out although the result is false.
    if (status == archive::Status::ok && next == archive::Reader::Next::damaged) status = archive::Status::damaged;
    if (status != archive::Status::ok) {
        error = archivePath + ": " + archive::statusText(status);
        return false;
    }
    return true;
}

std::string memberNameInArchive(const std::string& archivePath, const std::string& typed) {
    std::vector<ArchiveMember> members;
    std::string ignored;
    if (!listArchiveMembers(archivePath, members, ignored)) return typed;
    // The typed name in CP932, as the archive would hold it (when it has a CP932 form).
    std::optional<std::string> asCp932;
    if (cp932::isValidUtf8(typed)) asCp932 = cp932::fromUtf8(typed);
    // Exact bytes are tried over the whole archive first: with "A.RCP" before "a.rcp", typing
    // "a.rcp" still gets the second one.
    for (const ArchiveMember& m : members) {
        if (m.rawName == typed) return m.rawName;
    }
    for (const ArchiveMember& m : members) {
        if (namesEqualIgnoringCase(m.rawName, typed) || (asCp932 && namesEqualIgnoringCase(m.rawName, *asCp932))) {
            return m.rawName;
        }
    }
    return typed;
}

bool extractMemberForProbe(Session& session, const std::string& archivePath, const std::string& member,
                           std::string& out, std::string& error) {
    archive::ArchiveAccess* access = accessFor(session);
    if (!access->available()) {
        error = "LZH archives cannot be read here (" + access->versionText() + ")";
        return false;
    }
    archive::Extracted extracted = access->extractSong(archivePath, member);
    if (!extracted.ok()) {
        error = archive::statusText(extracted.status);
        return false;
    }
    out = extracted.path;
    return true;
}

bool extractSongMember(Session& session, const std::string& archivePath, const std::string& typedMember,
                       std::string& out, std::string& error) {
    const std::string member = memberNameInArchive(archivePath, typedMember);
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
    // Runs at every release, whichever of the two extractions made the copy.
    a.access->emptyCompanionFolder();
}

}  // namespace vorla::cli
