/*
 * Moves files between a file window and the clipboard, in both directions. Copying gathers the
 * selected records as drive-form paths and hands MIME data built elsewhere to the clipboard.
 * Pasting turns the clipboard's data into the same offer a drop yields, refuses it with a message
 * or passes it to AcceptDrop, so a paste runs as a drop's operation does.
 */
#include "dragdrop/clipboard.h"

#include <QMimeData>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_window_data.h"
#include "dragdrop/drag_data.h"
#include "dragdrop/drag_drop.h"
#include "filewin/file_list_model.h"
#include "filewin/file_record.h"
#include "messages/messages.h"
#include "platform/clipboard.h"
#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/pm.h"
#include "resources/message_ids.h"

namespace {

std::vector<std::string> SelectedPaths(const FileWindowData* window) {
  std::vector<std::string> paths;
  if (!window || !window->model) return paths;
  for (FileRecord* r = window->model->FirstWithEmphasis(CRA_SELECTED); r; r = window->model->FirstWithEmphasis(CRA_SELECTED, r)) {
    std::string path;
    // The name is taken by its stored length. A name that cannot be joined to the directory is
    // left out without a word.
    if (platform::JoinPath(window->directory, std::string(r->name, r->nameLength), path) == NO_ERROR)
      paths.push_back(std::move(path));
  }
  return paths;
}

void ReportRefusal(const DragOffer& offer) {
  USHORT id = msg::ClipboardNoFiles;
  switch (offer.refusal) {
    case OfferRefusal::Remote: id = msg::ClipboardRemote; break;
    case OfferRefusal::OutsideDrives: id = msg::ClipboardOutsideDrives; break;
    case OfferRefusal::NotAFile: id = msg::ClipboardNotAFile; break;
    case OfferRefusal::Unreadable: id = msg::ClipboardNotFound; break;
    default: break;
  }
  char format[160], text[CCHMAXPATH + 160];
  if (WinLoadMessage(0, nullptr, id, sizeof format, format) == 0) return;
  // Only a text with a place for the path is formatted here; the others are reported by id.
  if (std::strstr(format, "%s")) {
    std::snprintf(text, sizeof text, format, offer.refusedPath.c_str());
    ReportErrorText(text, ERROR_NO_BEEP, ERROR_HOLD);
  } else {
    ReportError(id, ERROR_NO_BEEP, ERROR_HOLD);
  }
}

}  // namespace

bool CopyFilesToClipboard(FileWindowData* window, bool cut) {
  const std::vector<std::string> paths = SelectedPaths(window);
  if (paths.empty()) return false;
  platform::SetClipboardData(MakeClipboardFiles(paths, cut));
  ReportInfo(cut ? msg::ClipboardCut : msg::ClipboardCopied);
  return true;
}

bool CopyPathsToClipboard(FileWindowData* window) {
  const std::vector<std::string> paths = SelectedPaths(window);
  if (paths.empty()) return false;
  platform::SetClipboardData(MakeClipboardPaths(paths));
  ReportInfo(msg::ClipboardPaths);
  return true;
}

bool PasteFromClipboard(FileWindowData* window) {
  if (!window || window->directory[0] == '\0') return false;
  const QMimeData* data = platform::ClipboardData();
  if (!data) {
    ReportError(msg::ClipboardNoFiles, ERROR_NO_BEEP, ERROR_HOLD);
    return false;
  }
  const DragOffer offer = ReadClipboardOffer(*data);
  if (offer.refusal != OfferRefusal::None) {
    ReportRefusal(offer);
    return false;
  }
  const bool cut = ClipboardFilesCut(*data);
  // The clipboard is cleared only after the operation has started, so a cut that was turned down,
  // say because the window is busy, can be pasted again.
  if (!AcceptDrop(offer, window, window->directory, cut ? OP_MOVE : OP_COPY)) return false;
  // Cut files move once: a second paste would find them gone.
  if (cut) platform::ClearClipboardHolding(data);
  return true;
}
