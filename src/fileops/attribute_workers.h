#pragma once
// Attribute and date/time changes of a window's selected files. They run as file jobs on the
// window operation path (StartAttributeChange and StartDateTimeChange, operation_workers.h);
// what differs from copy, move and delete lives here: the change a dialog collected, the failure
// reports and the records brought up to date in place.
#include "core/change_runner.h"
#include "core/file_job.h"
#include "platform/os2types.h"

struct FileRecord;
struct OperationState;

// The state's attribute choices (0, +bit, -bit) or date and time (month, day, year from 1900,
// hour, minute, second) written into the job of that code; other codes leave the job alone.
void DescribeChange(USHORT code, const OperationState& state, FileJob& job);

// The state's date and time (month, day, year from 1900, hour, minute, second) as a local time.
platform::LocalDateTime DateTimeOf(const OperationState& state);

// A file whose change could not be made. Attributes: a warning with the file's name and why
// (msg::AttributesDenied when the system refused, the link, dot-name and extended-attribute cases,
// else msg::AttributeError). A date/time failure is not reported; the file only stays selected and
// uncounted. Any thread.
void ReportChangeFailure(USHORT code, const JobError& error);

// The progress line after a changed file: msg::AttributesSet for attributes, nothing for date/time.
// True when the code is one of these two (text then holds the line, maybe empty).
bool ChangeProgressText(USHORT code, char* text, ULONG size);

// A changed file's record and what it has now.
struct RecordUpdate {
  FileRecord* record = nullptr;
  ItemChange change;
};
// The record's attribute text, or its date and time, from the change. GUI thread.
void ApplyRecordUpdate(const RecordUpdate& update);
