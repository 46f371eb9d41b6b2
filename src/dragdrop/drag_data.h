#pragma once
// What a drag carries and what a drop target answers, without a window: the file list of a
// drag from a file window (text/uri-list for other programs beside the program's own type), the
// reading of what another program offers, and the drag-over decision.
#include <QByteArray>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os2types.h"

class QMimeData;

// The program's own type: the process, the window and the names, so that a drop never reads a
// record of a window that was read again during the drag.
inline constexpr char kDragFilesType[] = "application/x-corvalin-files";
inline constexpr char kUriListType[] = "text/uri-list";

// "file://" and the native path with every byte but the unreserved ones and "/" as %XX, so
// that any name, UTF-8 or not, comes back byte for byte.
std::string FileUriOf(std::string_view nativePath);
// The native path of a local file URI ("file:///p", "file://localhost/p"); false for any other
// scheme, a remote host or a malformed escape.
bool NativePathOfUri(std::string_view uri, std::string& nativePath);

// A drag out of file window 1 or 2: the window's directory (drive form) and the files' names.
struct DragSource {
  std::int64_t process = 0;
  int window = 0;
  std::string directory;
  std::vector<std::string> names;
  bool removable = false;  // removable media other than A: and B:: the files are copied only
};
QMimeData* MakeDragMimeData(const DragSource& source);

struct DragFile {
  std::string path;       // drive form
  std::string directory;  // drive form, the path's directory
  std::string name;       // the bytes of the name
};

// Why an offer is refused for the file drop.
enum class OfferRefusal {
  None,
  NoFiles,        // neither type, or an empty list
  Remote,         // a URI that is not a local file
  OutsideDrives,  // a local path that no drive reaches
  NotAFile,       // a directory, FIFO or device (refusedPath names it)
  Unreadable,     // a path that does not exist or cannot be built
};

struct DragOffer {
  bool own = false;  // from a file window of this process
  int window = 0;    // own: the window it came from
  std::string directory;  // own: the window's directory at the start of the drag
  bool copyOnly = false;
  bool removable = false;
  std::vector<DragFile> files;
  OfferRefusal refusal = OfferRefusal::NoFiles;
  std::string refusedPath;
};

// Reads an offer; the program's own type counts only when it comes from process.
DragOffer ReadDragOffer(const QMimeData& data, std::int64_t process);

// The clipboard's forms of files as the desktop's file managers read them: text/uri-list,
// GNOME's "copy" or "cut" line before the URIs, KDE's cut mark, and the native paths as text.
inline constexpr char kGnomeCopiedFilesType[] = "x-special/gnome-copied-files";
inline constexpr char kKdeCutSelectionType[] = "application/x-kde-cutselection";
// paths: drive form; a path the drives cannot map is left out.
QMimeData* MakeClipboardFiles(const std::vector<std::string>& paths, bool cut);
// The native paths alone, one a line, as text.
QMimeData* MakeClipboardPaths(const std::vector<std::string>& paths);
// Whether the files on the clipboard were cut (GNOME's first line or KDE's mark).
bool ClipboardFilesCut(const QMimeData& data);
// The files on the clipboard (text/uri-list, else GNOME's list), checked as a drop's are.
DragOffer ReadClipboardOffer(const QMimeData& data);

// The drop answers (DOR_*) and operations of the drop protocol.
enum class DropAnswer { Drop, NoDrop, NoDropOp, NeverDrop };
enum class DragRequest { Default, Copy, Move, Unknown };

struct DropPlace {
  std::string directory;   // drive form; empty: no record under the pointer
  std::string fileSystem;  // of the target's drive ("CDFS": nothing is dropped)
  bool sourceList = false; // the list the drag started from: refused without a word
};

struct DropDecision {
  DropAnswer answer = DropAnswer::NoDrop;
  USHORT operation = 0;  // OP_COPY or OP_MOVE when answer is Drop
  USHORT message = 0;    // what the message line says about a refusal (0: nothing)
};

// The drag-over answer: the operation by the keys, else by the drives and DragDefault; no drop
// into a directory that one of the files is in (device and inode compared, so an alias by a
// link or a second drive letter is caught), onto a CD-ROM, or of what is not a file.
DropDecision DecideDrop(const DragOffer& offer, const DropPlace& place, DragRequest request, bool dragDefault);
