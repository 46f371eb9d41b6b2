#pragma once
// The Zip dialog 2500 and the Unzip dialog 2520 on a file window's selection, and the Zip
// Options 6650 and Unzip Options 6750 dialogs their "~Options" buttons open. GUI thread.
#include <functional>
#include <string>

#include "core/archive_job.h"
#include "platform/os2types.h"
#include "platform/pm.h"

struct FileWindowData;
struct Settings;

constexpr USHORT DLG_ZIP = 2500;
constexpr USHORT DLG_UNZIP = 2520;
constexpr USHORT DLG_ZIP_OPTIONS = 6650;
constexpr USHORT DLG_UNZIP_OPTIONS = 6750;
constexpr USHORT DID_ZIP_ARCHIVE = 2506;
constexpr USHORT DID_ZIP_SWITCHES = 2507;
constexpr USHORT DID_ZIP_FORMAT = 2511;  // the new archive's format: zip, tar.gz, tar.xz, tar.zst, 7z
constexpr USHORT DID_ZIP_START = 2514;
constexpr USHORT DID_ZIP_OPTIONS = 2519;
constexpr USHORT DID_ZIP_REASON = 2515, DID_ZIP_CANCEL = 2516, DID_ZIP_HELP = 2518;
constexpr USHORT DID_UNZIP_TARGET = 2526;
constexpr USHORT DID_UNZIP_SWITCHES = 2527;
constexpr USHORT DID_UNZIP_START = 2534;
constexpr USHORT DID_UNZIP_OPTIONS = 2539;
constexpr USHORT DID_UNZIP_REASON = 2535, DID_UNZIP_CANCEL = 2536, DID_UNZIP_HELP = 2538;

// The commands: a selection in the window and no such dialog open (Unzip: the cursored file must be
// a .ZIP, else msg::NotZipFile). The archiver must be found, else msg::ZipNotFound and no dialog.
void ZipCommand(FileWindowData* window);
// The Zip dialog's archive name for a format: zip's rule (ArchiveMadeOf) for zip, else the
// format's extension added to a last name without one.
std::string ArchiveNameFor(const std::string& full, ArchiveWriteFormat format);
void UnzipCommand(FileWindowData* window);
HWND OpenZipDialog(FileWindowData* window);
// The Unzip dialog 2520 on members of the zip viewer's archive: the first member, the "other
// selected" text and the proposed target shown; "~Unzip" ends it and hands over the target and
// the switches, Cancel, Esc and Close call cancelled. nullptr when refused (an Unzip dialog
// open, no unzip: msg::ZipNotFound).
using MemberUnzipStart = std::function<void(const std::string& target, const std::string& switches)>;
HWND OpenMemberUnzipDialog(QWidget* owner, const std::string& firstMember, const std::string& others,
                           const std::string& target, MemberUnzipStart start, std::function<void()> cancelled);
HWND OpenUnzipDialog(FileWindowData* window);
// The zip viewer's Add (Create) dialog 2500 on the archive: it shows the selection of the file
// window the user selects in while it is open (the active window's at first) and takes no directory
// from the tree unless it creates the archive. "~Zip" needs that window free and with a selection
// (else msg::OperationRunning, msg::NoFilesSelected, and the dialog stays); it ends the dialog and
// hands over the window, the archive to write (".zip" added to a name without extension) and the
// switches. Cancel, Esc and Close call cancelled. nullptr when refused (a Zip or Add dialog open,
// no zip: msg::ZipNotFound).
using AddStart = std::function<void(FileWindowData* source, const std::string& archive, const std::string& switches)>;
HWND OpenAddDialog(QWidget* owner, const std::string& archive, bool create, AddStart start,
                   std::function<void()> cancelled);

// Modeless, owned by the main client; every change goes into the switch field of the open
// Zip (or Unzip) dialog. The setting itself is not changed.
HWND OpenZipOptionsDialog();
HWND OpenUnzipOptionsDialog();

// At start-up: stored switch strings lose the switches this system refuses.
void CleanSwitchSettings(Settings& settings);
