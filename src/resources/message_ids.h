/*
 * Keeps the message names and ids in one macro list that is expanded more than once, so the
 * constants and the table of names cannot drift apart. Here the list becomes one constant per
 * message in namespace msg; in message_table.cpp it becomes the array behind msg::AllNamed. The
 * texts are keyed by these constants and found through LookupMessage, which WinLoadMessage uses to
 * fill a caller's buffer. A system error code takes a shorter way: ForSystemError computes the id
 * by addition, without consulting the list.
 */
#pragma once
// The message table's ids by name, each named by what its text says: callers write
// msg::NoFilesSelected, never 7134. A new message gets its name and id here and its text in
// message_table.cpp; the resources tests check that every name has a text and every text a name
// (msg::AllNamed in message_table.h lists the names).
#include <string_view>

#include "platform/os2types.h"

// Each line but the last must end in a backslash, or the list stops there; a // comment inside
// would swallow the entries after it, since lines are joined before comments are removed. The
// order of entries is free (7687 is followed by 7670) and only sets the order of AllNamed. The ids
// from FileNotFound (7302) to EaListInconsistent (7555) are not free: each is 7300 plus a system
// error number, so error 5 gives 7305, AccessDenied. Renumbering one would detach it from
// ForSystemError. Two names with one id compile here, but IdsUnique stops the build once both have
// a text.
#define CORVALIN_MESSAGE_IDS(X)       \
  X(ThreadInitFailed, 7012)           \
  X(ChildWindowInitFailed, 7014)      \
  X(NoWindowData, 7020)               \
  X(NoStringResource, 7024)           \
  X(DeleteProfileEntries, 7026)       \
  X(MemoryError, 7030)                \
  X(MemoryFreeError, 7031)            \
  X(HeapCreateError, 7034)            \
  X(HeapAllocError, 7036)             \
  X(DragMemoryError, 7038)            \
  X(ThreadEndFailed, 7039)            \
  X(ThreadStartFailed, 7040)          \
  X(OutOfMemory, 7042)                \
  X(HelpNotAvailable, 7050)           \
  X(HelpInitFailed, 7052)             \
  X(HelpAssociateFailed, 7054)        \
  X(HelpPanelFailed, 7056)            \
  X(SelectAnItem, 7059)               \
  X(AttributesSet, 7060)              \
  X(FileNameChanged, 7062)            \
  X(SelectingAll, 7064)               \
  X(DeselectingAll, 7066)             \
  X(DeselectedAll, 7068)              \
  X(ReadingTreeCache, 7070)           \
  X(DriveNotReady, 7080)              \
  X(DriveDataError, 7082)             \
  X(DriveSelectError, 7084)           \
  X(DriveBusy, 7086)                  \
  X(FormatDiskQuestion, 7087)         \
  X(DeleteDirectoryFiles, 7088)       \
  X(DeleteBranch, 7089)               \
  X(DirectorySelectError, 7090)       \
  X(DirectoryMoveError, 7092)         \
  X(DirectoryMoved, 7094)             \
  X(DirectoryNotCreated, 7100)        \
  X(TempDirectoryFailed, 7101)        \
  X(DirectoryCreated, 7102)           \
  X(DirectoryNotDeleted, 7104)        \
  X(DirectoryDeleted, 7106)           \
  X(DirectoryNameNotChanged, 7108)    \
  X(DirectoryRenameError, 7110)       \
  X(DirectoryNameChanged, 7112)       \
  X(NotASubdirectory, 7114)           \
  X(InvalidPath, 7116)                \
  X(InvalidFilename, 7118)            \
  X(FileListAddError, 7130)           \
  X(FileDataError, 7132)              \
  X(NoFilesSelected, 7134)            \
  X(SameDirectory, 7136)              \
  X(CopyError, 7138)                  \
  X(MoveError, 7140)                  \
  X(FileNameNotChanged, 7144)         \
  X(RenameError, 7146)                \
  X(CloseError, 7148)                 \
  X(AttributeError, 7150)             \
  X(ConfigSysError, 7152)             \
  X(OverwriteDenied, 7154)            \
  X(ZipNotFound, 7156)                \
  X(NotZipFile, 7158)                 \
  X(ZipReadError, 7159)               \
  X(AttributesDenied, 7160)           \
  X(ProfileOpenError, 7162)           \
  X(ListDestroyed, 7164)              \
  X(CannotOpenFile, 7166)             \
  X(NotAsciiText, 7168)               \
  X(QueueFailed, 7170)                \
  X(FormatNotAvailable, 7180)         \
  X(OperationRunning, 7184)           \
  X(CloseWhileRunning, 7185)          \
  X(LinkOutsideDrives, 7186)          \
  X(NoTarget, 7190)                   \
  X(NeedsTargetDirectory, 7191)       \
  X(InvalidTarget, 7192)              \
  X(TargetIsSource, 7193)             \
  X(NoSuchTargetDirectory, 7194)      \
  X(DragSharedMemoryError, 7200)      \
  X(DragFreeSharedError, 7202)        \
  X(DragItemError, 7204)              \
  X(DragDataError, 7206)              \
  X(DragNotSupported, 7208)           \
  X(DirectManipulationError, 7210)    \
  X(DragPathError, 7212)              \
  X(DragFilenameError, 7214)          \
  X(DragQueryError, 7216)             \
  X(NoDragInfo, 7218)                 \
  X(DragFreeError, 7220)              \
  X(DropRenderFailed, 7222)           \
  X(ArchiveEmpty, 7224)               \
  X(ArchiveDamaged, 7225)             \
  X(ArchiveNotFound, 7226)            \
  X(UnzipExitStatus, 7227)            \
  X(ViewerBusy, 7228)                 \
  X(MemberNotExecutable, 7229)        \
  X(ViewerOpen, 7231)                 \
  X(WorkDirOnNoDrive, 7232)           \
  X(InvalidArchiveName, 7233)         \
  X(SwitchesRefused, 7234)            \
  X(DriveNotInstalled, 7241)          \
  X(NameUnusable, 7242)               \
  X(PatternUnusable, 7243)            \
  X(LinkAttributesUnchanged, 7260)    \
  X(DotNameStaysHidden, 7261)         \
  X(NoAttributeMarks, 7262)           \
  X(NoSuchDate, 7263)                 \
  X(FileListNotSaved, 7264)           \
  X(DirectoryUnreadable, 7280)        \
  X(ProfileDamaged, 7281)             \
  X(TreeCacheUnreadable, 7282)        \
  X(FileNotFound, 7302)               \
  X(PathNotFound, 7303)               \
  X(AccessDenied, 7305)               \
  X(CurrentDirectory, 7316)           \
  X(NotSameDevice, 7317)              \
  X(NotDosDisk, 7326)                 \
  X(SharingViolation, 7332)           \
  X(SharingBufferOverflow, 7336)      \
  X(InvalidParameter, 7387)           \
  X(DriveLocked, 7408)                \
  X(NameTooLong, 7506)                \
  X(RenameCircular, 7550)             \
  X(DirectoryInUse, 7551)             \
  X(InvalidEaName, 7554)              \
  X(EaListInconsistent, 7555)         \
  X(DeletingBranchCount, 7580)        \
  X(BranchEntryNotDeleted, 7581)      \
  X(BranchDeleteStopped, 7582)        \
  X(DeletedCaption, 7583)             \
  X(DirectoriesSearchedCaption, 7584) \
  X(DropNotAFile, 7600)               \
  X(DropOutsideDrives, 7601)          \
  X(ClipboardNoFiles, 7602)           \
  X(ClipboardRemote, 7603)            \
  X(ClipboardOutsideDrives, 7604)     \
  X(ClipboardNotAFile, 7605)          \
  X(ClipboardNotFound, 7606)          \
  X(ClipboardCopied, 7607)            \
  X(ClipboardCut, 7608)               \
  X(ClipboardPaths, 7609)             \
  X(ProgramNotFound, 7620)            \
  X(DirectoryNotFound, 7621)          \
  X(EditorStillOpen, 7632)            \
  X(NoDosbox, 7650)                   \
  X(DosProgramNoDosbox, 7651)         \
  X(OpenWithNoPrograms, 7660)         \
  X(OpenWithCannotStart, 7661)        \
  X(ComparedDirectories, 7680)        \
  X(DirectoriesNotCompared, 7681)     \
  X(ComparingDirectories, 7682)       \
  X(SyncNeedsTwoDirectories, 7683)    \
  X(SyncPlanning, 7684)               \
  X(SyncPlanNotBuilt, 7685)           \
  X(SyncPlanCounts, 7686)             \
  X(SyncDone, 7687)                   \
  X(ArchiveRewriteStopped, 7670)      \
  X(ArchiveRewriteFailed, 7671)       \
  X(ArchiveCreateStopped, 7672)       \
  X(ArchiveCreateFailed, 7673)        \
  X(ArchiveMemberGone, 7674)          \
  X(ArchiveReadOnly, 7690)            \
  X(ArchiveUnreadable, 7691)          \
  X(WatchLimitReached, 7700)

namespace msg {

// Turns X(CopyError, 7138) into "inline constexpr USHORT CopyError = 7138;". The semicolon belongs
// to the macro because the list puts nothing but space between its entries. constexpr lets
// kMessages and its static_asserts use the ids at compile time, and inline lets many sources
// include the header and share one definition of each constant.
#define CORVALIN_MESSAGE_ID(name, id) inline constexpr USHORT name = id;
// Expanding inside the namespace keeps plain names such as CopyError and AccessDenied out of the
// global scope. A new name must therefore not clash with ForSystemError or AllNamed, which live in
// msg too. The helper macro is dropped straight afterwards, while the list macro stays defined
// because message_table.cpp expands it again with a helper of its own.
CORVALIN_MESSAGE_IDS(CORVALIN_MESSAGE_ID)
#undef CORVALIN_MESSAGE_ID

// The text of system error n is message 7300 + n (those the table knows).
constexpr USHORT ForSystemError(ULONG code) { return static_cast<USHORT>(7300 + code); }

// One row of AllNamed, made from a list entry by turning its name into a string: X(CopyError,
// 7138) gives {"CopyError", 7138}. The rows are filled by position, so the name has to stay the
// first field. The view does not own its characters; it points at a string literal there, which
// lasts for the whole run. The message's text is not part of the row and is fetched with
// LookupMessage by id.
struct Named {
  std::string_view name;
  USHORT id;
};

}  // namespace msg
