// The program's message table and the message loader built on it.
#include "resources/message_table.h"

#include <algorithm>
#include <cstring>

#include "platform/pm.h"
#include "resources/message_ids.h"

namespace {

// "\r\n" in a text is a real CR LF: the message line shows it as it is, the box breaks there.
constexpr MessageEntry kMessages[] = {
    {msg::ThreadInitFailed, "Thread initialization failure!\r\nProgram is inoperable."},
    {msg::ChildWindowInitFailed, "Child window initialization failure!\r\nProgram is inoperable."},
    {msg::NoWindowData, "Failed to find application window data!"},
    {msg::NoStringResource, "Unable to load a string resource!"},
    {msg::DeleteProfileEntries, "Delete all Corvalin entries from OS2.INI?"},
    {msg::MemoryError, "Memory allocation error!\r\nProgram operation impaired and questionable."},
    {msg::MemoryFreeError, "Error freeing memory block!\r\nProgram operation impaired and questionable."},
    {msg::HeapCreateError, "Error creating the application heap!"},
    {msg::HeapAllocError, "Unable to allocate memory from heap!"},
    {msg::DragMemoryError, "Unable to allocate memory for drag!"},
    {msg::ThreadEndFailed, "System failed to terminate thread!\r\nProgram may not terminate properly."},
    {msg::ThreadStartFailed, "System failed to create thread!\r\nProgram operation impaired and questionable."},
    {msg::OutOfMemory, "Insufficient memory to continue!"},
    {msg::HelpNotAvailable, "Help facility not available"},
    {msg::HelpInitFailed, "Failed to initialize Corvalin Help.\r\nContinue without online help."},
    {msg::HelpAssociateFailed, "Failed to associate help instance."},
    {msg::HelpPanelFailed, "Failed to display help panel."},
    {msg::SelectAnItem, "An item must be selected."},
    {msg::AttributesSet, "File attribute(s) set."},
    {msg::FileNameChanged, "File name changed."},
    {msg::SelectingAll, "Selecting all files..."},
    {msg::DeselectingAll, "Deselecting all files..."},
    {msg::DeselectedAll, "Deselected all files."},
    {msg::ReadingTreeCache, "Reading CORVALIN.DAT..."},
    {msg::DriveNotReady, "Drive is not ready!"},
    {msg::DriveDataError, "Error reading drive data!"},
    {msg::DriveSelectError, "Drive select error!"},
    {msg::DriveBusy, "Drive is busy!"},
    {msg::FormatDiskQuestion, "Unknown media type or disk not formatted!\r\nFormat disk?"},
    {msg::DeleteDirectoryFiles, "Directory contains files!\r\nDelete all files in directory?"},
    {msg::DeleteBranch, "Directory contains subdirectories and files!\r\nDelete entire subdirectory branch?"},
    {msg::DirectorySelectError, "Directory select error!"},
    {msg::DirectoryMoveError, "Directory move error!"},
    {msg::DirectoryMoved, "Directory moved ok."},
    {msg::DirectoryNotCreated, "Directory was not created."},
    {msg::TempDirectoryFailed, "Failed to create temporary directory!"},
    {msg::DirectoryCreated, "Directory created."},
    {msg::DirectoryNotDeleted, "Directory was not deleted."},
    {msg::DirectoryDeleted, "Directory deleted."},
    {msg::DirectoryNameNotChanged, "Directory name not changed."},
    {msg::DirectoryRenameError, "Error renaming directory."},
    {msg::DirectoryNameChanged, "Directory name changed."},
    {msg::NotASubdirectory, "Item is not a subdirectory."},
    {msg::InvalidPath, "Not a valid path!"},
    {msg::InvalidFilename, "Not a valid filename!"},
    {msg::FileListAddError, "Error adding files to list."},
    {msg::FileDataError, "Error reading file data!"},
    {msg::NoFilesSelected, "No files selected."},
    {msg::SameDirectory, "Source and target directories are the same!"},
    {msg::CopyError, "Error copying file!"},
    {msg::MoveError, "Error moving file!"},
    {msg::FileNameNotChanged, "File name not changed."},
    {msg::RenameError, "Error renaming file!"},
    {msg::CloseError, "Error closing file!"},
    {msg::AttributeError, "Error setting file attribute(s)!"},
    {msg::ConfigSysError, "Error finding/reading config.sys file!"},
    {msg::OverwriteDenied, "File access denied. Attempt overwrite?"},
    {msg::ZipNotFound, "Check settings. Could not find ZIP.EXE!"},
    {msg::NotZipFile, "Selected file is not a ZIP file!"},
    {msg::ZipReadError, "Error reading ZIP file!"},
    {msg::AttributesDenied, "System permission denied! Attributes unchanged."},
    {msg::ProfileOpenError, "Error opening CORVALIN.INI."},
    {msg::ListDestroyed, "Selected file list destroyed by window change!"},
    {msg::CannotOpenFile, "File cannot be executed, edited or viewed by Corvalin."},
    {msg::NotAsciiText, "File is not ASCII text."},
    {msg::QueueFailed, "Failed to create interprocess queue."},
    {msg::DragSharedMemoryError, "Drag operation failed to allocate shared memory!"},
    {msg::DragFreeSharedError, "Failed to free shared memory for drag operation!"},
    {msg::DragItemError, "Error setting drag item data!"},
    {msg::DragDataError, "Error accessing drag data."},
    {msg::DragNotSupported, "Attempted drag operation is not supported!"},
    {msg::DirectManipulationError, "A direct manipulation error occurred."},
    {msg::DragPathError, "Drag path error!"},
    {msg::DragFilenameError, "Drag filename error!"},
    {msg::DragQueryError, "Error querying drag item."},
    {msg::NoDragInfo, "Unable to find application drag information"},
    {msg::DragFreeError, "Error freeing memory"},
    {msg::DropRenderFailed, "Failed to render the dropped item"},
    {msg::DriveNotInstalled, "Drive not installed."},
    {msg::LinkAttributesUnchanged, "%s is a link: attributes unchanged."},
    {msg::DotNameStaysHidden, "%s begins with a dot and stays hidden."},
    {msg::NoAttributeMarks, "%s: this file system keeps no Hidden, System or Archive mark."},
    {msg::NoSuchDate, "There is no such date."},
    {msg::FileListNotSaved, "%s - File list not saved (error %d)."},
    {msg::FileNotFound, "File not found."},
    {msg::PathNotFound, "Invalid path/path not found."},
    {msg::AccessDenied, "Access denied."},
    {msg::CurrentDirectory, "Current directory."},
    {msg::NotSameDevice, "Not same device."},
    {msg::NotDosDisk, "Not DOS disk."},
    {msg::SharingViolation, "Sharing violation."},
    {msg::SharingBufferOverflow, "Sharing buffer overflow."},
    {msg::InvalidParameter, "Invaild parameter."},
    {msg::DriveLocked, "Drive locked."},
    {msg::NameTooLong, "Name exceeded range."},
    {msg::RenameCircular, "Renaming directory would cause circularity problem."},
    {msg::DirectoryInUse, "Directory in use."},
    {msg::InvalidEaName, "Invalid EA Name."},
    {msg::EaListInconsistent, "EA list is inconsistent."},

    // --- The program's own additions ---
    // A branch delete's count and its question about an entry that stays; the pause strip's
    // captions of the tree's jobs.
    {msg::DeletingBranchCount, "Deleting branch - %s:%s deleted"},
    {msg::BranchEntryNotDeleted, "Not deleted: %s\r\n%s\r\nGo on, leaving what cannot be deleted for this cause?"},
    {msg::BranchDeleteStopped, "Branch delete stopped."},
    {msg::DeletedCaption, "Deleted:"},
    {msg::DirectoriesSearchedCaption, "Directories searched:"},
    // The damaged profile's other keys were read; only the lines that could not be read are lost.
    {msg::ProfileDamaged, "CORVALIN.INI was damaged and is kept as %s. %lu line(s) lost, their settings are defaults."},
    // A file window's directory whose entries cannot be listed (no permission, an I/O error).
    {msg::DirectoryUnreadable, "Directory cannot be read."},
    // CORVALIN.DAT is there but is no regular file: every drive is scanned and nothing cached.
    {msg::TreeCacheUnreadable, "CORVALIN.DAT is not a file that can be read. The tree cache is not used."},
    // Formatting a diskette needs the disk formatter, which this version cannot start yet.
    {msg::FormatNotAvailable, "Formatting disks is not available in this version."},
    // A window carries one file operation at a time: its state slot and busy code hold one.
    {msg::OperationRunning, "An operation is still running in this window."},
    // Close (F3, the system menu, the window manager) while a copy, move or delete runs.
    {msg::CloseWhileRunning, "A file operation is running. Close when it has ended."},
    // Enter on a link to a directory that no drive letter reaches.
    {msg::LinkOutsideDrives, "The link points to %s, outside the drives."},
    // Why a Copy or Move target cannot be started on, beside the greyed button
    // (NoSuchTargetDirectory also for the Unzip target).
    {msg::NoTarget, "Give a target directory or a new file name."},
    {msg::NeedsTargetDirectory, "Several files need an existing target directory."},
    {msg::InvalidTarget, "The target is not a valid path."},
    {msg::TargetIsSource, "The target is the directory the files are in."},
    {msg::NoSuchTargetDirectory, "The target directory does not exist."},
    // A drop takes files only.
    {msg::DropNotAFile, "%s is not a file: only files can be dropped."},
    {msg::DropOutsideDrives, "Files outside the drives cannot be dropped."},
    // The clipboard's files.
    {msg::ClipboardNoFiles, "The clipboard holds no files."},
    {msg::ClipboardRemote, "Only local files can be pasted."},
    {msg::ClipboardOutsideDrives, "Files outside the drives cannot be pasted."},
    {msg::ClipboardNotAFile, "%s is not a file: only files can be pasted."},
    {msg::ClipboardNotFound, "%s cannot be found."},
    {msg::ClipboardCopied, "The selected files are on the clipboard to be copied."},
    {msg::ClipboardCut, "The selected files are on the clipboard to be moved."},
    {msg::ClipboardPaths, "The paths of the selected files are on the clipboard."},
    {msg::OpenWithNoPrograms, "No program of the desktop opens %s."},
    {msg::OpenWithCannotStart, "%s cannot be started: %s."},
    // A new file name that would name no file, or a file in another directory.
    {msg::NameUnusable, "A file name cannot be empty, \".\" or \"..\", nor hold / or \\."},
    // A filter pattern names files of the windows' own directories.
    {msg::PatternUnusable, "A filter pattern cannot hold \\, / or :."},
    // The zip viewer: how a listing ended when it did not read a whole archive, and why it refuses.
    {msg::ArchiveEmpty, "The archive holds no files."},
    {msg::ArchiveDamaged, "%d files read: the archive is damaged and the list may be incomplete."},
    {msg::ArchiveNotFound, "The archive %s was not found."},
    {msg::UnzipExitStatus, "UNZIP ended with exit status %d: %s"},
    {msg::ViewerBusy, "The zip viewer is busy. Wait until its listing has ended."},
    {msg::MemberNotExecutable, "Execution of file from within zip file is not supported."},
    {msg::EditorStillOpen, "An edited member is still open in its editor. Close the editor first."},
    {msg::ViewerOpen, "The zip viewer is open. Close it first."},
    // WorkDir shows the unpacked archive in a file window, which shows directories of drives only.
    {msg::WorkDirOnNoDrive, "The work directory %s is on no drive: no file window can show it."},
    // Why the Zip dialog cannot start on its archive name (Unzip's target says
    // NoSuchTargetDirectory), and the switches it cannot hand on, with the archiver and why.
    {msg::InvalidArchiveName, "The archive's name is not a valid path."},
    {msg::SwitchesRefused, "%s cannot take these switches: %s"},
    // A DOS window or a batch file without dosbox, the DOS command processor here.
    {msg::NoDosbox, "DOS windows need dosbox, which is not installed."},
    {msg::DosProgramNoDosbox, "Error executing %s - DOS programs need dosbox, which is not installed."},
    {msg::ComparedDirectories, "Compared: %lu differ in window 1, %lu in window 2."},
    {msg::DirectoriesNotCompared, "Directories not compared - %s (error %lu)."},
    {msg::ComparingDirectories, "Comparing directories..."},
    {msg::SyncNeedsTwoDirectories, "Synchronize needs two different directories in the file windows."},
    {msg::SyncPlanning, "Planning: %llu entries"},
    {msg::SyncPlanNotBuilt, "No plan - %s (error %lu)."},
    {msg::SyncPlanCounts, "%llu to copy (%llu bytes), %llu to delete, %llu in conflict"},
    {msg::SyncDone, "Synchronized: %lu of %lu done."},
    {msg::ArchiveRewriteStopped, "Stopped: %s stays as it was."},
    {msg::ArchiveRewriteFailed, "%s stays as it was: %s"},
    {msg::ArchiveCreateStopped, "Archiving aborted: %s not written."},
    {msg::ArchiveCreateFailed, "%s not written: %s"},
    {msg::ArchiveMemberGone, "%s is no longer a file in %s."},
    {msg::ArchiveReadOnly, "%s archives are read-only: Add, Delete and Edit cannot change them."},
    {msg::ArchiveUnreadable, "The archive cannot be read: %s"},
    {msg::WatchLimitReached, "Drive %s: the system can follow no more directories; changes made there show after Rescan."},
    // A program or the zip directory typed on the notebook's Path page that is not there: kept
    // as typed, since it may yet be installed or mounted.
    {msg::ProgramNotFound, "Program %s not found. It is kept as the setting."},
    {msg::DirectoryNotFound, "Directory %s not found. It is kept as the setting."},
};

// Every text must fit the 128-byte buffers the levels load it into.
constexpr bool AllTextsFit() {
  for (const MessageEntry& e : kMessages)
    if (e.text.size() > 127) return false;
  return true;
}
static_assert(AllTextsFit(), "a message text does not fit a 128-byte buffer");

constexpr bool IdsUnique() {
  for (std::size_t i = 0; i < std::size(kMessages); ++i)
    for (std::size_t j = i + 1; j < std::size(kMessages); ++j)
      if (kMessages[i].id == kMessages[j].id) return false;
  return true;
}
static_assert(IdsUnique(), "a message id appears twice");

}  // namespace

std::span<const MessageEntry> MessageTable() { return kMessages; }

std::span<const msg::Named> msg::AllNamed() {
#define CORVALIN_NAMED_MESSAGE(name, id) {#name, id},
  static constexpr Named kNamed[] = {CORVALIN_MESSAGE_IDS(CORVALIN_NAMED_MESSAGE)};
#undef CORVALIN_NAMED_MESSAGE
  return kNamed;
}

bool LookupMessage(USHORT id, std::string_view* text) {
  const auto it = std::find_if(std::begin(kMessages), std::end(kMessages),
                               [id](const MessageEntry& e) { return e.id == id; });
  if (it == std::end(kMessages)) {
    if (text) *text = {};
    return false;
  }
  if (text) *text = it->text;
  return true;
}

ULONG WinLoadMessage(HAB, void*, ULONG id, LONG length, char* buffer) {
  std::string_view text;
  if (id > 0xFFFF || !LookupMessage(static_cast<USHORT>(id), &text)) return 0;
  if (!buffer || length <= 0) return 0;
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(length - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<ULONG>(n);
}
