/*
 * Fills the swap file, swap drive, command processor and DOS shell fields of AppGlobals from the
 * boot drive's config.sys, or from the running system when that file does not exist. ReadConfigSys
 * picks the route: it hands the file's text to ParseConfigSys, or calls FillFromSystem, which gets
 * its swap area through ReadSwapAreas. g_source remembers the route for CurrentSwapSource. It
 * shares g_mutex with the swap table path, so a path set by SetProcSwapsPath counts from the next
 * read on.
 */
#include "shell/config_sys.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "core/app_records.h"
#include "messages/messages.h"
#include "platform/app_heap.h"
#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/environment.h"
#include "platform/fixed_text.h"
#include "platform/regular_file.h"
#include "resources/message_ids.h"

namespace {

// Guards g_source and g_procSwaps; it is not recursive, so no function here may call another that
// locks it while holding it.
std::mutex g_mutex;
SwapSource g_source = SwapSource::ConfigSys;
std::string g_procSwaps = "/proc/swaps";

constexpr std::size_t kPathField = CCHMAXPATH - 1;  // 259 characters
// A value longer than its limit is dropped whole rather than cut, since a shortened path would
// name another file.
constexpr std::size_t kCommandField = 63;

// The value from the character before the first colon after `from` up to `stop` (a blank or
// the line end). A value never runs into the next line.
std::string ValueAfter(const std::string& text, std::size_t from, bool toLineEnd) {
  // The colon is the one after the drive letter, so the value starts one character before it:
  // "SWAPPATH=C:\OS2 2048" gives "C:\OS2".
  const std::size_t colon = text.find(':', from);
  if (colon == std::string::npos || colon == 0) return {};
  const std::size_t lineEnd = text.find('\n', from);
  if (lineEnd != std::string::npos && colon > lineEnd) return {};
  std::size_t end;
  if (toLineEnd) {
    end = lineEnd == std::string::npos ? text.size() : lineEnd;
    // Files with CR LF line ends would otherwise leave the CR at the end of the value.
    if (end > colon && text[end - 1] == '\r') --end;
  } else {
    end = text.find(' ', colon);
    const std::size_t cr = text.find_first_of("\r\n", colon);
    // A blank has to end the value on its own line; a value that runs up to the line end counts as
    // missing here.
    if (end == std::string::npos || (cr != std::string::npos && cr < end)) return {};
  }
  return text.substr(colon - 1, end - (colon - 1));
}

}  // namespace

ConfigSysValues ParseConfigSys(std::string text) {
  // Keys are matched in upper case, so the values come out in upper case too. The cast to unsigned
  // char keeps bytes above 127 from reaching toupper as negative numbers, which it does not
  // accept.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ConfigSysValues values;
  if (std::size_t at = text.find("SWAPPATH"); at != std::string::npos) {
    std::string swap;
    if (std::string dir = ValueAfter(text, at, false); !dir.empty()) {
      // Only a drive letter names a drive: "@:\" would read as drive 0, "[:\" as drive 27.
      if (dir[0] >= 'A' && dir[0] <= 'Z' && platform::JoinPath(dir, "SWAPPER.DAT", swap) == NO_ERROR &&
          swap.size() <= kPathField) {
        values.swapFile = swap;
        // 'A' is 65, so "C:\OS2\SWAPPER.DAT" gives 67 - 64 = 3.
        values.swapDrive = static_cast<ULONG>(static_cast<unsigned char>(swap[0]) - 64);
      }
    }
  }
  // The line break in the search text ties the key to the start of a line, so "REM SET COMSPEC"
  // does not match. The search for the value starts at + 1, past that break; otherwise ValueAfter
  // would take it for the line end and answer empty.
  if (std::size_t at = text.find("\nSET COMSPEC"); at != std::string::npos) {
    std::string value = ValueAfter(text, at + 1, true);
    if (value.size() <= kCommandField) values.commandProcessor = value;
  }
  if (std::size_t at = text.find("\nSHELL"); at != std::string::npos) {
    // Stops at the first blank, so arguments after the shell's path are left out, while COMSPEC
    // above keeps its whole line.
    std::string value = ValueAfter(text, at + 1, false);
    if (value.size() <= kCommandField) values.shell = value;
  }
  return values;
}

// Adds up the areas and keeps the path of the first one. Two areas of 1024 and 2048 KB give a
// sizeBytes of 3145728. With no readable line it answers false, with zero totals and an empty
// path.
bool ParseProcSwaps(std::string_view text, SwapArea& total, std::string& firstPath) {
  total = {};
  firstPath.clear();
  std::istringstream in{std::string(text)};
  std::string line;
  bool any = false;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string path, type;
    unsigned long long sizeKb = 0, usedKb = 0;
    // A line without a path, a type and two numbers is skipped; fields after these four are
    // ignored.
    if (!(fields >> path >> type >> sizeKb >> usedKb)) continue;
    if (firstPath.empty()) firstPath = path;
    total.sizeBytes += sizeKb * 1024;
    total.usedBytes += usedKb * 1024;
    any = true;
  }
  total.path = firstPath;
  return any;
}

void SetProcSwapsPath(std::string path) {
  std::lock_guard lock(g_mutex);
  g_procSwaps = std::move(path);
}

bool ReadSwapAreas(SwapArea& total, std::string& firstPath) {
  std::string path;
  {
    // The path is copied under the lock and the file read after its release, so a slow read does
    // not hold up the other users of the mutex.
    std::lock_guard lock(g_mutex);
    path = g_procSwaps;
  }
  std::string text;
  if (platform::ReadRegularFile(path, text) != 0) return false;
  return ParseProcSwaps(text, total, firstPath);
}

SwapSource CurrentSwapSource() {
  std::lock_guard lock(g_mutex);
  return g_source;
}

namespace {

// The Linux equivalents: the swap areas of the kernel, the user's shell, and DOSBox as the DOS
// command processor when it is installed.
void FillFromSystem(AppGlobals& globals) {
  SwapArea total;
  std::string first;
  // Cleared first, so that a system without a swap area does not keep an older file and drive.
  globals.swapFile[0] = '\0';
  globals.swapDrive = 0;
  if (ReadSwapAreas(total, first)) {
    std::string drivePath;
    if (platform::ToDrivePath(first, drivePath) && drivePath.size() <= kPathField) {
      CopyText(globals.swapFile, drivePath);
      globals.swapDrive = static_cast<ULONG>(std::toupper(static_cast<unsigned char>(drivePath[0])) - 64);
    } else if (first.size() <= kPathField) {
      // A path without a usable drive form is stored as the system names it, and swapDrive stays
      // 0.
      CopyText(globals.swapFile, first);
    }
  }
  const std::string shell = platform::EnvironmentValue("SHELL").value_or("");
  const std::string processor = shell.empty() ? "/bin/sh" : shell;
  if (processor.size() <= kCommandField) CopyText(globals.commandProcessor, processor);
  char found[CCHMAXPATH] = "";
  // The length test comes after the search, so a dosbox path of more than 63 characters counts as
  // not installed and leaves the field empty.
  if (DosSearchPath(SEARCH_ENVIRONMENT | SEARCH_IGNORENETERRS, "PATH", "dosbox", found, sizeof found) == NO_ERROR &&
      std::string_view(found).size() <= kCommandField)
    CopyText(globals.shell, found);
  else
    globals.shell[0] = '\0';
  std::lock_guard lock(g_mutex);
  g_source = SwapSource::System;
}

bool Fail() {
  ReportError(msg::ConfigSysError, ERROR_BEEP, ERROR_HOLD_LONG);
  return false;
}

}  // namespace

bool ReadConfigSys(AppGlobals& globals) {
  // Drive 3 gives 64 + 3 = 67, the letter 'C'.
  const char letter = static_cast<char>(64 + globals.bootDrive);
  char fileName[16];
  char systemDirectory[16];
  std::snprintf(fileName, sizeof fileName, "%c:\\config.sys", letter);
  std::snprintf(systemDirectory, sizeof systemDirectory, "%c:\\os2", letter);
  CopyText(globals.systemDirectory, systemDirectory);

  FILESTATUS3 status{};
  APIRET rc = DosQueryPathInfo(fileName, FIL_STANDARD, &status, sizeof status);
  // Just these two codes mean that there is no file. Another error, or a directory of that name,
  // is reported instead of being covered up by the system's values.
  if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) {
    FillFromSystem(globals);
    return true;
  }
  if (rc != NO_ERROR || (status.attrFile & FILE_DIRECTORY)) return Fail();
  {
    std::lock_guard lock(g_mutex);
    g_source = SwapSource::ConfigSys;
  }
  std::string native;
  if (platform::ToNativePath(fileName, native) != NO_ERROR) return Fail();
  // Read without blocking and only as a regular file: a FIFO under the name would hold this
  // thread for good.
  std::string text;
  if (platform::ReadRegularFile(native, text) != 0) return Fail();

  platform::AppHeap* heap = platform::ProgramHeap();
  // One byte more than the measured size, for the closing zero; an empty file still asks for one
  // byte.
  const std::size_t capacity = static_cast<std::size_t>(status.cbFile) + 1;
  char* buffer = heap ? static_cast<char*>(heap->Alloc(capacity)) : nullptr;
  if (!buffer) {
    ShowMessageBox(msg::MemoryError, BOX_WARNING, BOX_ALARM);
    return Fail();
  }
  // A file that grew since it was measured is cut at its size.
  const std::size_t length = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';

  ConfigSysValues values = ParseConfigSys(std::string(buffer, length));
  heap->Free(buffer);
  // The fields are written after the last failure exit, so a failed read leaves them alone. From
  // here a key that was not found empties its field.
  CopyText(globals.swapFile, values.swapFile);
  globals.swapDrive = values.swapDrive;
  CopyText(globals.commandProcessor, values.commandProcessor);
  CopyText(globals.shell, values.shell);
  return true;
}
