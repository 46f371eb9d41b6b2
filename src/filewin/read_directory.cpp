#include "filewin/read_directory.h"

#include <QAbstractItemView>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/app_records.h"
#include "filewin/drive_space.h"
#include "filewin/file_list_model.h"
#include "filewin/panel_fields.h"
#include "messages/messages.h"
#include "platform/directory_listing.h"
#include "platform/app_heap.h"
#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/find_match.h"
#include "resources/message_ids.h"

namespace {

constexpr std::size_t kEntryHeader = offsetof(FILEFINDBUF3, achName);

// Entries may sit at any offset the search chose; their headers are copied out, not cast.
FILEFINDBUF3 EntryHeader(const char* at) {
  FILEFINDBUF3 entry;
  std::memcpy(&entry, at, kEntryHeader);
  return entry;
}

// One fetch's entries as records. Answers false when the memory for them is not there.
bool MakeBatch(const char* buffer, ULONG found, bool attributesPending, FileRecordBatch& batch, std::uint64_t& bytes) {
  std::size_t nameBytes = 0;
  const char* at = buffer;
  for (ULONG i = 0; i < found; ++i) {
    FILEFINDBUF3 entry = EntryHeader(at);
    nameBytes += entry.cchName + 1u;
    at += entry.oNextEntryOffset;
  }
  batch.records.reset(new (std::nothrow) FileRecord[found]);
  batch.names.reset(new (std::nothrow) char[nameBytes ? nameBytes : 1]);
  if (!batch.records || !batch.names) return false;

  char* name = batch.names.get();
  at = buffer;
  for (ULONG i = 0; i < found; ++i) {
    FILEFINDBUF3 entry = EntryHeader(at);
    FileRecord& record = batch.records[i];
    record.emphasis = 0;
    record.next = i + 1 < found ? &batch.records[i + 1] : nullptr;
    std::memcpy(name, at + kEntryHeader, entry.cchName);
    name[entry.cchName] = '\0';
    record.name = name;
    record.nameLength = entry.cchName;
    name += entry.cchName + 1u;
    record.row = 0;
    record.icon = 0;
    SetRecordFromEntry(entry, attributesPending, record);
    bytes += entry.cbFile;
    at += entry.oNextEntryOffset;
  }
  batch.count = found;
  return true;
}

// A worker does not wait for each batch: it queues the batch for the GUI thread and reads on.
// The send that follows the last batch runs after all of them, so the read still ends with
// every record in place. On the GUI thread itself the batch goes in at once.
void InsertBatch(FileListModel* model, FileRecordBatch&& batch) {
  if (IsGuiThread()) {
    model->AppendBatch(std::move(batch));
    return;
  }
  auto queued = std::make_shared<FileRecordBatch>(std::move(batch));
  WinPostToGui([model, queued] { model->AppendBatch(std::move(*queued)); });
}

// Hidden and system files both listed and no attribute required: the extended attribute that
// holds those bits decides nothing, and is read only for the records shown.
bool AttributesDeferred(ULONG attributes) {
  return (attributes & (FILE_HIDDEN | FILE_SYSTEM)) == (FILE_HIDDEN | FILE_SYSTEM) &&
         (attributes & (MUST_HAVE_HIDDEN | MUST_HAVE_SYSTEM | (FILE_ARCHIVED << 8))) == 0;
}

// The old content's selection no longer holds (the model has dropped it); the line may still
// count it.
void ForgetSelection(ULONG oldCount) {
  if (oldCount >= 2) {
    char text[64];
    SelectedCountText(oldCount, text, sizeof text);
    ClearMessageLineIfShowing(text);
  }
}

}  // namespace

std::string BuildSearchSpec(const char* directory, const char* pattern) {
  std::string spec = directory;
  if (spec.size() > 3) spec += '\\';
  spec += pattern;
  return spec;
}

std::string TotalsLine(ULONG count, std::uint64_t bytes) {
  char grouped[32];
  char line[80];
  std::snprintf(line, sizeof line, "%4d  Files   -  %10s  Bytes", static_cast<int>(count),
                FormatThousands(bytes, grouped));
  return line;
}

void ClearFileWindow(FileWindowData* window) {
  HoldWindowUpdates(window);
  window->currentRecord = nullptr;
  if (FileListModel* model = window->model) WinSendToGui([model] { model->RemoveAll(); });
}

void SortFileWindow(FileWindowData* window, USHORT sortKey) {
  FileListModel* model = window->model;
  if (!model) return;
  FileComparator compare = ComparatorForKey(sortKey);
  WinSendToGui([model, compare] {
    if (compare)
      model->Sort(compare);
    else
      model->InvalidateAll();
  });
}

namespace {
void FinishRead(FileWindowData* window, ULONG count, std::uint64_t bytes);
}  // namespace

void ReadDirectory(FileWindowData* window) {
  platform::AppHeap* heap = platform::ProgramHeap();
  void* buffer = heap ? heap->Alloc(FIND_BUFFER_SIZE) : nullptr;
  if (!buffer) {
    ShowMessageBox(msg::MemoryError, BOX_WARNING, BOX_ALARM);
    return;
  }
  FileListModel* model = window->model;
  const std::string spec = BuildSearchSpec(window->directory, g_globals->filterPattern);
  DosSetCurrentDir(window->directory);

  // Watched from before the listing on: nothing made while it lists is missed.
  FollowWindowDirectory(window);
  const ULONG oldSelection = SelectedCount(window);
  ClearFileWindow(window);
  const bool lowerCase = g_settings->mixedCase == 0;
  const ULONG view = window->viewFlags & 0xF;
  const bool icons = view == CV_NAME || view == CV_ICON;
  WinSendToGui([&] {
    model->SetLowerCaseDisplay(lowerCase);
    model->SetIconsWanted(icons);
    model->SetDirectory(window->directory);
    if (window->dialog) WinSetWindowText(window->dialog, window->directory);
    if (window->container) WinEnableWindowUpdate(window->container, 0);
  });
  ForgetSelection(oldSelection);

  ULONG count = 0;
  std::uint64_t bytes = 0;
  // Links to directories are listed: the tree leaves them out, and Enter here goes there.
  // The filter dialog changes the mask on the GUI thread while a read may run.
  const ULONG attributes = std::atomic_ref<ULONG>(g_globals->searchAttributes).load();
  const bool deferred = AttributesDeferred(attributes);
  const ULONG mask = (attributes & ~ULONG(FILE_DIRECTORY)) | FIND_DIRECTORY_LINKS |
                     (deferred ? FIND_STAT_ATTRIBUTES_ONLY : 0);
  // Why nothing could be listed; a failure after the first batch leaves what was listed.
  bool listed = false;
  const APIRET rc = platform::ListBatches(spec, mask, buffer, FIND_BUFFER_SIZE, FIND_COUNT,
                                          [&](const FILEFINDBUF3* entries, ULONG found) {
                                            listed = true;
                                            FileRecordBatch batch;
                                            if (!MakeBatch(reinterpret_cast<const char*>(entries), found, deferred,
                                                           batch, bytes))
                                              return false;
                                            count += batch.count;
                                            InsertBatch(model, std::move(batch));
                                            return true;
                                          });
  window->readError = listed ? NO_ERROR : rc;
  heap->Free(buffer);
  FinishRead(window, count, bytes);
}

namespace {

// What a read ends with: sorted, the totals, the first record cursored and selected.
void FinishRead(FileWindowData* window, ULONG count, std::uint64_t bytes) {
  FileListModel* model = window->model;
  if (count == 0) window->currentRecord = nullptr;
  // A directory that is there but cannot be listed must not pass for an empty one. Start-up says
  // it for the start directories itself.
  const APIRET why = window->readError;
  const bool unreadable = why != NO_ERROR && why != ERROR_FILE_NOT_FOUND && why != ERROR_PATH_NOT_FOUND;
  if (unreadable && g_flags && g_flags->initDone) ReportWarning(msg::DirectoryUnreadable);
  SortFileWindow(window, window->sortKey);

  window->fileCount = count;
  window->totalBytes = bytes;
  const std::string totals = TotalsLine(count, bytes);
  // The window's lines, the panel and the focus in one trip to the GUI thread: the reader waits
  // for each trip, and at start-up both windows' reads wait in turn.
  WinSendToGui([&] {
    if (window->dialog) {
      WinSetDlgItemText(window->dialog, window->statusLineId, totals.c_str());
      WinSetWindowText(window->dialog, window->directory);
    }
    if (count != 0) {
      if (FileRecord* old = model->FirstWithEmphasis(CRA_SELECTED | CRA_CURSORED))
        model->SetEmphasis(old, CRA_SELECTED, false);
      FileRecord* first = model->First();
      model->SetEmphasis(first, CRA_SELECTED | CRA_CURSORED, true);
      window->currentRecord = first;
    }
    if (window->container) WinEnableWindowUpdate(window->container, 1);
    EndWindowRead(window);
    // The panel shows the active window; a window read in the background leaves it alone.
    const bool showsPanel = !g_windows || !g_windows->activeFileWindow || g_windows->activeFileWindow == window->dialog;
    if (showsPanel) ShowWindowFields(window);
    if (g_windows && g_flags && window->dialog && window->dialog == g_windows->activeFileWindow &&
        !g_flags->initDone && window->container)
      WinSetFocus(HWND_DESKTOP, window->container);
  });
  const ULONG drive = DriveNumberOfPath(window->directory);
  ShowDriveSpace(drive ? drive : window->driveNumber);
}

}  // namespace

bool AddCopiedRecords(FileWindowData* window, const std::vector<const FileRecord*>& copied) {
  FileListModel* model = window->model;
  const ULONG attributes = std::atomic_ref<ULONG>(g_globals->searchAttributes).load();
  if (!model || !AttributesDeferred(attributes)) return false;
  const std::string pattern = g_globals->filterPattern;
  const bool matchAll = pattern == "*" || pattern == "*.*";
  ULONG count = 0;
  std::uint64_t bytes = 0;
  ULONG oldSelection = 0;
  WinSendToGui([&] {
    if (window->container) WinEnableWindowUpdate(window->container, 0);
    std::unordered_map<std::string_view, FileRecord*> shown;
    shown.reserve(model->Count());
    for (ULONG row = 0; row < model->Count(); ++row) {
      FileRecord* record = model->RecordAt(row);
      shown.emplace(std::string_view(record->name, record->nameLength), record);
    }
    // As after a read: nothing of the old content stays selected.
    oldSelection = model->Selection().Count();
    model->Selection().DeselectAll();
    std::vector<const FileRecord*> added;
    for (const FileRecord* from : copied) {
      const std::string_view name(from->name, from->nameLength);
      if (!matchAll && !platform::MatchWildcard(pattern, name)) continue;
      auto found = shown.find(name);
      if (found == shown.end()) {
        added.push_back(from);
        continue;
      }
      // A replaced file: its record takes the new file's fields.
      FileRecord* record = found->second;
      record->size = from->size;
      record->allocatedSize = from->allocatedSize;
      record->date = from->date;
      record->time = from->time;
      std::memcpy(record->attributeText, from->attributeText, sizeof record->attributeText);
      record->attributesPending = from->attributesPending;
      record->directoryLink = from->directoryLink;
    }
    if (!added.empty()) {
      // The copies arrive as a read makes records: unselected, unplaced, without an icon.
      FileRecordBatch batch = CopyIntoBatch(added);
      for (ULONG i = 0; i < batch.count; ++i) {
        FileRecord& record = batch.records[i];
        record.emphasis = 0;
        record.row = 0;
        record.icon = 0;
      }
      model->AppendBatch(std::move(batch));
    }
    count = model->Count();
    for (ULONG row = 0; row < count; ++row) bytes += model->RecordAt(row)->size;
  });
  ForgetSelection(oldSelection);
  FinishRead(window, count, bytes);
  return true;
}

void ShowWindowFields(FileWindowData* window) {
  if (window->currentRecord) {
    ShowSelectedBytes(window->model->Selection().Bytes());
    ShowCursoredFile(window);
  } else {
    ClearFileFields();
    window->cursoredPath[0] = '\0';
  }
  LogFileWindowFields();
}

void ShowCursoredFile(FileWindowData* window) {
  const FileRecord* record = window->currentRecord;
  window->cursoredPath[0] = '\0';
  if (!record) return;

  const std::string shown = window->model ? TextBytes(window->model->DisplayName(record)) : record->name;
  char text[40];
  SetPanelField(ID_CURSORED_NAME, shown.c_str());
  SetPanelField(ID_CURSORED_SIZE, FormatThousands(record->size, text));
  // The record keeps years since 1900; the panel has room for two digits.
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", record->date.month, record->date.day, record->date.year % 100);
  SetPanelField(ID_CURSORED_DATE, text);
  std::snprintf(text, sizeof text, "%02d:%02d", record->time.hours, record->time.minutes);
  SetPanelField(ID_CURSORED_TIME, text);
  // The GUI thread completes the text, since it also draws it.
  if (FileListModel* model = window->model) WinSendToGui([model, record] { model->AttributeTextOf(record); });
  SetPanelField(ID_CURSORED_ATTRIBUTES, record->attributeText);

  // A name holding a backslash or a newline would name another file: no path is built for it.
  if (!platform::IsNameUsable(std::string_view(record->name, record->nameLength))) return;
  std::string path;
  if (platform::JoinPath(window->directory, std::string_view(record->name, record->nameLength), path) != NO_ERROR)
    return;
  if (path.find(' ') != std::string::npos) path = '"' + path + '"';
  std::memcpy(window->cursoredPath, path.c_str(), path.size() + 1);
}

void ScrollToCursored(FileWindowData* window, QAbstractItemView* view) {
  if (!view || !window->model || !window->currentRecord) return;
  QModelIndex at = window->model->IndexOf(window->currentRecord);
  if (at.isValid()) view->scrollTo(at, QAbstractItemView::PositionAtTop);
}
