/*
 * Finds the external archiver programs and runs one as a child session whose standard handles are
 * pipes. LocateArchiver goes first, since it may store a directory in the shared
 * g_settings->zipPath, which ArchiverProgram then reads to name the program. RunArchiver opens the
 * pipes, starts the session, pumps data through the callbacks in ArchiverRun while asking for
 * pause and cancel, and at the end waits for the exit status. The result keeps the tail of
 * standard error, which ErrorLines and LastErrorLine split on demand.
 */
#include "zip/archiver.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/app_records.h"
#include "core/settings_record.h"
#include "platform/child_pipes.h"
#include "platform/dos.h"
#include "platform/drive_map.h"
#include "platform/fixed_text.h"
#include "platform/session.h"
#include "platform/window_list.h"

namespace {

// Bounds the memory a talkative child can take. The tail is kept because LastErrorLine searches
// from the end.
constexpr std::size_t kErrorKept = 64 * 1024;

bool PathExists(const std::string& path) {
  FILESTATUS3 status{};
  return !path.empty() && DosQueryPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status) == NO_ERROR;
}

// "ZIP.EXE" as this system names it: "zip".
std::string SystemName(std::string name) {
  // The cast matters: tolower is undefined for negative values, which a plain char above 127 may
  // have.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Longer than 4, so that a name that is nothing but ".exe" is not cut to an empty one.
  if (name.size() > 4 && (name.ends_with(".exe") || name.ends_with(".com"))) name.resize(name.size() - 4);
  return name;
}

// The separator follows the directory's own form, '/' for a native path and '\' otherwise; one
// already at the end is kept, whichever it is.
std::string InDirectory(const std::string& directory, const std::string& name) {
  const bool native = platform::IsNativeAbsolute(directory);
  const char separator = native ? '/' : '\\';
  std::string path = directory;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += separator;
  return path + name;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A line end at the very end adds no empty line, but one in the middle does: "a\r\n\nb" gives
  // "a", "" and "b".
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string ArchiverProgram(const char* programName) {
  if (!g_settings || !programName) return "";
  const std::string directory = g_settings->zipPath;
  if (directory.empty()) return "";
  // The given spelling is tried before the lower-case one, which matters on a file system that
  // tells case apart.
  for (const std::string& name : {std::string(programName), SystemName(programName)}) {
    const std::string candidate = InDirectory(directory, name);
    if (!platform::ResolveProgram(candidate).empty()) return candidate;
  }
  return "";
}

bool LocateArchiver(const char* programName) {
  if (!g_settings || !programName) return false;
  if (!PathExists(g_settings->zipPath)) {
    const std::string found = platform::ResolveProgram(programName);
    if (found.empty()) return false;
    // Both archivers share this setting: once ZIP.EXE was found through the search, UNZIP.EXE is
    // looked for in the same directory only.
    CopyText(g_settings->zipPath, platform::NativeDirectoryOf(found));
    return true;
  }
  return !ArchiverProgram(programName).empty();
}

std::string TrimBlanks(std::string text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  text.erase(0, start);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

std::string ArchiverResult::LastErrorLine() const {
  const std::vector<std::string> lines = ErrorLines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->find_first_not_of(" \t") != std::string::npos) return *it;
  return "";
}

std::vector<std::string> ArchiverResult::ErrorLines() const { return SplitLines(errorOutput); }

ArchiverResult RunArchiver(const ArchiverRun& run) {
  ArchiverResult result;
  platform::ChildPipes pipes;
  if (APIRET rc = pipes.Open(true)) {
    result.startError = rc;
    result.startReason = "no pipe for it";
    return result;
  }
  std::string shown;
  // Joined with blanks, the words no longer show where one ends, so the list itself is passed
  // beside this text in Arguments.
  for (const std::string& word : run.arguments) shown += " " + word;
  char reason[128] = "";
  STARTDATA request;
  request.Related = SSF_RELATED_CHILD;
  request.PgmTitle = run.title.c_str();
  request.PgmName = run.program.c_str();
  request.PgmInputs = shown.c_str();
  request.Arguments = &run.arguments;
  request.SessionType = SSF_TYPE_WINDOWABLEVIO;
  request.PgmControl = SSF_CONTROL_INVISIBLE;  // no terminal: its handles are the pipes
  request.EndsWithProgram = true;  // it works for the program: a dead program leaves no archiver behind
  request.WorkingDirectory = run.workingDirectory.empty() ? nullptr : run.workingDirectory.c_str();
  request.StdIn = pipes.ChildInput();
  request.StdOut = pipes.ChildOutput();
  request.StdErr = pipes.ChildError();
  request.ObjectBuffer = reason;
  request.ObjectBuffLen = sizeof reason;
  ULONG session = 0, pid = 0;
  result.startError = DosStartSession(&request, &session, &pid);
  // The child now has its own handles. If this side kept its copies of the write ends open,
  // reading would never reach the end of the output.
  pipes.CloseChildEnds();
  if (result.startError != NO_ERROR) {
    result.startReason = reason;
    return result;
  }

  // Holds the bytes after the last line end until more arrive: the chunks "ab\ncd" and "e\n" give
  // the lines "ab" and "cde".
  std::string partial;
  auto output = [&](const char* data, std::size_t size) {
    partial.append(data, size);
    std::size_t start = 0;
    for (std::size_t end; (end = partial.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string_view line(partial.data() + start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (run.line) run.line(line);
    }
    partial.erase(0, start);
  };
  auto error = [&](const char* data, std::size_t size) {
    result.errorOutput.append(data, size);
    // Trimmed from the front, so the first line kept may lack its beginning.
    if (result.errorOutput.size() > kErrorKept) result.errorOutput.erase(0, result.errorOutput.size() - kErrorKept);
  };
  // A pause holds the child where it is; a cancel while held lets it go on into its end.
  auto stop = [&] {
    // A run already cancelled is not held again. The cancel is asked once more below, because it
    // may have come during the pause.
    if (run.pauseRequested && run.pauseRequested() && !(run.cancelled && run.cancelled())) {
      DosHoldSession(session, true);
      if (run.whilePaused) run.whilePaused();
      DosHoldSession(session, false);
    }
    return run.cancelled && run.cancelled();
  };
  platform::ChildPipes::Pump pump{run.feed, output, error, stop};
  if (!pipes.Run(pump)) {
    result.cancelled = true;
    // The order matters: the session is stopped and its input closed first, then the second Run
    // reads on without a stop callback until the pipes end.
    DosStopSession(session);
    pipes.CloseInput();
    // What it still writes goes nowhere; the pipes end with it.
    pipes.Run({nullptr, nullptr, error, nullptr});
    // A half line from a stopped child must not reach the caller as a complete one.
    partial.clear();
  }
  if (!partial.empty() && run.line) {
    if (partial.back() == '\r') partial.pop_back();
    run.line(partial);
  }
  SessionEnd end;
  // If the wait gives no end, exited stays false and Failed() answers true.
  if (DosWaitSession(session, &end)) {
    result.exited = end.exited;
    result.code = end.code;
  }
  return result;
}

void WaitForWindowTitleGone(const std::string& title) { WaitForTitleGone(title); }

std::string ArchiverPath(const std::string& path) {
  if (platform::IsNativeAbsolute(path)) return path;
  std::string native;
  return platform::ToNativePath(path, native) == NO_ERROR ? native : std::string();
}
