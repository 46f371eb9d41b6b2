#pragma once
// Attribute and date/time changes: every item gets the same bits or the same last-write time;
// a failure is told and the run goes on (nothing to retry).
#include "core/file_job.h"

struct ChangeOptions : JobKindOptions {
  // Attributes: the bits set and the bits cleared on every item (read-only, hidden, system,
  // archived).
  ULONG setAttributes = 0, clearAttributes = 0;
  // DateTime: the last-write date and time every item gets.
  platform::LocalDateTime lastWrite;
};

// What a change left on an item.
struct ItemChange {
  bool attributesKnown = false;
  ULONG attributes = 0;  // read-only, hidden, system, archived as they are now
  bool lastWriteKnown = false;
  FDATE date{};
  FTIME time{};
};

class ChangeObserver {
 public:
  virtual ~ChangeObserver() = default;
  // A change was made: what the item has now (before its ItemDone).
  virtual void ItemChanged(const JobItem&, const ItemChange&) = 0;
};

JobSummary RunChange(const FileJob& job, FileJobObserver& observer, JobControl& control);
