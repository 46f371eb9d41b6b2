#pragma once
// The viewer's Delete and Edit on the archives the library writes (tar forms, 7z), as the zip
// ones are (archive_actions.h).
#include <string>
#include <vector>

#include "zip/archive_actions.h"

// The archive in drive form or native; a directory's name takes what lies below it; no members
// does nothing. memberDone: each member deleted. The archive is replaced only when the whole
// rewrite succeeded.
ArchiveOutcome DeleteLibraryMembers(const std::string& archive, const std::vector<std::string>& members,
                                    const ArchiveRunHooks& hooks = {});
// The member gets the copy's data; a member that is gone or no file fails, and the archive stays.
// memberDone: each member written.
ArchiveOutcome RepackLibraryMember(const std::string& archive, const MemberCopy& copy, const ArchiveRunHooks& hooks = {});
// Hands them to the viewer and the member jobs (ArchiveWriter, archive_formats.h), once at
// start-up.
void InstallArchiveRewrite();
