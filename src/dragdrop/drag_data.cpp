/*
 * Translates between lists of files and the MIME data of drags and the clipboard, and decides
 * whether and how a drop may happen. Outgoing paths go from drive form to native form to
 * percent-encoded URIs; incoming ones take the way back into a DragOffer. The readers stop at the
 * first entry they cannot accept and record it as the refusal. Once the list has been read without
 * a refusal, its entries are looked up on disk. DecideDrop then needs only the offer, the place
 * and the request, so no window is involved.
 */
#include "dragdrop/drag_data.h"

#include <QList>
#include <QMimeData>
#include <cctype>
#include <cstring>

#include "core/file_job.h"
#include "core/file_window_data.h"
#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/trash.h"
#include "resources/message_ids.h"

namespace {

// Only text is folded to lower case, so prefix must be given in lower case already.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool Diskette(char letter) { return Upper(letter) == 'A' || Upper(letter) == 'B'; }

// The own type: fields separated by NUL bytes, the names last.
QByteArray PackSource(const DragSource& source) {
  // Window 2 of process 4711 dragging a.txt out of C:\DIR gives the fields 1, 4711, 2, an empty
  // one, C:\DIR and a.txt, each followed by a NUL. ReadOwn relies on this order. A file name
  // cannot contain a NUL, so no name can be split.
  QByteArray data;
  auto field = [&data](std::string_view text) {
    data.append(text.data(), static_cast<qsizetype>(text.size()));
    data.append('\0');
  };
  field("1");
  field(std::to_string(source.process));
  field(std::to_string(source.window));
  field(source.removable ? "r" : "");
  field(source.directory);
  for (const std::string& name : source.names) field(name);
  return data;
}

// Only a field closed by its NUL counts; bytes after the last NUL are dropped. Two NULs in a row
// give an empty field, which is how a source that is not removable reads back.
std::vector<std::string> Fields(const QByteArray& data) {
  std::vector<std::string> fields;
  std::string field;
  for (char c : data) {
    if (c == '\0') {
      fields.push_back(std::move(field));
      field.clear();
    } else {
      field += c;
    }
  }
  return fields;
}

// A file of an offer: an entry that is itself a file or a link; the first other decides.
bool Classify(DragOffer& offer, const DragFile& file) {
  platform::EntryKind kind;
  if (platform::QueryEntryKind(file.path.c_str(), kind) != NO_ERROR) {
    offer.refusal = OfferRefusal::Unreadable;
    offer.refusedPath = file.path;
    return false;
  }
  if (kind == platform::EntryKind::Directory || kind == platform::EntryKind::Other) {
    offer.refusal = OfferRefusal::NotAFile;
    offer.refusedPath = file.path;
    return false;
  }
  return true;
}

// False means the data is not this process's, and the caller then tries the URI list. True means
// it is, even when the offer ends up refused, so a bad name in it does not lead to a second
// reading as URIs.
bool ReadOwn(const QByteArray& data, std::int64_t process, DragOffer& offer) {
  const std::vector<std::string> fields = Fields(data);
  if (fields.size() < 5 || fields[0] != "1" || fields[1] != std::to_string(process)) return false;
  offer.own = true;
  offer.window = std::atoi(fields[2].c_str());
  offer.removable = fields[3] == "r";
  offer.copyOnly = offer.removable;
  offer.directory = fields[4];
  // An offer starts out as NoFiles, so the refusal has to be lifted before the names are read; it
  // is put back below when there are none.
  offer.refusal = OfferRefusal::None;
  for (std::size_t i = 5; i < fields.size(); ++i) {
    DragFile file;
    file.directory = offer.directory;
    file.name = fields[i];
    // One name that cannot be joined refuses the whole offer. No full path exists at this point,
    // so refusedPath gets the bare name.
    if (platform::JoinPath(offer.directory, file.name, file.path) != NO_ERROR) {
      offer.refusal = OfferRefusal::Unreadable;
      offer.refusedPath = file.name;
      return true;
    }
    offer.files.push_back(std::move(file));
  }
  if (offer.files.empty()) offer.refusal = OfferRefusal::NoFiles;
  return true;
}

void ReadUriList(const QByteArray& data, DragOffer& offer) {
  offer.refusal = OfferRefusal::None;
  std::string_view rest(data.constData(), static_cast<std::size_t>(data.size()));
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // The last line may lack its line end: find then answers npos, line takes all that is left,
    // and rest becomes empty, which ends the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    // In text/uri-list a line beginning with # is a comment.
    if (line.empty() || line.front() == '#') continue;
    std::string native;
    if (!NativePathOfUri(line, native)) {
      offer.refusal = OfferRefusal::Remote;
      offer.refusedPath = std::string(line);
      return;
    }
    DragFile file;
    if (!platform::ToDrivePath(native, file.path)) {
      // The path has no drive form to show, so the message gets the native one.
      offer.refusal = OfferRefusal::OutsideDrives;
      offer.refusedPath = native;
      return;
    }
    file.directory = DirectoryPart(file.path);
    file.name = NamePart(file.path);
    // Without a name there is nothing to join to the target directory later.
    if (file.name.empty()) {
      offer.refusal = OfferRefusal::NotAFile;
      offer.refusedPath = file.path;
      return;
    }
    offer.files.push_back(std::move(file));
  }
  if (offer.files.empty()) offer.refusal = OfferRefusal::NoFiles;
}

}  // namespace

std::string FileUriOf(std::string_view nativePath) { return "file://" + platform::EncodeTrashPath(nativePath); }

bool NativePathOfUri(std::string_view uri, std::string& nativePath) {
  if (!StartsWithNoCase(uri, "file:")) return false;
  std::string_view rest = uri.substr(5);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return false;
    const std::string_view host = rest.substr(0, slash);
    // The length is compared as well because a prefix test alone would also take localhost2 for
    // this machine.
    if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, "localhost"))) return false;
    rest.remove_prefix(slash);
  }
  if (!rest.starts_with('/')) return false;
  // A query or a fragment has no place in a file's URI.
  if (rest.find_first_of("?#") != std::string_view::npos) return false;
  if (!platform::DecodeTrashPath(rest, nativePath)) return false;
  // An encoded NUL would end the path early wherever it is passed on as a C string.
  return nativePath.find('\0') == std::string::npos;
}

// A name that cannot be mapped to a native path is missing from the URI list but still stands in
// the program's own type, which carries all names. The caller takes over the returned object.
QMimeData* MakeDragMimeData(const DragSource& source) {
  auto* data = new QMimeData;
  QByteArray uris;
  for (const std::string& name : source.names) {
    std::string path, native;
    if (platform::JoinPath(source.directory, name, path) != NO_ERROR) continue;
    if (platform::ToNativePathUnprobed(path, native) != NO_ERROR) continue;
    const std::string uri = FileUriOf(native);
    uris.append(uri.data(), static_cast<qsizetype>(uri.size()));
    uris.append("\r\n");
  }
  data->setData(kUriListType, uris);
  data->setData(kDragFilesType, PackSource(source));
  return data;
}

DragOffer ReadDragOffer(const QMimeData& data, std::int64_t process) {
  DragOffer offer;
  // The own type comes first because it keeps the window number, the removable mark and the
  // drive-form directory, which URIs cannot carry.
  if (data.hasFormat(kDragFilesType) && ReadOwn(data.data(kDragFilesType), process, offer)) {
    // The window's own names: what is in the list is a file or a link.
  } else if (data.hasFormat(kUriListType)) {
    ReadUriList(data.data(kUriListType), offer);
  }
  if (offer.refusal != OfferRefusal::None) return offer;
  // Classify changes only the refusal and its path, never the list being walked.
  for (const DragFile& file : offer.files)
    if (!Classify(offer, file)) break;
  return offer;
}

// The checks run from the offer to the place, then to the operation, and last to the directories,
// which cost disk queries. Leaving early without setting an answer means NoDrop, the value a
// decision starts with.
DropDecision DecideDrop(const DragOffer& offer, const DropPlace& place, DragRequest request, bool dragDefault) {
  DropDecision decision;
  switch (offer.refusal) {
    case OfferRefusal::None: break;
    case OfferRefusal::NotAFile:
      decision.answer = DropAnswer::NeverDrop;
      decision.message = msg::DropNotAFile;
      return decision;
    case OfferRefusal::OutsideDrives:
      decision.answer = DropAnswer::NeverDrop;
      decision.message = msg::DropOutsideDrives;
      return decision;
    case OfferRefusal::Unreadable:
      decision.answer = DropAnswer::NoDropOp;
      decision.message = msg::DragPathError;
      return decision;
    default:
      decision.answer = DropAnswer::NeverDrop;
      return decision;
  }
  if (place.directory.size() < 3) return decision;
  if (place.fileSystem == "CDFS") return decision;

  switch (request) {
    case DragRequest::Copy: decision.operation = OP_COPY; break;
    case DragRequest::Move: decision.operation = OP_MOVE; break;
    case DragRequest::Default: {
      // The first file stands for all when the drives are compared. A refusal of None implies at
      // least one file, as the readers answer NoFiles for an empty list.
      const char from = Upper(offer.files.front().directory[0]);
      const char to = Upper(place.directory[0]);
      const bool byDefault = dragDefault != 0;
      // With dragDefault set, C: to C: and C: to D: move, while A: to C: copies; A: to A: still
      // moves, because equal drives are tested before diskettes. Without dragDefault all of these
      // copy.
      if (offer.copyOnly)
        decision.operation = OP_COPY;
      else if (from == to)
        decision.operation = byDefault ? OP_MOVE : OP_COPY;
      else if (Diskette(from) || Diskette(to) || offer.removable)
        decision.operation = OP_COPY;
      else
        decision.operation = byDefault ? OP_MOVE : OP_COPY;
      break;
    }
    default:
      decision.answer = DropAnswer::NoDropOp;
      decision.message = msg::DragNotSupported;
      return decision;
  }
  // Only an explicit request to move gets here with copyOnly set, since the default already chose
  // to copy. It is refused rather than quietly turned into a copy.
  if (decision.operation == OP_MOVE && offer.copyOnly) {
    decision.answer = DropAnswer::NoDropOp;
    decision.operation = 0;
    return decision;
  }

  // Where a file already is, it cannot be dropped: compared by device and inode.
  platform::FileIdentity target;
  if (platform::QueryFileIdentity(place.directory.c_str(), target) != NO_ERROR) {
    decision.answer = DropAnswer::NoDrop;
    decision.operation = 0;
    return decision;
  }
  // Each directory is asked for its identity once: 200 files out of one directory cost one query.
  std::vector<std::string> seen;
  for (const DragFile& file : offer.files) {
    bool known = false;
    for (const std::string& directory : seen) known = known || directory == file.directory;
    if (known) continue;
    seen.push_back(file.directory);
    platform::FileIdentity source;
    // A source directory that cannot be queried does not stop the drop here; only a proven match
    // does.
    if (platform::QueryFileIdentity(file.directory.c_str(), source) == NO_ERROR && source == target) {
      decision.answer = DropAnswer::NoDrop;
      decision.operation = 0;
      decision.message = place.sourceList ? 0 : msg::SameDirectory;
      return decision;
    }
  }
  decision.answer = DropAnswer::Drop;
  return decision;
}

namespace {

// The separator goes between entries and not after the last, so each caller decides how its format
// ends. Paths that cannot be mapped are left out of natives as well, which keeps both lists in
// step.
QByteArray UriLines(const std::vector<std::string>& paths, const char* separator, std::vector<std::string>* natives) {
  QByteArray uris;
  for (const std::string& path : paths) {
    std::string native;
    if (platform::ToNativePathUnprobed(path, native) != NO_ERROR) continue;
    const std::string uri = FileUriOf(native);
    if (!uris.isEmpty()) uris.append(separator);
    uris.append(uri.data(), static_cast<qsizetype>(uri.size()));
    if (natives) natives->push_back(std::move(native));
  }
  return uris;
}

// Bytes that are not valid UTF-8 become replacement characters here. The URIs keep such names
// exactly; the text does not.
QString PathText(const std::vector<std::string>& natives) {
  QByteArray text;
  for (const std::string& native : natives) {
    if (!text.isEmpty()) text.append('\n');
    text.append(native.data(), static_cast<qsizetype>(native.size()));
  }
  return QString::fromUtf8(text);
}

}  // namespace

QMimeData* MakeClipboardFiles(const std::vector<std::string>& paths, bool cut) {
  auto* data = new QMimeData;
  std::vector<std::string> natives;
  QByteArray uris = UriLines(paths, "\r\n", &natives);
  // Lines of text/uri-list end in CR LF, the last one too. An empty list stays empty.
  if (!uris.isEmpty()) uris.append("\r\n");
  data->setData(kUriListType, uris);
  // GNOME's list has no line end after the last URI.
  data->setData(kGnomeCopiedFilesType, (cut ? "cut\n" : "copy\n") + UriLines(paths, "\n", nullptr));
  data->setData(kKdeCutSelectionType, cut ? "1" : "0");
  data->setText(PathText(natives));
  return data;
}

QMimeData* MakeClipboardPaths(const std::vector<std::string>& paths) {
  auto* data = new QMimeData;
  std::vector<std::string> natives;
  for (const std::string& path : paths) {
    std::string native;
    if (platform::ToNativePathUnprobed(path, native) == NO_ERROR) natives.push_back(std::move(native));
  }
  data->setText(PathText(natives));
  return data;
}

// GNOME's first line decides when it says cut or copy; KDE's mark counts only if that list is
// absent or begins with something else. With neither, the files count as copied.
bool ClipboardFilesCut(const QMimeData& data) {
  if (data.hasFormat(kGnomeCopiedFilesType)) {
    const QByteArray list = data.data(kGnomeCopiedFilesType);
    const QByteArray first = list.left(list.indexOf('\n')).trimmed();
    if (first == "cut") return true;
    if (first == "copy") return false;
  }
  return data.hasFormat(kKdeCutSelectionType) && data.data(kKdeCutSelectionType).trimmed() == "1";
}

DragOffer ReadClipboardOffer(const QMimeData& data) {
  DragOffer offer;
  // A URI list of nothing but white space is treated as absent, so that GNOME's list still gets
  // its turn.
  if (data.hasFormat(kUriListType) && !data.data(kUriListType).trimmed().isEmpty()) {
    ReadUriList(data.data(kUriListType), offer);
  } else if (data.hasFormat(kGnomeCopiedFilesType)) {
    const QByteArray list = data.data(kGnomeCopiedFilesType);
    const qsizetype end = list.indexOf('\n');
    // The first line holds the verb, not a file. Data without a line end has no URIs, and the
    // offer stays NoFiles.
    if (end >= 0) ReadUriList(list.mid(end + 1), offer);
  }
  if (offer.refusal != OfferRefusal::None) return offer;
  for (const DragFile& file : offer.files)
    if (!Classify(offer, file)) break;
  return offer;
}
