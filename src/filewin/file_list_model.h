#pragma once
// The records of one file window in display order, with their selected and cursored marks.
// Lives on the GUI thread; other threads change it only through WinSendToGui.
#include <QAbstractListModel>
#include <QHash>
#include <QIcon>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "filewin/file_record.h"

class FileListModel;
struct FileWindowData;

// The selection of one container: the records' CRA_SELECTED marks, their count and allocated
// bytes, the anchor a range reaches from, and whether the last select all still stands. The
// model writes every mark through it, so the count never drifts from the marks; Changed goes
// out once per change, on the GUI thread. Count, Bytes and AllSelected may be read on any
// thread; the rest is the GUI thread's.
class FileSelection : public QObject {
  Q_OBJECT

 public:
  ULONG Count() const { return count_.load(std::memory_order_acquire); }
  std::uint64_t Bytes() const { return bytes_.load(std::memory_order_acquire); }
  // Set by SelectAll; any change that leaves a record unselected clears it.
  bool AllSelected() const { return all_.load(std::memory_order_acquire); }

  // The selected records in display order.
  std::vector<FileRecord*> List() const;
  FileRecord* First() const;
  FileRecord* Anchor() const { return anchor_; }
  void SetAnchor(FileRecord* record) { anchor_ = record; }

  void SelectAll();
  void DeselectAll();
  // The records from the anchor (the cursored record without one) to `to` selected, the others
  // not; the anchor stays.
  void SelectRangeTo(FileRecord* to);
  // Rows top..bottom (inclusive) selected or deselected, as a view hands them over.
  void SetRows(int top, int bottom, bool on);

 signals:
  void Changed();

 private:
  friend class FileListModel;
  explicit FileSelection(FileListModel* model) : model_(model) {}
  // Flips the record's mark and keeps the count; false when it already was so.
  bool Mark(FileRecord* record, bool on);
  // After a change: the select-all state checked, one signal.
  void Settle(bool changed);
  void Reset();

  FileListModel* model_;
  std::atomic<ULONG> count_{0};
  std::atomic<std::uint64_t> bytes_{0};
  std::atomic<bool> all_{false};
  FileRecord* anchor_ = nullptr;
};

class FileListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role {
    RecordRole = Qt::UserRole + 1,  // the FileRecord* as a void*
    EmphasisRole,                   // the record's CRA_* flags
  };

  explicit FileListModel(QObject* parent = nullptr);
  ~FileListModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // How the records of the current read are shown: lower-cased names (the stored names keep
  // their case), and file icons (only the views that draw them ask for them).
  void SetLowerCaseDisplay(bool lower) { lowerCase_ = lower; }
  bool LowerCaseDisplay() const { return lowerCase_; }
  void SetIconsWanted(bool wanted) { iconsWanted_ = wanted; }
  QString DisplayName(const FileRecord* record) const;
  // The directory the records were read from, for what is read of them only when shown.
  void SetDirectory(const char* directory) { directory_ = directory; }
  // The record's attribute text, completed from the file on first use when the read left it
  // pending.
  const char* AttributeTextOf(const FileRecord* record) const;

  // Appends one batch at the end, in one insertion.
  void AppendBatch(FileRecordBatch&& batch);
  // Removes and frees every record.
  void RemoveAll();
  // Takes records out of the display without a re-read; their memory stays until RemoveAll, so
  // pointers held to them stay readable. A removed cursored record hands the cursor to the
  // record now at its place (or the last). Records not in the model are ignored.
  void RemoveRecord(FileRecord* record);
  void RemoveRecords(FileRecord* const* records, ULONG count);
  // Sets or clears emphasis bits other than the cursor on many records with one change signal
  // over the rows they span.
  void SetEmphasisOf(FileRecord* const* records, ULONG count, ULONG mask, bool on);
  // Reorders the records with the comparator; ties keep no defined order.
  void Sort(FileComparator compare);
  // Redraws every record in place.
  void InvalidateAll();
  // The record shows name from now on (the model keeps the bytes); no re-sort.
  void RenameRecord(FileRecord* record, std::string_view name);

  // The record of exactly this name, or nullptr. The index behind it is made on the first call
  // and kept from then on until the records go (RemoveAll).
  FileRecord* RecordNamed(std::string_view name);
  // The record takes the file's new fields (size, dates, attributes; not its name), its
  // selected bytes counted anew. False when nothing it shows changed.
  bool UpdateRecordFields(FileRecord* record, const FileRecord& from);
  // One batch of what changed on the disk, in place: the records gone leave, the records
  // resorted (their sort key may have changed) and the added ones take their places by the
  // comparator (none: the added ones stay at the end). The cursor and the selection stay on the
  // records that stay; a gone cursored record hands the cursor on as RemoveRecords does. Linear
  // in the records shown plus the batch, whatever its size.
  void ApplyDiskChanges(std::vector<FileRecord*> gone, std::vector<FileRecord*> resorted, FileRecordBatch&& added,
                        FileComparator compare);

  ULONG Count() const { return static_cast<ULONG>(order_.size()); }
  FileRecord* RecordAt(ULONG row) const { return row < order_.size() ? order_[row] : nullptr; }
  FileRecord* First() const { return RecordAt(0); }
  FileRecord* Next(const FileRecord* record) const { return record ? RecordAt(record->row + 1) : nullptr; }
  QModelIndex IndexOf(const FileRecord* record) const;
  // The first record (after `after`, when given) holding every bit of the emphasis mask.
  FileRecord* FirstWithEmphasis(ULONG mask, const FileRecord* after = nullptr) const;
  // Sets or clears emphasis bits; at most one record is cursored at a time.
  void SetEmphasis(FileRecord* record, ULONG mask, bool on);
  FileRecord* Cursored() const { return cursored_; }

  // The icon of a file by its type, from the desktop's icon theme.
  QIcon IconFor(const FileRecord* record) const;

  FileSelection& Selection() { return selection_; }
  const FileSelection& Selection() const { return selection_; }

 signals:
  // Any record's selected mark may have changed (select all, deselect all, a range): the views
  // take the marks anew. Cheaper than a change of every row's data on a large list.
  void MarksReset();

 private:
  friend class FileSelection;
  // One dataChanged over the rows low..high.
  void EmphasisRowsChanged(ULONG low, ULONG high);
  // Many records out at once: moved to the end in one layout change, removed in one removal.
  void RemoveMany(std::vector<FileRecord*>& gone);
  void IndexName(FileRecord* record) {
    if (indexed_) byName_.emplace(std::string_view(record->name, record->nameLength), record);
  }
  void UnindexName(const FileRecord* record);

  FileSelection selection_{this};
  std::vector<FileRecordBatch> batches_;
  std::vector<std::unique_ptr<char[]>> renamed_;
  std::vector<FileRecord*> order_;
  FileRecord* cursored_ = nullptr;
  std::unordered_map<std::string_view, FileRecord*> byName_;
  bool indexed_ = false;
  std::string directory_;
  bool lowerCase_ = false;
  bool iconsWanted_ = false;
  mutable std::vector<QIcon> icons_;
  mutable QHash<QString, USHORT> iconByType_;
};

// A window's selection count and bytes, on any thread; 0 without a model.
ULONG SelectedCount(const FileWindowData* window);
std::uint64_t SelectedBytes(const FileWindowData* window);
bool AllSelected(const FileWindowData* window);
