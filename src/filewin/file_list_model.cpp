/*
 * Keeps the displayed order of a file window's records and tells the attached views of each change
 * to it. Batches own the records; order_ holds pointers into them, and each record stores its own
 * row, so a record and its index lead to each other without a search. Sorting, removal and merging
 * therefore renumber the rows before they finish the matching Qt signal. The selection lives in
 * the records' marks with running totals beside them: changes go through Mark, and one Settle at
 * the end of an operation corrects the all-selected flag and announces the result.
 */
#include "filewin/file_list_model.h"

#include <QApplication>
#include <QStyle>

#include <QMimeDatabase>
#include <QMimeType>
#include <algorithm>
#include <cstring>

#include "core/file_window_data.h"
#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/pm.h"

namespace {

// A sort item carries a 16-byte prefix of its key, so that most comparisons touch neither the
// record nor its name; equal prefixes fall back to the comparator itself.
struct SortItem {
  // Compared as numbers, key0 first and then key1, which gives the byte order of the text because
  // the first character sits in the highest byte.
  std::uint64_t key0, key1;
  FileRecord* record;
  bool complete;  // the key holds all the comparator looks at: equal keys are equal records
};

// Folds ASCII letters alone; bytes from 0x80 up pass through unchanged.
inline unsigned char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

// Upper-cased bytes with the sign bit flipped: unsigned order of the key is the comparators'
// signed-byte order, and the terminator (0x80) sorts where a NUL does.
bool TextKey(const char* text, std::uint64_t& key0, std::uint64_t& key1) {
  // As an example, "ab" becomes C1 C2 followed by fourteen bytes of 80, so key0 is
  // 0xC1C2808080808080. A text byte never turns into 80 itself, since only NUL does, so a shorter
  // text cannot be confused with a longer one.
  unsigned char bytes[16];
  std::memset(bytes, 0x80, sizeof bytes);
  int i = 0;
  for (; i < 16 && text[i]; ++i) bytes[i] = Upper(static_cast<unsigned char>(text[i])) ^ 0x80;
  // A text of 16 characters or more fills the key without reaching its end, so equality of such
  // keys proves nothing about the rest.
  const bool complete = i < 16;
  key0 = key1 = 0;
  for (int i = 0; i < 8; ++i) key0 = key0 << 8 | bytes[i];
  for (int i = 8; i < 16; ++i) key1 = key1 << 8 | bytes[i];
  return complete;
}

// Returns whether equal keys settle the comparison. For a comparator it does not know, both keys
// stay 0 and the result is false, so every pair in the sort goes to the comparator itself.
bool MakeKey(FileComparator compare, const FileRecord* r, std::uint64_t& key0, std::uint64_t& key1) {
  key0 = key1 = 0;
  if (compare == CompareByName) return TextKey(r->name, key0, key1);
  if (compare == CompareByExtension) {
    const char* dot = std::strrchr(r->name, '.');
    // The last dot counts: "a.tar.gz" is keyed by ".gz". A name without a dot is keyed as a single
    // space, which sorts before any text that starts with a dot.
    return TextKey(dot ? dot : " ", key0, key1);
  }
  if (compare == CompareBySize) {
    key0 = r->size;
    return true;
  }
  if (compare == CompareByDate) {
    // Year, month and day take descending places, so a plain number comparison is chronological:
    // year 1996, month 4, day 12 gives 0x07CC040C.
    key0 = static_cast<std::uint64_t>(r->date.year) << 16 | r->date.month << 8 | r->date.day;
    return true;
  }
  return false;
}

}  // namespace

FileListModel::FileListModel(QObject* parent) : QAbstractListModel(parent) {}

FileListModel::~FileListModel() = default;

int FileListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

// Lower case affects the shown text alone; the record's name, which lookup and sorting use, keeps
// its own case.
QString FileListModel::DisplayName(const FileRecord* record) const {
  QString text = DisplayText(std::string_view(record->name, record->nameLength));
  return lowerCase_ ? text.toLower() : text;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(order_.size())) return {};
  const FileRecord* record = order_[index.row()];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return DisplayName(record);
    case Qt::DecorationRole:
      // Icons are looked up on request and only while they are wanted, so a view without them
      // causes no type lookups.
      if (iconsWanted_) return IconFor(record);
      return {};
    case RecordRole:
      // Hands out the model's own record, not a copy. The pointer is good until RemoveAll drops
      // the batches.
      return QVariant::fromValue(static_cast<void*>(const_cast<FileRecord*>(record)));
    case EmphasisRole:
      return QVariant::fromValue(record->emphasis);
    default:
      return {};
  }
}

// The record caches its icon as a position in icons_ counted from 1, with 0 for not looked up yet.
// Records of one type share an entry: the first pushes it, and later ones find its number in
// iconByType_.
QIcon FileListModel::IconFor(const FileRecord* record) const {
  if (record->icon == 0) {
    // By name only: the type of a file is never read from its contents here.
    static const QMimeDatabase database;
    QMimeType type = database.mimeTypeForFile(DisplayText(record->name), QMimeDatabase::MatchExtension);
    auto found = iconByType_.constFind(type.name());
    if (found != iconByType_.constEnd()) {
      record->icon = *found;
    } else {
      QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
      // A desktop without an icon theme still gets the style's plain file icon.
      if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
      icons_.push_back(icon);
      // Taken after the push, so the size is the new entry's number counted from 1; the return
      // below subtracts that 1 again.
      record->icon = static_cast<USHORT>(icons_.size());
      iconByType_.insert(type.name(), record->icon);
    }
  }
  return icons_[record->icon - 1];
}

// Fetches the attributes from disk the first time a record's text is asked for, which spares the
// listing one query per file.
const char* FileListModel::AttributeTextOf(const FileRecord* record) const {
  if (!record->attributesPending) return record->attributeText;
  // Cleared before the query, so a path that cannot be joined or queried is not tried again on
  // every repaint; the text the record already had then stays. It stays too when the path turns
  // out to be a directory.
  record->attributesPending = false;
  std::string path;
  FILESTATUS3 status{};
  if (platform::JoinPath(directory_.c_str(), std::string_view(record->name, record->nameLength), path) == NO_ERROR &&
      DosQueryPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status) == NO_ERROR && !(status.attrFile & FILE_DIRECTORY))
    AttributeText(status.attrFile, const_cast<FileRecord*>(record)->attributeText);
  return record->attributeText;
}

// Takes over the batch and shows its records below the present rows, in the batch's order. An
// empty batch must leave early, because Qt's insert signals need at least one row.
void FileListModel::AppendBatch(FileRecordBatch&& batch) {
  if (batch.count == 0) return;
  const int first = static_cast<int>(order_.size());
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(batch.count) - 1);
  bool marked = false;
  // Doubling, not the exact size: an exact reserve per batch copies the whole order each time.
  if (order_.capacity() < order_.size() + batch.count)
    order_.reserve(std::max<std::size_t>(order_.size() + batch.count, 2 * order_.capacity()));
  for (ULONG i = 0; i < batch.count; ++i) {
    FileRecord* record = &batch.records[i];
    record->row = static_cast<ULONG>(order_.size());
    order_.push_back(record);
    IndexName(record);
    if (record->emphasis & CRA_SELECTED) {
      // Mark ignores a record that already carries the bit, so a record arriving selected has it
      // cleared first; otherwise it would be missing from the count and the bytes.
      record->emphasis &= ~CRA_SELECTED;
      marked = selection_.Mark(record, true) || marked;
    }
    if (record->emphasis & CRA_CURSORED) {
      // The model keeps one cursor: a later record that arrives with the mark takes it from the
      // earlier holder.
      if (cursored_) cursored_->emphasis &= ~CRA_CURSORED;
      cursored_ = record;
    }
  }
  // The batch is kept because order_ points into its records. Removing rows does not release it;
  // RemoveAll does.
  batches_.push_back(std::move(batch));
  endInsertRows();
  // Waits until the rows are in: if all were selected and unselected rows were added, the count is
  // now below the row count and the all-selected flag falls.
  selection_.Settle(marked);
}

void FileListModel::RemoveAll() {
  // Noted before Reset clears the totals without a signal, so that Changed can go out once the
  // model is empty and consistent.
  const bool hadSelection = selection_.Count() != 0 || selection_.AllSelected();
  beginResetModel();
  selection_.Reset();
  order_.clear();
  order_.shrink_to_fit();
  batches_.clear();
  renamed_.clear();
  cursored_ = nullptr;
  byName_.clear();
  indexed_ = false;
  endResetModel();
  if (hadSelection) emit selection_.Changed();
}

void FileListModel::RemoveRecord(FileRecord* record) { RemoveRecords(&record, 1); }

// Takes records in any order, and tolerates null, repeated and already removed ones. They leave
// the display but their memory stays with the batches, so callers' pointers can still be tested
// with IndexOf.
void FileListModel::RemoveRecords(FileRecord* const* records, ULONG count) {
  std::vector<ULONG> rows;
  rows.reserve(count);
  for (ULONG i = 0; i < count; ++i)
    if (IndexOf(records[i]).isValid()) rows.push_back(records[i]->row);
  if (rows.empty()) return;
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

  // The selection loses what goes: a record out of the display is no longer selected.
  bool deselected = false;
  for (ULONG row : rows) deselected = selection_.Mark(order_[row], false) || deselected;
  // The anchor may itself have left the display earlier and carry an outdated row, so its row
  // number alone is not enough; the record at that row must be the anchor.
  if (selection_.anchor_ && std::binary_search(rows.begin(), rows.end(), selection_.anchor_->row) &&
      order_[selection_.anchor_->row] == selection_.anchor_)
    selection_.anchor_ = nullptr;
  const bool cursorGone = cursored_ && std::binary_search(rows.begin(), rows.end(), cursored_->row);
  const ULONG cursorRow = cursorGone ? cursored_->row : 0;
  if (cursorGone) {
    cursored_->emphasis &= ~CRA_CURSORED;
    cursored_ = nullptr;
  }
  // Runs of adjacent rows go in one removal each, from the bottom up, so that the rows still to
  // go keep their numbers; the rows below a run are renumbered before its signal goes out.
  std::size_t end = rows.size();
  while (end > 0) {
    // With rows 2, 3 and 7 to remove, the first pass takes 7 alone and the second takes 2 to 3
    // together.
    std::size_t begin = end - 1;
    while (begin > 0 && rows[begin - 1] + 1 == rows[begin]) --begin;
    const ULONG first = rows[begin];
    const ULONG last = rows[end - 1];
    beginRemoveRows(QModelIndex(), static_cast<int>(first), static_cast<int>(last));
    // The name goes from the index while the record is still reachable through order_.
    for (ULONG row = first; row <= last; ++row) UnindexName(order_[row]);
    order_.erase(order_.begin() + first, order_.begin() + last + 1);
    for (ULONG row = first; row < order_.size(); ++row) order_[row]->row = row;
    endRemoveRows();
    end = begin;
  }
  if (cursorGone && !order_.empty()) {
    // Counts the removed rows above the cursor to find where its successor now stands. With rows
    // 2, 3 and 7 gone and the cursor on 3, one row went before it, so the new cursor is row 2,
    // formerly row 4. Past the end it falls back to the last row.
    const auto before = std::lower_bound(rows.begin(), rows.end(), cursorRow) - rows.begin();
    const std::size_t at = std::min<std::size_t>(cursorRow - before, order_.size() - 1);
    SetEmphasis(order_[at], CRA_CURSORED, true);
  }
  selection_.Settle(deselected);
}

// Applies one change to many records with a single repaint signal. The cursor bit is dropped from
// the mask, since it belongs to one record and SetEmphasis keeps it so; the selected bit goes
// through Mark.
void FileListModel::SetEmphasisOf(FileRecord* const* records, ULONG count, ULONG mask, bool on) {
  const bool selecting = mask & CRA_SELECTED;
  mask &= ~(CRA_CURSORED | CRA_SELECTED);
  // Starts as an empty span with low above high. If none of the records is displayed it remains
  // so, and EmphasisRowsChanged sends nothing.
  ULONG low = ~0u, high = 0;
  bool changed = false;
  for (ULONG i = 0; i < count; ++i) {
    FileRecord* record = records[i];
    if (!IndexOf(record).isValid()) continue;
    if (on)
      record->emphasis |= mask;
    else
      record->emphasis &= ~mask;
    // Mark stands before the || so that it runs for each record even after one has changed.
    if (selecting) changed = selection_.Mark(record, on) || changed;
    low = std::min(low, record->row);
    high = std::max(high, record->row);
  }
  EmphasisRowsChanged(low, high);
  if (selecting) selection_.Settle(changed);
}

void FileListModel::EmphasisRowsChanged(ULONG low, ULONG high) {
  if (low <= high) emit dataChanged(index(static_cast<int>(low)), index(static_cast<int>(high)), {EmphasisRole});
}

// Reorders the rows in place and moves the persistent indexes along, so that a view's current item
// and selection stay on their records.
void FileListModel::Sort(FileComparator compare) {
  if (!compare || order_.size() < 2) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList persistent = persistentIndexList();
  std::vector<FileRecord*> held;
  held.reserve(persistent.size());
  // Remembers records rather than rows, because the rows are about to change; the new ones are
  // read back from the records after renumbering.
  for (const QModelIndex& index : persistent) held.push_back(order_[index.row()]);

  std::vector<SortItem> items(order_.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i].record = order_[i];
    items[i].complete = MakeKey(compare, order_[i], items[i].key0, items[i].key1);
  }
  // Stable, so records that compare equal keep their earlier order: sorting by name and then by
  // extension leaves each extension sorted by name.
  std::stable_sort(items.begin(), items.end(), [compare](const SortItem& a, const SortItem& b) {
    if (a.key0 != b.key0) return a.key0 < b.key0;
    if (a.key1 != b.key1) return a.key1 < b.key1;
    if (a.complete && b.complete) return false;
    return compare(a.record, b.record) < 0;
  });
  for (ULONG row = 0; row < order_.size(); ++row) {
    order_[row] = items[row].record;
    order_[row]->row = row;
  }

  QModelIndexList moved;
  moved.reserve(persistent.size());
  for (std::size_t i = 0; i < held.size(); ++i) moved.push_back(index(static_cast<int>(held[i]->row), persistent[i].column()));
  changePersistentIndexList(persistent, moved);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FileListModel::InvalidateAll() {
  if (order_.empty()) return;
  // No roles are named, which tells the views that everything about the rows may have changed.
  emit dataChanged(index(0), index(static_cast<int>(order_.size()) - 1));
}

// Replaces the name and leaves the row where it is; the order is not adjusted here.
void FileListModel::RenameRecord(FileRecord* record, std::string_view name) {
  // Copied before anything is altered, so the new name may be a view into the record's present
  // one.
  auto copy = std::make_unique<char[]>(name.size() + 1);
  std::memcpy(copy.get(), name.data(), name.size());
  copy[name.size()] = '\0';
  const bool shown = IndexOf(record).isValid();
  // Has to come before the name is replaced, because the index entry is found under the old name.
  if (shown) UnindexName(record);
  record->name = copy.get();
  record->nameLength = static_cast<USHORT>(name.size());
  if (shown) IndexName(record);
  record->icon = 0;  // the new name may be another type
  // The record points into this buffer, so it is held until RemoveAll. Moving the owner into the
  // list does not move the characters.
  renamed_.push_back(std::move(copy));
  if (const QModelIndex at = IndexOf(record); at.isValid()) emit dataChanged(at, at, {Qt::DisplayRole});
}

void FileListModel::UnindexName(const FileRecord* record) {
  if (!indexed_) return;
  auto found = byName_.find(std::string_view(record->name, record->nameLength));
  // The index holds one record per name. If another record holds the entry, it must survive the
  // removal of this one.
  if (found != byName_.end() && found->second == record) byName_.erase(found);
}

// The index is built at the first lookup, so a window that never looks up a name pays nothing for
// it. If two rows share a name, emplace keeps the upper one.
FileRecord* FileListModel::RecordNamed(std::string_view name) {
  if (!indexed_) {
    byName_.reserve(order_.size());
    for (FileRecord* record : order_) byName_.emplace(std::string_view(record->name, record->nameLength), record);
    indexed_ = true;
  }
  auto found = byName_.find(name);
  return found == byName_.end() ? nullptr : found->second;
}

// Copies the disk's values into a displayed record and returns false, with no signal, if nothing
// differs. The row is not moved; ApplyDiskChanges does that for records in its resorted list.
bool FileListModel::UpdateRecordFields(FileRecord* record, const FileRecord& from) {
  const bool same = record->size == from.size && record->allocatedSize == from.allocatedSize &&
                    std::memcmp(&record->date, &from.date, sizeof from.date) == 0 &&
                    std::memcmp(&record->time, &from.time, sizeof from.time) == 0 &&
                    record->directoryLink == from.directoryLink &&
                    (from.attributesPending ? record->attributesPending ||
                                                  std::memcmp(record->attributeText, from.attributeText, 8) == 0
                                            : std::memcmp(record->attributeText, from.attributeText, 8) == 0);
  if (same) return false;
  // The selection's bytes are of the size it was selected with: taken out and put back.
  const bool selected = record->emphasis & CRA_SELECTED;
  // A selected record growing from 4096 to 8192 allocated bytes takes 4096 off the total here and
  // adds 8192 below. Marking it again without the removal would do nothing.
  if (selected) selection_.Mark(record, false);
  record->size = from.size;
  record->allocatedSize = from.allocatedSize;
  record->date = from.date;
  record->time = from.time;
  record->directoryLink = from.directoryLink;
  std::memcpy(record->attributeText, from.attributeText, sizeof record->attributeText);
  record->attributesPending = from.attributesPending;
  if (selected) selection_.Mark(record, true);
  if (const QModelIndex at = IndexOf(record); at.isValid()) emit dataChanged(at, at);
  // Emitted directly, with no Settle between the two Marks: the count is one short there, which
  // would clear the all-selected flag.
  if (selected) emit selection_.Changed();
  return true;
}

// Up to 16 records go through RemoveRecords, which renumbers the rows below once per run. Beyond
// that, all leaving records are moved to the end and cut off in one removal, so the work no longer
// grows with the number of runs.
void FileListModel::RemoveMany(std::vector<FileRecord*>& gone) {
  std::vector<char> going(order_.size(), 0);
  ULONG count = 0;
  for (FileRecord* record : gone)
    if (IndexOf(record).isValid() && !going[record->row]) going[record->row] = 1, ++count;
  if (count == 0) return;
  if (count <= 16) {
    std::vector<FileRecord*> few;
    for (ULONG row = 0; row < order_.size(); ++row)
      if (going[row]) few.push_back(order_[row]);
    RemoveRecords(few.data(), static_cast<ULONG>(few.size()));
    return;
  }
  bool deselected = false;
  // Chosen while the old rows still stand and kept as a record, since its row changes below.
  FileRecord* heir = nullptr;
  if (cursored_ && going[cursored_->row]) {
    // The record now at its place: the next one that stays, else the last that stays.
    for (ULONG row = cursored_->row + 1; row < order_.size() && !heir; ++row)
      if (!going[row]) heir = order_[row];
    for (ULONG row = cursored_->row; row-- > 0 && !heir;)
      if (!going[row]) heir = order_[row];
    cursored_->emphasis &= ~CRA_CURSORED;
    cursored_ = nullptr;
  }
  if (selection_.anchor_ && IndexOf(selection_.anchor_).isValid() && going[selection_.anchor_->row])
    selection_.anchor_ = nullptr;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList persistent = persistentIndexList();
  std::vector<FileRecord*> held;
  held.reserve(persistent.size());
  for (const QModelIndex& index : persistent) held.push_back(order_[index.row()]);
  std::vector<FileRecord*> staying, leaving;
  staying.reserve(order_.size() - count);
  leaving.reserve(count);
  for (ULONG row = 0; row < order_.size(); ++row) {
    FileRecord* record = order_[row];
    if (going[row]) {
      deselected = selection_.Mark(record, false) || deselected;
      UnindexName(record);
      leaving.push_back(record);
    } else {
      staying.push_back(record);
    }
  }
  const ULONG kept = static_cast<ULONG>(staying.size());
  order_ = std::move(staying);
  // The leaving records form one block at the tail. Persistent indexes follow them there, and the
  // removal below then invalidates those indexes in the usual Qt way.
  order_.insert(order_.end(), leaving.begin(), leaving.end());
  // Leaving records are numbered too, from kept upwards, so IndexOf rejects them once the tail is
  // cut off.
  for (ULONG row = 0; row < order_.size(); ++row) order_[row]->row = row;
  QModelIndexList moved;
  moved.reserve(persistent.size());
  for (std::size_t i = 0; i < held.size(); ++i) moved.push_back(index(static_cast<int>(held[i]->row), persistent[i].column()));
  changePersistentIndexList(persistent, moved);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  beginRemoveRows(QModelIndex(), static_cast<int>(kept), static_cast<int>(order_.size()) - 1);
  order_.resize(kept);
  endRemoveRows();
  // Only now are the rows final, so the signal names the heir's real row.
  if (heir) SetEmphasis(heir, CRA_CURSORED, true);
  selection_.Settle(deselected);
}

// Brings the list up to date in a fixed order: removals, additions at the end, then one merge of
// the new and the changed records. The merge relies on the untouched rows being sorted by this
// same comparator already.
void FileListModel::ApplyDiskChanges(std::vector<FileRecord*> gone, std::vector<FileRecord*> resorted,
                                     FileRecordBatch&& added, FileComparator compare) {
  RemoveMany(gone);
  const ULONG firstAdded = Count();
  // Read before the batch is moved away; firstAdded likewise is the row count before the append
  // and after the removals.
  const ULONG addedCount = added.count;
  AppendBatch(std::move(added));
  // A record listed as both gone and changed has left by now and has no valid row to flag below.
  std::erase_if(resorted, [this](FileRecord* record) { return !IndexOf(record).isValid(); });
  // Without a comparator the new records simply stay at the end.
  if (!compare || (addedCount == 0 && resorted.empty()) || order_.size() < 2) return;

  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList persistent = persistentIndexList();
  std::vector<FileRecord*> held;
  held.reserve(persistent.size());
  for (const QModelIndex& index : persistent) held.push_back(order_[index.row()]);
  // The records that stay where they are are in order already; the rest are sorted among
  // themselves and merged in.
  std::vector<char> moving(order_.size(), 0);
  for (FileRecord* record : resorted) moving[record->row] = 1;
  for (ULONG row = firstAdded; row < order_.size(); ++row) moving[row] = 1;
  std::vector<FileRecord*> still, placed;
  still.reserve(order_.size());
  for (ULONG row = 0; row < order_.size(); ++row) (moving[row] ? placed : still).push_back(order_[row]);
  std::vector<SortItem> items(placed.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i].record = placed[i];
    items[i].complete = MakeKey(compare, placed[i], items[i].key0, items[i].key1);
  }
  std::stable_sort(items.begin(), items.end(), [compare](const SortItem& a, const SortItem& b) {
    if (a.key0 != b.key0) return a.key0 < b.key0;
    if (a.key1 != b.key1) return a.key1 < b.key1;
    if (a.complete && b.complete) return false;
    return compare(a.record, b.record) < 0;
  });
  std::size_t i = 0, j = 0, row = 0;
  while (i < still.size() || j < items.size()) {
    // On a tie the record already in place goes first. With sizes 10 and 30 staying and 20 and 30
    // to place, the result is 10, 20, the staying 30, the placed 30.
    const bool takeStill = j == items.size() || (i < still.size() && compare(items[j].record, still[i]) >= 0);
    order_[row++] = takeStill ? still[i++] : items[j++].record;
  }
  for (ULONG r = 0; r < order_.size(); ++r) order_[r]->row = r;
  QModelIndexList moved;
  moved.reserve(persistent.size());
  for (std::size_t k = 0; k < held.size(); ++k) moved.push_back(index(static_cast<int>(held[k]->row), persistent[k].column()));
  changePersistentIndexList(persistent, moved);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The stored row is a claim that order_ must confirm, so null and removed records give an invalid
// index. The record is read, so its memory must still exist.
QModelIndex FileListModel::IndexOf(const FileRecord* record) const {
  if (!record || record->row >= order_.size() || order_[record->row] != record) return {};
  return index(static_cast<int>(record->row));
}

// Walks the rows below after, or from the top when it is null; passing the last result back in
// steps through the matches. A record must carry every bit of the mask. The cursor alone is
// answered from cursored_ without a search.
FileRecord* FileListModel::FirstWithEmphasis(ULONG mask, const FileRecord* after) const {
  if (mask == CRA_CURSORED && !after) return cursored_;
  std::size_t row = after ? after->row + 1 : 0;
  for (; row < order_.size(); ++row)
    if ((order_[row]->emphasis & mask) == mask) return order_[row];
  return nullptr;
}

void FileListModel::SetEmphasis(FileRecord* record, ULONG mask, bool on) {
  QModelIndex at = IndexOf(record);
  if (!at.isValid()) return;
  const bool selecting = mask & CRA_SELECTED;
  mask &= ~CRA_SELECTED;
  if (on) {
    // The old holder loses the mark and is repainted before the new one takes it, so two records
    // never carry the cursor.
    if ((mask & CRA_CURSORED) && cursored_ && cursored_ != record) {
      FileRecord* old = cursored_;
      old->emphasis &= ~CRA_CURSORED;
      QModelIndex oldAt = index(static_cast<int>(old->row));
      emit dataChanged(oldAt, oldAt, {EmphasisRole});
    }
    record->emphasis |= mask;
    if (mask & CRA_CURSORED) cursored_ = record;
  } else {
    record->emphasis &= ~mask;
    if ((mask & CRA_CURSORED) && cursored_ == record) cursored_ = nullptr;
  }
  const bool changed = selecting && selection_.Mark(record, on);
  emit dataChanged(at, at, {EmphasisRole});
  // After the repaint signal, so listeners to Changed find the mark and the totals already in
  // agreement.
  if (selecting) selection_.Settle(changed);
}

// --- the selection ---

bool FileSelection::Mark(FileRecord* record, bool on) {
  // Ignoring a mark that is already as wanted keeps count and bytes exact under repeated calls;
  // the result tells the caller whether to report a change. The caller must finish with Settle.
  if (((record->emphasis & CRA_SELECTED) != 0) == on) return false;
  if (on) {
    record->emphasis |= CRA_SELECTED;
    // Load and store are separate steps, so marking belongs to one thread at a time; other threads
    // can read the totals. Count and bytes are published one after the other, so such a reader may
    // catch them between the two.
    count_.store(count_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    bytes_.store(bytes_.load(std::memory_order_relaxed) + record->allocatedSize, std::memory_order_release);
  } else {
    record->emphasis &= ~CRA_SELECTED;
    count_.store(count_.load(std::memory_order_relaxed) - 1, std::memory_order_release);
    bytes_.store(bytes_.load(std::memory_order_relaxed) - record->allocatedSize, std::memory_order_release);
  }
  return true;
}

// Ends a group of Marks with at most one signal. With 5 of 5 rows selected, losing one mark leaves
// 4 and drops the flag. The flag is never raised here, even if single marks happen to cover all
// rows.
void FileSelection::Settle(bool changed) {
  if (all_.load(std::memory_order_relaxed) && (count_.load(std::memory_order_relaxed) == 0 ||
                                               count_.load(std::memory_order_relaxed) < model_->Count())) {
    all_.store(false, std::memory_order_release);
    changed = true;
  }
  if (changed) emit Changed();
}

// Leaves the records' marks alone and sends no signal; RemoveAll, which discards the records, does
// the announcing.
void FileSelection::Reset() {
  count_.store(0, std::memory_order_release);
  bytes_.store(0, std::memory_order_release);
  all_.store(false, std::memory_order_release);
  anchor_ = nullptr;
}

std::vector<FileRecord*> FileSelection::List() const {
  std::vector<FileRecord*> list;
  const ULONG wanted = Count();
  list.reserve(wanted);
  // Row order, stopping as soon as the counted number has been found, so a selection near the top
  // is listed quickly.
  for (ULONG row = 0; row < model_->Count() && list.size() < wanted; ++row)
    if (FileRecord* record = model_->RecordAt(row); record->emphasis & CRA_SELECTED) list.push_back(record);
  return list;
}

FileRecord* FileSelection::First() const { return Count() ? model_->FirstWithEmphasis(CRA_SELECTED) : nullptr; }

void FileSelection::SelectAll() {
  const ULONG rows = model_->Count();
  bool changed = false;
  for (ULONG row = 0; row < rows; ++row) changed = Mark(model_->RecordAt(row), true) || changed;
  if (changed) emit model_->MarksReset();
  if (rows) {
    // Raising the flag is a change in itself, even if every row was already marked one by one. An
    // empty list never gets the flag.
    changed = changed || !AllSelected();
    all_.store(true, std::memory_order_release);
  }
  Settle(changed);
}

void FileSelection::DeselectAll() {
  const ULONG rows = model_->Count();
  bool changed = false;
  // Stops once the count reaches 0; Settle then clears the all-selected flag.
  for (ULONG row = 0; row < rows && Count() != 0; ++row) changed = Mark(model_->RecordAt(row), false) || changed;
  if (changed) emit model_->MarksReset();
  Settle(changed);
}

void FileSelection::SetRows(int top, int bottom, bool on) {
  bool changed = false;
  const ULONG rows = model_->Count();
  // Rows outside the list are skipped at both ends, so a negative top or a bottom beyond the last
  // row is accepted.
  for (int row = std::max(top, 0); row <= bottom && static_cast<ULONG>(row) < rows; ++row)
    changed = Mark(model_->RecordAt(static_cast<ULONG>(row)), on) || changed;
  // The view that handed the rows over shows them already: no redraw.
  Settle(changed);
}

void FileSelection::SelectRangeTo(FileRecord* to) {
  if (!model_->IndexOf(to).isValid()) return;
  // An anchor that is missing or no longer displayed gives way to the cursor, and without a cursor
  // the range is the target alone.
  FileRecord* anchor = model_->IndexOf(anchor_).isValid() ? anchor_ : model_->Cursored();
  if (!anchor) anchor = to;
  anchor_ = anchor;
  const ULONG from = std::min(anchor->row, to->row);
  const ULONG last = std::max(anchor->row, to->row);
  bool changed = false;
  // The range replaces the selection. With the anchor at 7, going to 3 marks 3 to 7; going on to 9
  // marks 7 to 9 and unmarks 3 to 6.
  for (ULONG row = 0; row < model_->Count(); ++row) changed = Mark(model_->RecordAt(row), row >= from && row <= last) || changed;
  if (changed) emit model_->MarksReset();
  anchor_ = anchor;  // a view that follows the marks may have moved it
  Settle(changed);
}

// These three answer for a window without a model, or no window, as for an empty selection.
ULONG SelectedCount(const FileWindowData* window) {
  return window && window->model ? window->model->Selection().Count() : 0;
}

std::uint64_t SelectedBytes(const FileWindowData* window) {
  return window && window->model ? window->model->Selection().Bytes() : 0;
}

bool AllSelected(const FileWindowData* window) {
  return window && window->model && window->model->Selection().AllSelected();
}
