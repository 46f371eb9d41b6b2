#pragma once
// Profiles: applications, keys and byte values of exact size, kept in a readable text file.
// Writes are collected in the open handle and written at close: under a lock, merged with the
// file as it is then, written to a temporary file and renamed over the old one, so that an
// interruption leaves the old or the new file, never a torn one.
#include <string>
#include <string_view>

#include "platform/os2types.h"

struct Profile;
using HINI = Profile*;
// The per-user profile that holds window positions (OS2.INI in the user's config directory).
inline HINI const HINI_USERPROFILE = reinterpret_cast<HINI>(static_cast<std::uintptr_t>(-1));

HINI PrfOpenProfile(HAB hab, const char* fileName);
BOOL PrfCloseProfile(HINI profile);
BOOL PrfQueryProfileSize(HINI profile, const char* app, const char* key, ULONG* size);
BOOL PrfQueryProfileData(HINI profile, const char* app, const char* key, void* buffer, ULONG* size);
// Copies at most maxLength bytes including the NUL; answers the bytes written with the NUL.
ULONG PrfQueryProfileString(HINI profile, const char* app, const char* key, const char* deflt,
                            char* buffer, ULONG maxLength);
// A null value removes the key; a null key removes the application with all its keys.
BOOL PrfWriteProfileData(HINI profile, const char* app, const char* key, const void* data, ULONG size);
BOOL PrfWriteProfileString(HINI profile, const char* app, const char* key, const char* value);

namespace platform {

// Why the last PrfOpenProfile on this thread failed.
enum class ProfileOpenError { None, Unreadable, Damaged, Locked };
ProfileOpenError LastProfileOpenError();
// Opens a damaged profile for reading what can be read: every line that cannot be read is passed
// over and counted in lostLines (a section header among them takes the keys below it along).
// Closing the handle writes nothing unless something was written to it.
HINI OpenProfileKeepingWhatReads(const char* fileName, ULONG& lostLines);
// Native path of the user profile ($XDG_CONFIG_HOME/corvalin/OS2.INI); tests point it elsewhere.
std::string UserProfilePath();
void SetUserProfilePath(const std::string& path);

// Replaces the native file path with contents, creating it when missing: written to
// "<name>.tmp-<pid>-<n>" beside it, synced and renamed over it, so that a reader or a crash
// sees the old or the new contents, never a part. The old file's mode is kept (0644 for a new
// one). Answers 0 or an errno; on failure the file and its directory are as they were.
int ReplaceFileAtomically(const std::string& path, std::string_view contents);

}  // namespace platform
