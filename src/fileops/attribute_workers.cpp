#include "fileops/attribute_workers.h"

#include <cstdio>
#include <string>

#include "core/file_job.h"
#include "core/file_window_data.h"
#include "fileops/operation_state.h"
#include "filewin/file_record.h"
#include "messages/messages.h"
#include "platform/dos.h"
#include "platform/pm.h"
#include "resources/message_ids.h"

namespace {

// Same order as the state's attributes array, which DescribeChange compares index by index.
constexpr ULONG kBits[4] = {FILE_READONLY, FILE_HIDDEN, FILE_SYSTEM, FILE_ARCHIVED};

// A message of the table that holds one %s, filled with the name.
void ReportNamed(USHORT id, const std::string& name) {
  char format[128], text[CCHMAXPATH + 128];
  // When the message cannot be loaded nothing is shown, as the format would be undefined.
  if (WinLoadMessage(0, nullptr, id, sizeof format, format) == 0) return;
  std::snprintf(text, sizeof text, format, name.c_str());
  ReportWarningText(text);
}

}  // namespace

void DescribeChange(USHORT code, const OperationState& state, FileJob& job) {
  if (code == OP_ATTRIBUTES || code == OP_DATETIME) job.target.clear();
  if (code != OP_ATTRIBUTES && code != OP_DATETIME) return;
  ChangeOptions change;
  if (code == OP_ATTRIBUTES) {
    for (int i = 0; i < 4; ++i) {
      if (state.attributes[i] == static_cast<LONG>(kBits[i])) change.setAttributes |= kBits[i];
      if (state.attributes[i] == -static_cast<LONG>(kBits[i])) change.clearAttributes |= kBits[i];
    }
  } else {
    change.lastWrite = DateTimeOf(state);
  }
  job.SetOptions(change);
}

// Reorders as well as shifts: a state of 2, 29, 124 becomes year 2024, month 2, day 29.
platform::LocalDateTime DateTimeOf(const OperationState& state) {
  const LONG* t = state.dateTime;
  return {static_cast<int>(t[2]) + 1900, static_cast<int>(t[0]), static_cast<int>(t[1]),
          static_cast<int>(t[3]),        static_cast<int>(t[4]), static_cast<int>(t[5])};
}

void ReportChangeFailure(USHORT code, const JobError& error) {
  if (code != OP_ATTRIBUTES) return;
  const std::string name = NamePart(error.item.path);
  switch (error.code) {
    case ERROR_ACCESS_DENIED: ReportWarning(msg::AttributesDenied); break;
    case ERROR_NOT_SUPPORTED: ReportNamed(msg::LinkAttributesUnchanged, name); break;
    case ERROR_INVALID_NAME: ReportNamed(msg::DotNameStaysHidden, name); break;
    case ERROR_EAS_NOT_SUPPORTED: ReportNamed(msg::NoAttributeMarks, name); break;
    default: ReportWarning(msg::AttributeError); break;
  }
}

bool ChangeProgressText(USHORT code, char* text, ULONG size) {
  if (code != OP_ATTRIBUTES && code != OP_DATETIME) return false;
  if (size) text[0] = '\0';
  if (code == OP_ATTRIBUTES) WinLoadMessage(0, nullptr, msg::AttributesSet, static_cast<LONG>(size), text);
  return true;
}

void ApplyRecordUpdate(const RecordUpdate& update) {
  FileRecord* record = update.record;
  if (!record) return;
  const ItemChange& change = update.change;
  // A directory link keeps its attribute text and its pending mark; its date and time are still
  // updated below.
  if (change.attributesKnown && !record->directoryLink) {
    AttributeText(change.attributes, record->attributeText);
    record->attributesPending = false;
  }
  if (change.lastWriteKnown) SetRecordLastWrite(*record, change.date, change.time);
}
