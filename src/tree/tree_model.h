#pragma once
// The directory tree of one file window: one TreeRecord per directory below one root record,
// siblings in name order, shown by the window's tree container through TreeModel.
#include <QAbstractItemModel>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/os2types.h"

struct TreeRecord {
  char name[CCHMAXPATH];      // own name as found, or the drive root ("C:\") for the root
  char fullPath[CCHMAXPATH];  // C:\OS2\DLL; the drive root for the root record
  TreeRecord* parent = nullptr;
  std::vector<std::unique_ptr<TreeRecord>> children;
  int row = 0;            // index in the parent's children
  ULONG emphasis = 0;     // CRA_SELECTED, CRA_CURSORED
  bool expanded = false;  // wanted shown expanded
};

// A tree of records under construction or in a model. The root is the first record.
struct TreeRecords {
  std::unique_ptr<TreeRecord> root;
  ULONG count = 0;  // records, root included
};

// Appends a record as the last child of parent (none: the record becomes the root, replacing
// nothing when a root exists and answering nullptr). Name and path longer than 259 bytes are
// refused.
TreeRecord* AppendTreeRecord(TreeRecords& tree, TreeRecord* parent, const char* name, const char* fullPath);
// Sorts every record's children by name (the file windows' name order) and renumbers rows.
void SortTreeRecords(TreeRecord* root);
void SortChildren(TreeRecord* record);
// Depth-first pre-order successor of record within the tree, or nullptr after the last.
TreeRecord* NextInPreOrder(const TreeRecord* record);

// Shows one window's records. Changed only on the GUI thread; workers build a TreeRecords
// apart and hand it over with Adopt through a send.
class TreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TreeModel(QObject* parent = nullptr);
  ~TreeModel() override;

  // Replaces the whole tree (an empty TreeRecords removes every record).
  void Adopt(TreeRecords tree);
  void Clear() { Adopt(TreeRecords{}); }
  TreeRecord* Root() const { return tree_.root.get(); }
  ULONG RecordCount() const { return tree_.count; }
  // Inserts a record under parent (a record of this model) at its name position.
  TreeRecord* Insert(TreeRecord* parent, const char* name, const char* fullPath);
  // Removes the record with its subtree; the pointers to them become invalid.
  void Remove(TreeRecord* record);
  // The record takes a new name and path; every record below it whose path lies inside the old
  // path (whole components) takes the new one in its place. It moves to its name position.
  void Rename(TreeRecord* record, const char* name, const char* fullPath);
  // Many children of parent at once: the new ones (name, full path) at their name places, the
  // gone ones (children of parent) with their subtrees. Linear in parent's children and the
  // batch, however many come and go. Answers the records made.
  std::vector<TreeRecord*> ChangeChildren(TreeRecord* parent, const std::vector<std::pair<std::string, std::string>>& added,
                                          std::vector<TreeRecord*> gone);

  QModelIndex IndexOf(const TreeRecord* record) const;
  static TreeRecord* RecordAt(const QModelIndex& index);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;

 private:
  TreeRecords tree_;
};
