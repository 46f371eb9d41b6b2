/*
 * Keeps a tree of directory records and presents it to Qt views as a one-column item model. Each
 * record owns its children and holds a plain pointer to its parent and its own row; indexes and
 * the pre-order walk are derived from these, so a changed child list has to be renumbered before
 * either is used. A tree is built and sorted apart, then swapped in whole by Adopt. Later changes
 * go through the model's other methods, which announce them to the views and keep the record count
 * in step.
 */
#include "tree/tree_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "filewin/file_record.h"
#include "platform/pm.h"

namespace {

// Refuses a text that does not fit with its end byte, rather than cutting it: a shortened path
// would name another directory.
bool CopyField(char (&field)[CCHMAXPATH], const char* text) {
  std::size_t len = std::strlen(text);
  if (len >= CCHMAXPATH) return false;
  std::memcpy(field, text, len + 1);
  return true;
}

std::unique_ptr<TreeRecord> MakeRecord(const char* name, const char* fullPath) {
  auto record = std::make_unique<TreeRecord>();
  if (!CopyField(record->name, name) || !CopyField(record->fullPath, fullPath)) return nullptr;
  return record;
}

// Sorting and single insertion share this order, so a record inserted later lands where a full
// sort would put it.
bool NameBefore(const std::unique_ptr<TreeRecord>& a, const std::unique_ptr<TreeRecord>& b) {
  return CompareNameTexts(a->name, b->name) < 0;
}

void Renumber(TreeRecord* record) {
  int row = 0;
  for (auto& child : record->children) child->row = row++;
}

ULONG CountRecords(const TreeRecord* record) {
  ULONG n = 1;
  for (const auto& child : record->children) n += CountRecords(child.get());
  return n;
}

}  // namespace

// The children stay in call order until they are sorted. A refused record leaves the tree and its
// count untouched.
TreeRecord* AppendTreeRecord(TreeRecords& tree, TreeRecord* parent, const char* name, const char* fullPath) {
  if (!parent && tree.root) return nullptr;
  auto record = MakeRecord(name, fullPath);
  if (!record) return nullptr;
  TreeRecord* raw = record.get();
  ++tree.count;
  if (!parent) {
    tree.root = std::move(record);
    return raw;
  }
  raw->parent = parent;
  raw->row = int(parent->children.size());
  parent->children.push_back(std::move(record));
  return raw;
}

void SortChildren(TreeRecord* record) {
  // Stable, so that names equal but for case keep the order they were found in.
  std::stable_sort(record->children.begin(), record->children.end(), NameBefore);
  Renumber(record);
}

// An explicit stack takes the place of recursion. The order of visits does not matter, as each
// child list is sorted on its own.
void SortTreeRecords(TreeRecord* root) {
  if (!root) return;
  std::vector<TreeRecord*> stack{root};
  while (!stack.empty()) {
    TreeRecord* r = stack.back();
    stack.pop_back();
    SortChildren(r);
    for (auto& child : r->children) stack.push_back(child.get());
  }
}

// First child, else the next sibling of the record or of its nearest ancestor that has one. With A
// (child X) and B below the root, X has no sibling, so the walk climbs to A and answers B; after B
// it reaches the root and ends. Started inside a subtree, it runs on past that subtree.
TreeRecord* NextInPreOrder(const TreeRecord* record) {
  if (!record) return nullptr;
  if (!record->children.empty()) return record->children.front().get();
  while (record->parent) {
    const TreeRecord* parent = record->parent;
    if (std::size_t(record->row) + 1 < parent->children.size()) return parent->children[record->row + 1].get();
    record = parent;
  }
  return nullptr;
}

TreeModel::TreeModel(QObject* parent) : QAbstractItemModel(parent) {}
TreeModel::~TreeModel() = default;

void TreeModel::Adopt(TreeRecords tree) {
  beginResetModel();
  std::swap(tree_, tree);
  endResetModel();
  // The old records go after the views have let go of them.
}

TreeRecord* TreeModel::Insert(TreeRecord* parent, const char* name, const char* fullPath) {
  if (!parent) return nullptr;
  auto record = MakeRecord(name, fullPath);
  if (!record) return nullptr;
  auto& kids = parent->children;
  // Needs the children already in name order; a name equal to existing ones goes after them.
  auto at = std::upper_bound(kids.begin(), kids.end(), record, NameBefore);
  int row = int(at - kids.begin());
  beginInsertRows(IndexOf(parent), row, row);
  record->parent = parent;
  TreeRecord* raw = record.get();
  kids.insert(at, std::move(record));
  Renumber(parent);
  ++tree_.count;
  endInsertRows();
  return raw;
}

void TreeModel::Remove(TreeRecord* record) {
  if (!record) return;
  if (!record->parent) {
    Clear();
    return;
  }
  // Counted first, because the erase below destroys the record and its whole subtree; record must
  // not be touched after it.
  ULONG removed = CountRecords(record);
  TreeRecord* parent = record->parent;
  int row = record->row;
  beginRemoveRows(IndexOf(parent), row, row);
  parent->children.erase(parent->children.begin() + row);
  Renumber(parent);
  tree_.count -= removed;
  endRemoveRows();
}

void TreeModel::Rename(TreeRecord* record, const char* name, const char* fullPath) {
  if (!record || std::strlen(name) >= CCHMAXPATH || std::strlen(fullPath) >= CCHMAXPATH) return;
  emit layoutAboutToBeChanged();
  const QModelIndexList before = persistentIndexList();
  // A copy, since the rewrite starts with this very record and would otherwise change the prefix
  // it compares against.
  const std::string oldPath = record->fullPath;
  std::snprintf(record->name, CCHMAXPATH, "%s", name);
  const std::size_t n = oldPath.size();
  auto rewrite = [&](auto& self, TreeRecord* r) -> void {
    // The byte after the prefix must end the path or be a backslash. Renaming "C:\DATA" to
    // "C:\WORK" turns "C:\DATA\OLD" into "C:\WORK\OLD", while "C:\DATA2" would not match.
    if (std::strncmp(r->fullPath, oldPath.c_str(), n) == 0 && (!r->fullPath[n] || r->fullPath[n] == '\\')) {
      const std::string rewritten = std::string(fullPath) + (r->fullPath + n);
      if (rewritten.size() < CCHMAXPATH) std::snprintf(r->fullPath, CCHMAXPATH, "%s", rewritten.c_str());
    }
    for (auto& child : r->children) self(self, child.get());
  };
  rewrite(rewrite, record);
  if (record->parent) SortChildren(record->parent);
  QModelIndexList after;
  // The old indexes hold outdated rows, but their record pointers still hold, so the new ones are
  // made from the records.
  for (const QModelIndex& index : before) after.append(IndexOf(RecordAt(index)));
  changePersistentIndexList(before, after);
  emit layoutChanged();
}

std::vector<TreeRecord*> TreeModel::ChangeChildren(TreeRecord* parent,
                                                   const std::vector<std::pair<std::string, std::string>>& added,
                                                   std::vector<TreeRecord*> gone) {
  std::vector<TreeRecord*> made;
  if (!parent) return made;
  // Reads each record's parent, so the pointers passed in must still be alive.
  std::erase_if(gone, [parent](TreeRecord* r) { return !r || r->parent != parent; });
  // Sorted only to bring duplicates together; a record listed twice would otherwise be removed
  // again after it was destroyed.
  std::sort(gone.begin(), gone.end());
  gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
  // A few go and come one at a time; many in one layout change and one removal or insertion.
  constexpr std::size_t kFew = 8;
  if (gone.size() <= kFew) {
    for (TreeRecord* r : gone) Remove(r);
  } else {
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    // Qt announces a removal as one run of rows, so the leaving children are first moved behind
    // the staying ones. Of A, B, C, D with B and D going, the order becomes A, C, B, D, kept is 2
    // and rows 2 to 3 are removed.
    std::vector<char> going(parent->children.size(), 0);
    for (TreeRecord* r : gone) going[r->row] = 1;
    std::vector<std::unique_ptr<TreeRecord>> staying, leaving;
    for (std::size_t i = 0; i < parent->children.size(); ++i)
      (going[i] ? leaving : staying).push_back(std::move(parent->children[i]));
    const int kept = int(staying.size());
    parent->children = std::move(staying);
    for (auto& r : leaving) parent->children.push_back(std::move(r));
    Renumber(parent);
    QModelIndexList after;
    for (const QModelIndex& index : before) after.append(IndexOf(RecordAt(index)));
    changePersistentIndexList(before, after);
    emit layoutChanged();
    beginRemoveRows(IndexOf(parent), kept, int(parent->children.size()) - 1);
    ULONG removed = 0;
    for (std::size_t i = kept; i < parent->children.size(); ++i) removed += CountRecords(parent->children[i].get());
    parent->children.resize(kept);
    tree_.count -= removed;
    endRemoveRows();
  }
  if (added.size() <= kFew) {
    for (const auto& [name, fullPath] : added)
      if (TreeRecord* r = Insert(parent, name.c_str(), fullPath.c_str())) made.push_back(r);
    return made;
  }
  std::vector<std::unique_ptr<TreeRecord>> records;
  // Records are made before the insertion is announced, as the row range must be exact; names or
  // paths too long are left out of it and of the answer.
  for (const auto& [name, fullPath] : added)
    if (auto record = MakeRecord(name.c_str(), fullPath.c_str())) records.push_back(std::move(record));
  if (records.empty()) return made;
  const int first = int(parent->children.size());
  // The new rows go in as one run at the end, and the layout change after it sorts them into
  // place.
  beginInsertRows(IndexOf(parent), first, first + int(records.size()) - 1);
  for (auto& record : records) {
    record->parent = parent;
    made.push_back(record.get());
    parent->children.push_back(std::move(record));
  }
  Renumber(parent);
  tree_.count += ULONG(made.size());
  endInsertRows();
  emit layoutAboutToBeChanged();
  const QModelIndexList before = persistentIndexList();
  SortChildren(parent);
  QModelIndexList after;
  for (const QModelIndex& index : before) after.append(IndexOf(RecordAt(index)));
  changePersistentIndexList(before, after);
  emit layoutChanged();
  return made;
}

QModelIndex TreeModel::IndexOf(const TreeRecord* record) const {
  if (!record) return {};
  // The index carries the record's address, which RecordAt reads back; it is good only while the
  // record lives.
  return createIndex(record->row, 0, const_cast<TreeRecord*>(record));
}

TreeRecord* TreeModel::RecordAt(const QModelIndex& index) {
  return index.isValid() ? static_cast<TreeRecord*>(index.internalPointer()) : nullptr;
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  // The invalid index stands above the root record, which is its single child at row 0.
  if (!parent.isValid()) return row == 0 && tree_.root ? createIndex(0, 0, tree_.root.get()) : QModelIndex();
  TreeRecord* p = RecordAt(parent);
  if (std::size_t(row) >= p->children.size()) return {};
  return createIndex(row, 0, p->children[row].get());
}

QModelIndex TreeModel::parent(const QModelIndex& child) const {
  TreeRecord* r = RecordAt(child);
  // The root has no parent record, so IndexOf answers the invalid index, Qt's mark for a top-level
  // item.
  return r ? IndexOf(r->parent) : QModelIndex();
}

int TreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return tree_.root ? 1 : 0;
  if (parent.column() != 0) return 0;
  return int(RecordAt(parent)->children.size());
}

int TreeModel::columnCount(const QModelIndex&) const { return 1; }

bool TreeModel::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) return bool(tree_.root);
  return !RecordAt(parent)->children.empty();
}

QVariant TreeModel::data(const QModelIndex& index, int role) const {
  TreeRecord* r = RecordAt(index);
  if (!r) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return DisplayText(r->name);
  if (role == Qt::ToolTipRole) return DisplayText(r->fullPath);
  return {};
}
