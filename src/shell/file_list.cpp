/*
 * Writes the selected files of the active file window as a fixed-column text list into that
 * window's directory, and prints the list on request. SaveFileList takes the selection from the
 * window's model, builds the text from FileListHeading and one FileListLine per record, and
 * replaces the old list in one step. Once that has succeeded it clears the selection and updates
 * the status display. PrintFileList runs SaveFileList first and prints the file it left behind.
 */
#include "shell/file_list.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/app_records.h"
#include "core/file_window_data.h"
#include "fileops/operation_state.h"
#include "filewin/file_list_model.h"
#include "filewin/file_record.h"
#include "filewin/file_window.h"
#include "filewin/read_directory.h"
#include "launch/launch.h"
#include "messages/messages.h"
#include "platform/dos_errors.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "platform/pm.h"
#include "platform/profile.h"
#include "resources/message_ids.h"
#include "settings/settings.h"

namespace {

std::string Line(const char* path, const char* size, const char* date, const char* time, int dateWidth,
                 int timeWidth) {
  char line[CCHMAXPATH + 128];
  // A width of -40 means left-aligned in 40 columns. Widths pad but do not cut, so a longer path
  // pushes the other columns to the right.
  std::snprintf(line, sizeof line, "%*s %*s %*s %*s\r\n", -40, path, 9, size, dateWidth, date, timeWidth, time);
  return line;
}

}  // namespace

std::string FileListPath(const char* directory) {
  std::string path = directory ? directory : "";
  // A root such as "C:\" has 3 characters and already ends in "\", giving "C:\FILELIST.SAV";
  // "C:\DOCS" needs one added.
  if (path.size() > 3) path += '\\';
  return path + kFileListName;
}

std::string FileListHeading() {
  return Line("Full Path/Filename", "Bytes", "Date", "Time", 8, 8) +
         Line("------------------", "-----", "----", "----", 8, 8);
}

std::string FileListLine(const char* directory, const std::string& shownName, const FileRecord& record) {
  // The directory must not be null here, unlike in FileListPath.
  std::string path = directory;
  if (path.size() > 3) path += '\\';
  path += shownName;
  char size[32], date[16], time[16];
  FormatThousands(record.size, size);
  // Years since 1900 as they stand (94, 105): the readers of stored lists expect them so.
  std::snprintf(date, sizeof date, "%02u%s%02u%s%02d", unsigned(record.date.month), "/", unsigned(record.date.day), "/",
                int(record.date.year));
  std::snprintf(time, sizeof time, "%02u%s%02u", unsigned(record.time.hours), ":", unsigned(record.time.minutes));
  return Line(path.c_str(), size, date, time, 10, 7);
}

void FileListErrorText(APIRET rc, const std::string& path, char* text, ULONG size) {
  const char* name = path.c_str();
  switch (rc) {
    case ERROR_FILE_NOT_FOUND: std::snprintf(text, size, "%s%s", name, " not found in directory."); break;
    case ERROR_PATH_NOT_FOUND: std::snprintf(text, size, "%s", "File path not found."); break;
    case ERROR_TOO_MANY_OPEN_FILES: std::snprintf(text, size, "%s", "Too many open files."); break;
    // A read-only file system refuses like a directory the user may not write.
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: std::snprintf(text, size, "%s%s", name, " - File access denied."); break;
    case ERROR_DRIVE_LOCKED: std::snprintf(text, size, "%s", "Drive locked."); break;
    case ERROR_OPEN_FAILED: std::snprintf(text, size, "%s%s", name, "Failed to open file."); break;
    case ERROR_DISK_FULL: std::snprintf(text, size, "%s", "Disk full - File not opened."); break;
    default: {
      char format[128];
      if (WinLoadMessage(0, nullptr, msg::FileListNotSaved, sizeof format, format) == 0) format[0] = '\0';
      // The loaded message serves as the format, so its text has to take the name as a string and
      // then the code as an int. If it cannot be loaded, the format is empty and so is the error
      // text.
      std::snprintf(text, size, format, name, static_cast<int>(rc));
      break;
    }
  }
}

bool SaveFileList() {
  FileWindowData* window = ActiveFileWindowData();
  if (!window || !window->model) return false;
  const std::string path = FileListPath(window->directory);
  // The vector holds its own copy of the record pointers, so it still names the listed files after
  // their selection is cleared below.
  const std::vector<FileRecord*> listed = window->model->Selection().List();
  // An empty selection ends here, before an existing list could be replaced by a bare heading.
  if (listed.empty()) {
    ReportWarning(msg::NoFilesSelected);
    return false;
  }
  std::string contents = FileListHeading();
  for (FileRecord* record : listed)
    contents += FileListLine(window->directory, TextBytes(window->model->DisplayName(record)), *record);

  // Written beside the old list and renamed over it: a failure leaves the old one, and a link
  // of that name is replaced, never written through.
  std::string native;
  APIRET rc = platform::ToNativePath(path, native);
  if (rc == NO_ERROR) {
    const int err = platform::ReplaceFileAtomically(native, contents);
    // The errno value becomes an OS/2 code, so that path errors and write errors share the texts
    // of FileListErrorText.
    if (err) rc = ApiretFromErrno(err);
  }
  if (rc != NO_ERROR) {
    char text[CCHMAXPATH + 64];
    FileListErrorText(rc, path, text, sizeof text);
    ReportErrorText(text, ERROR_BEEP, ERROR_HOLD);
    // Leaves before the deselection, so the user can try again with the same files still selected.
    return false;
  }

  // What was listed is no longer selected; the status panel shows the last file listed.
  window->model->SetEmphasisOf(listed.data(), static_cast<ULONG>(listed.size()), CRA_SELECTED, false);
  FileRecord* last = listed.back();
  TrackSelection(window);
  // Set after TrackSelection, so that the last listed file is the current record when
  // ShowCursoredFile runs.
  window->currentRecord = last;
  ShowCursoredFile(window);

  char text[128];
  // Both numbers are the length of the list, padded to four places: three files give "Saved    3
  // of    3 selected files to FILELIST.SAV".
  std::snprintf(text, sizeof text, "%s%4d%s%4d%s", "Saved ", static_cast<int>(listed.size()), " of ",
                static_cast<int>(listed.size()), " selected files to FILELIST.SAV");
  ReportInfoText(text);
  return true;
}

bool PrintFileList() {
  FileWindowData* window = ActiveFileWindowData();
  // Nothing is printed unless this call saved the list, so an older FILELIST.SAV does not go to
  // the printer by mistake.
  if (!window || !SaveFileList()) return false;
  const std::string path = FileListPath(window->directory);
  // A session id of 0 counts as failure. The list stays on disk and its files stay deselected even
  // then.
  return PrintFile(path.c_str(), g_settings ? g_settings->printer : "").sessionId != 0;
}
