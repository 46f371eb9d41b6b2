#pragma once
// The Synchronize dialog: the two file windows' directories as left and right, the options,
// the plan built on a worker and shown as a list whose actions the user can change per line or
// per selection, then the run of the plan as one job with the pause strip among the buttons.
#include <QAbstractTableModel>
#include <memory>

#include "core/file_window_data.h"
#include "sync/sync_plan.h"

constexpr USHORT DLG_SYNC = 2700;
constexpr USHORT DID_SYNC_LEFT = 2701;
constexpr USHORT DID_SYNC_RIGHT = 2702;
constexpr USHORT DID_SYNC_RECURSIVE = 2703;
constexpr USHORT DID_SYNC_CRITERIA = 2704;
constexpr USHORT DID_SYNC_DIRECTION = 2705;
constexpr USHORT DID_SYNC_EMPTY = 2706;
constexpr USHORT DID_SYNC_DELETE = 2707;
constexpr USHORT DID_SYNC_FOR_GOOD = 2708;
constexpr USHORT DID_SYNC_VERIFY = 2709;
constexpr USHORT DID_SYNC_EXCLUDE = 2710;
constexpr USHORT DID_SYNC_PLAN = 2711;
constexpr USHORT DID_SYNC_LIST = 2712;
constexpr USHORT DID_SYNC_COUNTS = 2713;
constexpr USHORT DID_SYNC_TO_RIGHT = 2714;
constexpr USHORT DID_SYNC_TO_LEFT = 2715;
constexpr USHORT DID_SYNC_REMOVE = 2716;
constexpr USHORT DID_SYNC_NOTHING = 2717;
constexpr USHORT DID_SYNC_RUN = 2718;
constexpr USHORT DID_SYNC_CLOSE = 2719;
constexpr USHORT DID_SYNC_HELP = 2720;
constexpr USHORT PANEL_SYNC = 14276;

namespace dirsync {

// The plan's lines as a table: path, each side's size and time, the action.
class PlanModel : public QAbstractTableModel {
 public:
  enum Column { Path, LeftSize, LeftTime, Action, RightSize, RightTime, ColumnCount };
  using QAbstractTableModel::QAbstractTableModel;
  void SetPlan(std::shared_ptr<SyncPlan> plan);
  const std::shared_ptr<SyncPlan>& Plan() const { return plan_; }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // The user's choice on these rows, where it can apply (a copy needs its source, a delete an
  // entry on one side only); answers how many rows took it.
  int SetAction(const std::vector<int>& rows, SyncAction action);

 private:
  std::shared_ptr<SyncPlan> plan_;
};

// The text of an action in the list.
QString ActionText(SyncAction action);

// Opens the dialog on the two windows (or raises the open one); nullptr and a warning when the
// windows do not show two different directories.
HWND OpenSyncDialog(FileWindowData* left, FileWindowData* right);

}  // namespace dirsync
